/*
 * Answers frame requests for video compositions on one serial queue shared by the compositors made
 * here. A request is queued, and handle then decides from the cancel switch, the cancel-all count,
 * the application state and the last kept frame whether to draw, repeat or cancel. Drawing takes a
 * buffer from the current render context, lets the renderer fill it, answers the request and keeps
 * the frame for later repeats. The context and the kept frame are guarded by a mutex; the flags
 * are atomics, because notifications and cancels change them from outside the queue.
 */
#include "reelforge/compositor/mrw_video_compositor.h"

#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/uuid.h"
#include "platform/gpu/image.h"
#include "reelforge/compositor/metal_resources.h"

namespace reelforge {

// The language runs the initialiser of a function-local static once, even when several threads
// arrive together, so callers get the same pair of queues.
SharedProcessingQueue& SharedProcessingQueue::shared() {
  static SharedProcessingQueue* instance = new SharedProcessingQueue();  // lives with the process
  return *instance;
}

SharedProcessingQueue::SharedProcessingQueue() {
  std::string label = "mrw.videocompositor.renderingqueue." + core::uuidString();
  std::printf("Render queue name %s\n", label.c_str());
  std::fflush(stdout);
  renderingQueue = core::Queue::serial(label);
  renderContextQueue = core::Queue::serial("mrw.videocompositor.rendercontextqueue");
}

// Only fetches the queues. Renderer and observers wait for start, because weak_from_this yields
// nothing until a shared_ptr owns the object.
MRWVideoCompositor::MRWVideoCompositor(bool withRenderer) : withRenderer_(withRenderer) {
  renderingQueue = SharedProcessingQueue::shared().getRenderingQueue();
  renderContextQueue = SharedProcessingQueue::shared().getRenderContextQueue();
}

std::shared_ptr<MRWVideoCompositor> MRWVideoCompositor::create() {
  std::shared_ptr<MRWVideoCompositor> compositor(new MRWVideoCompositor(true));
  compositor->start();
  return compositor;
}

void MRWVideoCompositor::start() {
  if (withRenderer_) {
    oglRenderer_ = MRWMetalRenderer::create();
    DataController::allocInit()->updateSharedRenderer(oglRenderer_);
  }
  isApplicationActive = true;
  enableNotifications(true);
}

MRWVideoCompositor::~MRWVideoCompositor() { enableNotifications(false); }

void MRWVideoCompositor::registerWithDataController() {
  media::VideoCompositorFactory factory = [] { return std::static_pointer_cast<media::VideoCompositing>(create()); };
  DataController::setDefaultVideoCompositorFactory(factory);
  DataController::RenderResourceHooks hooks;
  hooks.setLookUpImage = [](const Image& image) {
    // Stays empty when no image is given, so clearing the look-up image passes through the same
    // call as setting one.
    std::optional<gpu::Image> picture;
    if (image) picture = gpu::Image{image, 1.0};
    MetalResources::sharedInstance()->setLookUpImage(picture);
  };
  hooks.shouldEnableHumanMask = [](bool enable) { MetalResources::sharedInstance()->shouldEnableHumanMask(enable); };
  DataController::setRenderResourceHooks(std::move(hooks));
}

void MRWVideoCompositor::enableNotifications(bool enable) {
  auto& center = core::NotificationCenter::defaultCenter();
  if (!enable) {
    // Needs only the raw pointer as a key, which is why the destructor may take this path although
    // weak_from_this has already expired there.
    center.removeObserversFor(this);
    return;
  }
  std::weak_ptr<MRWVideoCompositor> weak = weak_from_this();
  // The raw pointer is used only after weak.lock() succeeded; the locked pointer then keeps the
  // object alive for the length of the call.
  auto* self = this;
  // The observers hold the compositor weakly: a notification racing its release finds nothing.
  center.addObserver(
      kApplicationDidEnterBackgroundNotification, nullptr,
      [weak, self](const core::Notification&) {
        if (auto strong = weak.lock()) self->appDidEnterBackground();
      },
      this);
  center.addObserver(
      kApplicationDidBecomeActiveNotification, nullptr,
      [weak, self](const core::Notification&) {
        if (auto strong = weak.lock()) self->appDidBecomeActive();
      },
      this);
  center.addObserver(
      kCancelCustomCompositionRequestNotification, nullptr,
      [weak, self](const core::Notification& n) {
        if (auto strong = weak.lock()) self->cancelAllCompositionRequest(n);
      },
      this);
}

void MRWVideoCompositor::cancelAllCompositionRequest(const core::Notification& notification) {
  const core::Value* value =
      notification.userInfo.isDictionary() ? notification.userInfo.find(kShouldCancelKey) : nullptr;
  // A missing user info or key counts as no, so a bare notification switches cancelling off again.
  shouldCancelRequest = value ? value->boolValue() : false;
}

void MRWVideoCompositor::renderContextChanged(std::shared_ptr<media::RenderContext> newRenderContext) {
  // Synchronous, so the new context is in place on return, and the lambda may capture the argument
  // by reference.
  renderContextQueue->sync([&] {
    std::lock_guard guard(mutex_);
    renderContext_ = newRenderContext;
    renderContextDidChange = true;
  });
  // The frames of this compositor are drawn at the size of its own composition, whatever size
  // another composition (a preview beside an export) set later.
  if (oglRenderer_ && newRenderContext) oglRenderer_->bindCompositionRenderSize(newRenderContext->size());
  core::log("Render context changed");
}

std::shared_ptr<media::RenderContext> MRWVideoCompositor::renderContext() const {
  // Returns a shared pointer copied under the lock: a context replaced meanwhile stays alive for
  // the caller that already holds it.
  std::lock_guard guard(mutex_);
  return renderContext_;
}

std::shared_ptr<media::PixelBuffer> MRWVideoCompositor::previousBuffer() const {
  std::lock_guard guard(mutex_);
  return previousBuffer_;
}

void MRWVideoCompositor::startVideoCompositionRequest(
    std::shared_ptr<media::AsynchronousVideoCompositionRequest> request) {
  if (!request) return;
  // The queued block owns the compositor, so it outlives its waiting requests even if the engine
  // lets go of it first.
  auto self = shared_from_this();
  renderingQueue->async([self, request] { self->handle(request); });
}

void MRWVideoCompositor::handle(const std::shared_ptr<media::AsynchronousVideoCompositionRequest>& request) {
  // Tested first: while the switch is on, a request is cancelled even if there is a frame to
  // repeat.
  if (shouldCancelRequest) {
    request->finishCancelledRequest();
  } else if (shouldCancelAllRequests() || !isApplicationActive) {
    // Reading the frame once into a local keeps the test and the use on the same buffer.
    auto previous = previousBuffer();
    if (previous) {
      request->finishWithComposedVideoFrame(previous);
    } else if (isFirstVideoCompositionRequest && !shouldCancelAllRequests()) {
      // A compositor that starts in the background still draws one frame, which later background
      // requests then repeat. A pending cancel-all rules this out.
      renderResultPixelBufferUsingOpengl(request);
    } else {
      request->finishCancelledRequest();
    }
  } else {
    renderResultPixelBufferUsingOpengl(request);
  }
  // Cleared whatever the outcome, so a cancelled or failed first request also uses up the
  // exception for the background.
  isFirstVideoCompositionRequest = false;
}

void MRWVideoCompositor::cancelAllPendingVideoCompositionRequests() {
  // A count, not a flag: with two cancels in a row, the first one's reset must not let through
  // requests queued before the second.
  ++pendingCancelAll_;
  // The count goes up at once but comes down in queue order. With request A queued, then a cancel,
  // then request B, A sees 1 and is not drawn, the block lowers the count to 0, and B is drawn
  // normally.
  auto self = shared_from_this();
  renderingQueue->async([self] { --self->pendingCancelAll_; });
}

std::shared_ptr<media::PixelBuffer> MRWVideoCompositor::newRenderedPixelBufferForRequest(
    const media::AsynchronousVideoCompositionRequest& request, core::Error* error) {
  // Without a context there is no buffer either, so both cases end in error 1.
  auto context = renderContext();
  auto buffer = context ? context->newPixelBuffer() : nullptr;
  if (!buffer) {
    if (error) *error = core::Error{"MRWVideoCompositor", 1, "no output buffer from the render context"};
    return nullptr;
  }
  if (!oglRenderer_) {
    if (error) *error = core::Error{"MRWVideoCompositor", 2, "no renderer"};
    return nullptr;
  }
  // Read for each frame, so switching the mask mode takes effect at the next request without a new
  // compositor.
  const bool mask = MetalResources::sharedInstance()->shouldGenerateHumanMask();
  const bool drawn = mask ? oglRenderer_->renderHumanMaskForPixelBuffer(buffer, request)
                          : oglRenderer_->renderSingleVideoPixelBuffer(buffer, request);
  if (!drawn) {
    if (error) *error = core::Error{"MRWVideoCompositor", 3, mask ? "no person mask for the frame" : "frame not drawn"};
    return nullptr;
  }
  return buffer;
}

void MRWVideoCompositor::renderResultPixelBufferUsingOpengl(
    const std::shared_ptr<media::AsynchronousVideoCompositionRequest>& request) {
  // Code 0 with an empty message is what the request receives if an override returns no buffer and
  // leaves the error untouched.
  core::Error error{"MRWVideoCompositor", 0, ""};
  auto buffer = newRenderedPixelBufferForRequest(*request, &error);
  if (!buffer) {
    request->finishWithError(error);
    return;
  }
  request->finishWithComposedVideoFrame(buffer);
  // Reached only for a drawn frame, so a failure leaves the older frame available for repeats. The
  // queue is serial, so the next request already finds this one.
  storeResultPixels(std::move(buffer));
}

void MRWVideoCompositor::storeResultPixels(std::shared_ptr<media::PixelBuffer> buffer) {
  std::lock_guard guard(mutex_);
  previousBuffer_ = std::move(buffer);
}

}  // namespace reelforge
