#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/error.h"
#include "platform/core/time.h"
#include "platform/media/frame_engine.h"
#include "platform/media/pixel_buffer.h"
#include "platform/media/player_timebase.h"

namespace media {

// The small bounded queue between composing and presenting a preview. A worker (a serial queue
// of its own) pulls composed frames ahead of the player's time into at most `capacity` slots;
// the frames come from the render context's pool, so nothing is allocated per frame. Drawing
// takes the newest frame that is due and never decodes or waits. A frame that was ready only
// after its time had passed, or that the worker skipped to catch up, is dropped and counted.
class PreviewQueue {
public:
  // Starts composing the frame at t; the completion runs exactly once when it returns true.
  using Request = std::function<bool(core::Time t, FrameEngine::Completion completion, core::Error* error)>;
  // After each request: whether a frame came out, and why not.
  using ComposedHandler = std::function<void(bool composed, const core::Error& error)>;
  struct Stats {
    int64_t composed = 0;
    int64_t dropped = 0;  // late, skipped or failed
    double meanComposeSeconds = 0;
  };
  static constexpr int kDefaultCapacity = 6;

  PreviewQueue(Request request, std::function<void()> cancelAll, core::Time frameDuration, double durationSeconds,
               std::shared_ptr<const PlayerTimebase> timebase, ComposedHandler composed = {},
               int capacity = kDefaultCapacity);
  ~PreviewQueue();  // late completions find the queue stopped; nothing waits
  PreviewQueue(const PreviewQueue&) = delete;
  PreviewQueue& operator=(const PreviewQueue&) = delete;

  // Flushes the queue, cancels the compositor's pending requests and composes the frame that
  // contains `seconds` first. `targetReady` runs once that frame is composed or failed (on the
  // worker or a compositor thread); it does not run when a later seek replaced this one.
  void seek(double seconds, std::function<void(bool composed)> targetReady = {});
  // The newest queued frame due at `seconds`, else the frame shown last (null before any).
  std::shared_ptr<PixelBuffer> frameForTime(double seconds);
  // The queued frame that contains `seconds`, or null; the queue is left as it is.
  std::shared_ptr<PixelBuffer> queuedFrameAt(double seconds) const;
  void resume();  // wakes the worker (after a rate change)
  Stats stats() const;

  int64_t indexForSeconds(double seconds) const;
  core::Time timeForIndex(int64_t index) const;
  int capacity() const;

private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace media
