#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/geometry.h"
#include "platform/core/time.h"
#include "platform/media/pixel_buffer.h"

namespace media {

class Asset;

// What a compositing instruction tells the engine. The system's own instruction classes derive
// from this and carry their own records alongside.
class VideoCompositionInstruction {
public:
  virtual ~VideoCompositionInstruction() = default;
  virtual core::TimeRange timeRange() const = 0;
  virtual std::vector<int32_t> requiredSourceTrackIDs() const = 0;
  virtual bool enablePostProcessing() const = 0;
  virtual bool containsTweening() const = 0;
  virtual int32_t passthroughTrackID() const = 0;  // 0: no track
};

// A plain instruction with settable fields.
class MutableVideoCompositionInstruction : public VideoCompositionInstruction {
public:
  static std::shared_ptr<MutableVideoCompositionInstruction> videoCompositionInstruction();
  core::TimeRange timeRange() const override { return timeRange_; }
  std::vector<int32_t> requiredSourceTrackIDs() const override { return requiredSourceTrackIDs_; }
  bool enablePostProcessing() const override { return enablePostProcessing_; }
  bool containsTweening() const override { return containsTweening_; }
  int32_t passthroughTrackID() const override { return passthroughTrackID_; }
  void setTimeRange(core::TimeRange r) { timeRange_ = r; }
  void setRequiredSourceTrackIDs(std::vector<int32_t> ids) { requiredSourceTrackIDs_ = std::move(ids); }
  void setEnablePostProcessing(bool b) { enablePostProcessing_ = b; }
  void setContainsTweening(bool b) { containsTweening_ = b; }
  void setPassthroughTrackID(int32_t id) { passthroughTrackID_ = id; }

private:
  core::TimeRange timeRange_{};
  std::vector<int32_t> requiredSourceTrackIDs_;
  bool enablePostProcessing_ = true;
  bool containsTweening_ = true;
  int32_t passthroughTrackID_ = 0;
};

// Pixel buffer attributes a compositor states for its sources and its output.
struct PixelBufferAttributes {
  PixelFormat pixelFormat = PixelFormat::BGRA32;
  bool openGLESCompatibility = true;
};

// Size of the composed frame and the pool its output buffers come from.
class RenderContext {
public:
  RenderContext(core::Size size, std::shared_ptr<PixelBufferPool> pool);
  core::Size size() const { return size_; }
  core::AffineTransform renderTransform() const { return core::AffineTransform{}; }
  float renderScale() const { return 1.0f; }
  // A fresh output buffer from the pool (BGRA, size()); null when the context has no pool.
  std::shared_ptr<PixelBuffer> newPixelBuffer();
  const std::shared_ptr<PixelBufferPool>& pixelBufferPool() const { return pool_; }

private:
  core::Size size_{};
  std::shared_ptr<PixelBufferPool> pool_;
};

// One frame to compose. Exactly one finish call takes effect; later ones are ignored. Any thread.
// A request dropped without an answer reports an error, so no waiter hangs.
class AsynchronousVideoCompositionRequest {
public:
  enum class Outcome { Composed, Cancelled, Failed };
  struct Result {
    Outcome outcome = Outcome::Failed;
    std::shared_ptr<PixelBuffer> frame;  // set for Composed
    core::Error error;                   // set for Failed
  };
  using Completion = std::function<void(Result)>;

  AsynchronousVideoCompositionRequest(core::Time compositionTime,
                                      std::shared_ptr<const VideoCompositionInstruction> instruction,
                                      std::map<int32_t, std::shared_ptr<PixelBuffer>> sourceFrames,
                                      std::shared_ptr<RenderContext> renderContext, Completion completion);
  ~AsynchronousVideoCompositionRequest();

  core::Time compositionTime() const { return compositionTime_; }
  const std::shared_ptr<const VideoCompositionInstruction>& videoCompositionInstruction() const { return instruction_; }
  std::vector<int32_t> sourceTrackIDs() const;
  // The frame of a required track at this time; null for an empty segment or an unknown id.
  std::shared_ptr<PixelBuffer> sourceFrameByTrackID(int32_t trackID) const;
  const std::shared_ptr<RenderContext>& renderContext() const { return renderContext_; }

