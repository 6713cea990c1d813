#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/core/notification_center.h"
#include "platform/core/queue.h"
#include "platform/media/video_composition.h"
#include "reelforge/compositor/mrw_metal_renderer.h"

namespace reelforge {

// "CANCEL_CUSTOM_COMPOSITION_REQUEST" with the boolean user-info key "SHOULD_CANCEL": while the
// last one said yes, every compositor cancels every request.
inline constexpr const char* kCancelCustomCompositionRequestNotification = "CANCEL_CUSTOM_COMPOSITION_REQUEST";
inline constexpr const char* kShouldCancelKey = "SHOULD_CANCEL";
// The application's state notifications, as the application object posts them.
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

// The process's two compositor queues, made once.
class SharedProcessingQueue {
public:
  static SharedProcessingQueue& shared();
  std::shared_ptr<core::Queue> getRenderingQueue() const { return renderingQueue; }
  std::shared_ptr<core::Queue> getRenderContextQueue() const { return renderContextQueue; }

private:
  SharedProcessingQueue();
  std::shared_ptr<core::Queue> renderingQueue;
  std::shared_ptr<core::Queue> renderContextQueue;
};

// The compositor every built composition names. The engine creates one per player item, image
// generator or export; all of them render one request at a time on the shared rendering queue,
// each with its own renderer at the render size of its own composition.
class MRWVideoCompositor : public media::VideoCompositing, public std::enable_shared_from_this<MRWVideoCompositor> {
public:
  // Creates the compositor and its renderer, registers the renderer with the facade and starts
  // observing the application and cancel notifications.
  static std::shared_ptr<MRWVideoCompositor> create();
  // Makes every composition the facade builds from now on name this compositor, and connects the
  // facade's lookup-image and person-mask switches to the render resources.
  static void registerWithDataController();
  ~MRWVideoCompositor() override;

  media::PixelBufferAttributes sourcePixelBufferAttributes() const override { return {}; }
  media::PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() const override { return {}; }
  void renderContextChanged(std::shared_ptr<media::RenderContext> newRenderContext) override;
  void startRequest(std::shared_ptr<media::AsynchronousVideoCompositionRequest> request) override {
    startVideoCompositionRequest(std::move(request));
  }
  void startVideoCompositionRequest(std::shared_ptr<media::AsynchronousVideoCompositionRequest> request);
  void cancelAllPendingVideoCompositionRequests() override;

  void enableNotifications(bool enable);
  void appDidEnterBackground() { isApplicationActive = false; }
  void appDidBecomeActive() { isApplicationActive = true; }
  void cancelAllCompositionRequest(const core::Notification& notification);

  // Flags read by the rendering queue and written from other threads, hence atomic.
  std::atomic<bool> shouldCancelRequest{false};
  std::atomic<bool> isApplicationActive{true};
  std::atomic<bool> renderContextDidChange{false};
  std::atomic<bool> isFirstVideoCompositionRequest{true};
  // Yes from a cancel-all until every request queued before the last such call was handled.
  bool shouldCancelAllRequests() const { return pendingCancelAll_.load() > 0; }

  std::shared_ptr<MRWMetalRenderer> oglRenderer() const { return oglRenderer_; }
  void setOglRenderer(std::shared_ptr<MRWMetalRenderer> renderer) { oglRenderer_ = std::move(renderer); }
  std::shared_ptr<media::PixelBuffer> previousBuffer() const;
  std::shared_ptr<media::RenderContext> renderContext() const;

protected:
  // withRenderer false: no renderer and no facade registration (for compositors that draw
  // otherwise).
  explicit MRWVideoCompositor(bool withRenderer);
  void start();
  // The rendered frame, or none (the request then finishes with an error).
  virtual std::shared_ptr<media::PixelBuffer> newRenderedPixelBufferForRequest(
      const media::AsynchronousVideoCompositionRequest& request, core::Error* error);

private:
  void handle(const std::shared_ptr<media::AsynchronousVideoCompositionRequest>& request);
  void renderResultPixelBufferUsingOpengl(const std::shared_ptr<media::AsynchronousVideoCompositionRequest>& request);
  void storeResultPixels(std::shared_ptr<media::PixelBuffer> buffer);

  std::shared_ptr<core::Queue> renderingQueue;
  std::shared_ptr<core::Queue> renderContextQueue;
  std::atomic<int64_t> pendingCancelAll_{0};
  mutable std::mutex mutex_;  // renderContext and previousBuffer
  std::shared_ptr<media::RenderContext> renderContext_;
  std::shared_ptr<media::PixelBuffer> previousBuffer_;
  std::shared_ptr<MRWMetalRenderer> oglRenderer_;
  bool withRenderer_ = true;
};

}  // namespace reelforge
