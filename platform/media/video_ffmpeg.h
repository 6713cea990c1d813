#pragma once
// FFmpeg helpers shared by the video side of the module (not a public header).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

#include "platform/core/error.h"
#include "platform/core/time.h"

namespace media::detail {

struct FormatCloser {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFreer>;

void quietFFmpegLogs();  // once per process; SONVELLE_FFMPEG_LOG=1 keeps warnings
std::string averrorString(int err);
// A stream timestamp as a media time (the stream's own timescale when it is 1/n).
core::Time timeFromStream(int64_t ts, AVRational timeBase);
// A media time as a timestamp in the stream's time base, rounded down.
int64_t streamTimestamp(core::Time t, AVRational timeBase);
// Opens a file for reading with its stream info; null and an error on failure.
FormatPtr openInput(const std::string& path, core::Error* error);
// A threaded swscale context (slice threads; 0 lets swscale choose the count).
SwsPtr makeScaler(int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH, AVPixelFormat dstFormat, int flags,
                  int threads);

}  // namespace media::detail
