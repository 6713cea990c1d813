#pragma once

#include <memory>
#include <string>

#include "platform/core/error.h"
#include "platform/core/time.h"
#include "platform/media/asset.h"  // error codes
#include "platform/media/pixel_buffer.h"

struct AVFrame;

namespace media {

struct EncoderSettings {
  int width = 0, height = 0;                           // both 0 with hasAudio: a sound file without video
  core::Time frameDuration = core::Time::make(1, 30);  // nominal; also the last frame's length
  bool hasAudio = true;
  int sampleRate = 44100;
  int channels = 2;
  std::string fileType = "mp4";  // "mp4" / FileTypeMPEG4, "mov" / FileTypeQuickTimeMovie, "m4a"
  std::string x264Preset = "veryfast";
  int crf = 20;
  bool faststart = true;      // index (moov) before the media data
  bool failIfExists = false;  // refuse an existing output file instead of replacing it
  int maxBFrames = -1;        // -1: the preset's choice
  int audioBitRate = 128000;
};

// H.264 (x264, yuv420p) and AAC into an MPEG-4 or QuickTime file. Frames are converted and
// encoded on the caller's thread; x264 runs its own threads. 4:2:0 H.264 has no odd sizes: an
// odd width or height is encoded one pixel larger, the frames scaled to fit.
class MovieEncoder {
public:
  static std::unique_ptr<MovieEncoder> open(const std::string& path, const EncoderSettings& settings,
                                            core::Error* error);
  ~MovieEncoder();
  MovieEncoder(const MovieEncoder&) = delete;
  MovieEncoder& operator=(const MovieEncoder&) = delete;

  // BGRA or ARGB; a frame of another size is scaled. Times must increase.
  bool appendVideo(const PixelBuffer& frame, core::Time presentationTime, core::Error* error = nullptr);
  // Interleaved float samples at the settings' rate and channel count; clamped to [-1, 1] here.
  bool appendAudio(const float* interleaved, int frames, core::Error* error = nullptr);
  // Where the video ends: the last frame lasts until then. Without it, the last frame lasts
  // frameDuration.
  void setEndTime(core::Time end);
  bool finish(core::Error* error);  // trailer written; file complete. On failure the file is removed.
  void abort();                     // stops and removes the partial file

  const EncoderSettings& settings() const;
  int64_t videoFramesWritten() const;
  int encodedWidth() const;  // the settings' size rounded up to even
  int encodedHeight() const;

private:
  struct Impl;
  explicit MovieEncoder(std::unique_ptr<Impl> impl);
  static void convertInBands(Impl& m, const PixelBuffer& frame, ::AVFrame* dst);
  static bool convertScaled(Impl& m, const PixelBuffer& frame, int srcFmt, core::Error* error);
  std::unique_ptr<Impl> impl_;
};

}  // namespace media
