#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/error.h"
#include "platform/core/time.h"
#include "platform/media/asset.h"
#include "platform/media/composition.h"
#include "platform/media/video_track_decoder.h"
#include "platform/media/pixel_buffer.h"
#include "platform/media/video_composition.h"

namespace media {

// The video side of the composition engine, shared by the player, exporter, image generator and
// reader. For composition time t it finds each required track's segment, maps t into source
// time, decodes that frame as BGRA and asks the compositor for the composed frame.
// One caller thread drives the decoders; completions come on the compositor's threads.
class FrameEngine {
public:
  using Result = AsynchronousVideoCompositionRequest::Result;
  using Completion = std::function<void(Result)>;

  // Without a video composition the asset's own properties are used, through the pass-through
  // compositor. `renderSizeOverride` (when positive) replaces the composition's render size.
  static std::unique_ptr<FrameEngine> create(std::shared_ptr<const Asset> asset,
                                             std::shared_ptr<const MutableVideoComposition> videoComposition,
                                             core::Error* error = nullptr, core::Size renderSizeOverride = {});
  ~FrameEngine();

  // Decodes the sources for t and starts a compositor request; returns at once after the
  // sources are ready. The completion runs exactly once. False (completion not called) when the
  // sources could not be decoded; the error says why.
  bool requestFrame(core::Time t, Completion completion, core::Error* error = nullptr);
  // requestFrame and wait for the answer.
  std::shared_ptr<PixelBuffer> frameAtTime(core::Time t, core::Error* error = nullptr);
  void cancelAllPendingRequests();

  core::Size renderSize() const;
  core::Time frameDuration() const;
  const std::shared_ptr<VideoCompositing>& compositor() const;
  // Source frame of a composition track at composition time t (null for an empty segment),
  // without compositing. For tests and the pass-through export.
  std::shared_ptr<PixelBuffer> sourceFrame(int32_t trackID, core::Time t, core::Error* error = nullptr);
  int totalSeekCount() const;

private:
  struct Impl;
  explicit FrameEngine(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace media