  void finishWithComposedVideoFrame(std::shared_ptr<PixelBuffer> composedVideoFrame);
  void finishCancelledRequest();
  void finishWithError(core::Error error);
  bool isFinished() const { return finished_.load(); }

private:
  void finish(Result r);
  core::Time compositionTime_;
  std::shared_ptr<const VideoCompositionInstruction> instruction_;
  std::map<int32_t, std::shared_ptr<PixelBuffer>> sourceFrames_;
  std::shared_ptr<RenderContext> renderContext_;
  Completion completion_;
  std::atomic<bool> finished_{false};
};

// The custom compositor interface. Calls arrive on the engine's threads; several compositors can
// be alive at once (one per player item, image generator or export).
class VideoCompositing {
public:
  virtual ~VideoCompositing() = default;
  virtual PixelBufferAttributes sourcePixelBufferAttributes() const { return {}; }
  virtual PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() const { return {}; }
  virtual void renderContextChanged(std::shared_ptr<RenderContext> newRenderContext) = 0;
  virtual void startRequest(std::shared_ptr<AsynchronousVideoCompositionRequest> request) = 0;
  virtual void cancelAllPendingVideoCompositionRequests() {}
};

using VideoCompositorFactory = std::function<std::shared_ptr<VideoCompositing>()>;

// Frame rate, render size, instructions and the compositor that draws them.
class MutableVideoComposition {
public:
  static std::shared_ptr<MutableVideoComposition> videoComposition();
  // One pass-through instruction over the whole asset, its first video track's upright size and
  // frame rate (30 when unknown).
  static std::shared_ptr<MutableVideoComposition> videoCompositionWithPropertiesOfAsset(
      const std::shared_ptr<Asset>& asset);
  std::shared_ptr<MutableVideoComposition> copy() const;  // instructions are shared (immutable once built)

  core::Size renderSize{};
  core::Time frameDuration = core::Time::make(1, 30);
  float renderScale = 1.0f;
  std::vector<std::shared_ptr<VideoCompositionInstruction>> instructions;  // ordered by time
  VideoCompositorFactory customVideoCompositorFactory;                     // empty: built-in compositing

  // The instruction whose range contains t, or null.
  std::shared_ptr<VideoCompositionInstruction> instructionForTime(core::Time t) const;
  // Checks the render size, frame duration and that instructions are ordered without overlap.
  bool isValid(core::Error* error = nullptr) const;
};
using VideoComposition = MutableVideoComposition;

// Scales one 32-bit buffer into another of the same channel order, keeping the aspect ratio with
// black bars; a same-size copy is a plain row copy. Keeps its scaler between calls (not thread-safe).
class FrameScaler {
public:
  FrameScaler();
  ~FrameScaler();
  // `rotation` (0, 90, 180, 270 clockwise) turns the source before it is fitted.
  bool scaleAspectFit(const PixelBuffer& src, PixelBuffer& dst, int rotation = 0);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Gives the first required source frame that is present, scaled to the render size (aspect kept,
// black bars) into a buffer of the render context; a frame of the render size is handed on as it
// is. Black when no source frame is present. Used by tests and by exports without a custom
// compositor.
class PassthroughCompositor : public VideoCompositing {
public:
  PassthroughCompositor();
  ~PassthroughCompositor() override;
  void renderContextChanged(std::shared_ptr<RenderContext> newRenderContext) override;
  void startRequest(std::shared_ptr<AsynchronousVideoCompositionRequest> request) override;
  void cancelAllPendingVideoCompositionRequests() override;
  int requestCount() const { return requests_.load(); }
  // Quarter turn applied to the source first (a default composition of a rotated clip).
  void setRotation(int degrees) { rotation_ = degrees; }

private:
  std::mutex mutex_;
  std::shared_ptr<RenderContext> context_;
  std::unique_ptr<FrameScaler> scaler_;
  std::atomic<int> requests_{0};
  int rotation_ = 0;
};

}  // namespace media
