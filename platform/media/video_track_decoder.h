#pragma once

#include <memory>
#include <string>

#include "platform/core/error.h"
#include "platform/core/time.h"
#include "platform/media/pixel_buffer.h"

namespace media {

// Decodes one video stream of a file in presentation order into BGRA buffers from its own pool.
// Reads go forward without seeking; a jump backwards or far ahead seeks to the key frame before
// the wanted time. Not thread-safe: one user at a time.
class VideoTrackDecoder {
public:
  static std::unique_ptr<VideoTrackDecoder> open(const std::string& path, int streamIndex,
                                                 core::Error* error = nullptr);
  ~VideoTrackDecoder();

  // The frame whose presentation interval contains t (track time): the last frame that starts at
  // or before t; the first frame for t before it; the last frame for t past the end.
  // `actualTime` receives the frame's start. Null (and the error) for a corrupt stream.
  std::shared_ptr<PixelBuffer> frameAtTime(core::Time t, core::Time* actualTime = nullptr,
                                           core::Error* error = nullptr);
  int width() const;
  int height() const;
  int seekCount() const;     // seeks done so far (sequential reads must not seek)
  int decodedCount() const;  // frames decoded so far

private:
  struct Impl;
  explicit VideoTrackDecoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace media
