/*
 * Wraps the FFmpeg calls that open a file, convert between stream timestamps and media times, and
 * set up a scaler. FFmpeg objects move into owning pointers as soon as they exist, so a later
 * early return releases them. Open failures carry FFmpeg's own text in the media error.
 */
#include "platform/media/video_ffmpeg.h"

#include <cstdlib>
#include <mutex>

#include "platform/media/asset.h"

namespace media::detail {

void quietFFmpegLogs() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Unset or empty silences all but fatal messages; any other value, even 0, leaves the level
    // alone.
    const char* keep = std::getenv("SONVELLE_FFMPEG_LOG");
    // Failures reach callers as errors; the library's own chatter would only repeat them.
    if (!keep || !*keep) av_log_set_level(AV_LOG_FATAL);
  });
}

std::string averrorString(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return text;
}

core::Time timeFromStream(int64_t ts, AVRational timeBase) {
  if (ts == AV_NOPTS_VALUE || timeBase.den <= 0 || timeBase.num <= 0) return core::Time::invalid();
  if (timeBase.num == 1) return core::Time::make(ts, timeBase.den);
  // Other bases go to microseconds: ts 3 at 1001/30000 becomes 100100/1000000.
  return core::Time::make(av_rescale_q(ts, timeBase, AVRational{1, 1000000}), 1000000);
}

int64_t streamTimestamp(core::Time t, AVRational timeBase) {
  if (!t.isNumeric() || t.timescale <= 0) return 0;
  // Rounding down keeps the result at or before t: 1/30 s in a 1/1000 base gives 33.
  return av_rescale_q_rnd(t.value, AVRational{1, t.timescale}, timeBase,
                          static_cast<AVRounding>(AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX));
}

FormatPtr openInput(const std::string& path, core::Error* error) {
  quietFFmpegLogs();
  AVFormatContext* raw = nullptr;
  int err = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (err < 0) {
    if (error) *error = makeMediaError(kMediaErrorFileNotReadable, "cannot open " + path + ": " + averrorString(err));
    return nullptr;
  }
  // Ownership starts here because avformat_open_input frees the context itself when it fails.
  FormatPtr format(raw);
  err = avformat_find_stream_info(format.get(), nullptr);
  if (err < 0) {
    if (error) *error = makeMediaError(kMediaErrorFileNotReadable, "cannot read " + path + ": " + averrorString(err));
    return nullptr;
  }
  return format;
}

SwsPtr makeScaler(int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH, AVPixelFormat dstFormat, int flags,
                  int threads) {
  // Allocated by hand because the thread count must be set before sws_init_context.
  SwsContext* ctx = sws_alloc_context();
  if (!ctx) return nullptr;
  SwsPtr owned(ctx);
  av_opt_set_int(ctx, "srcw", srcW, 0);
  av_opt_set_int(ctx, "srch", srcH, 0);
  av_opt_set_int(ctx, "src_format", srcFormat, 0);
  av_opt_set_int(ctx, "dstw", dstW, 0);
  av_opt_set_int(ctx, "dsth", dstH, 0);
  av_opt_set_int(ctx, "dst_format", dstFormat, 0);
  av_opt_set_int(ctx, "sws_flags", flags, 0);
  av_opt_set_int(ctx, "threads", threads, 0);
  if (sws_init_context(ctx, nullptr, nullptr) < 0) return nullptr;
  return owned;
}

}  // namespace media::detail
