/*
 * Checks how the compositor chooses between drawing, repeating and cancelling, using a subclass
 * that numbers its frames instead of drawing on a GPU. Requests go through the real shared
 * rendering queue, and each answer comes back through a future. Tests that need several requests
 * waiting at once block that queue with a gate, set up the state and then open it. Since the queue
 * outlives each test, a test reads compositor state only after the work it depends on has run.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "platform/core/notification_center.h"
#include "reelforge/compositor/mrw_video_compositor.h"

namespace reelforge {
namespace {

using Outcome = media::AsynchronousVideoCompositionRequest::Outcome;

// Draws nothing on a GPU: each rendered frame is a fresh buffer of the context filled with the
// running frame number, so a repeated frame can be told from a new one.
class FakeCompositor : public MRWVideoCompositor {
public:
  // start runs after the shared_ptr exists, since the observers it adds take a weak pointer to the
  // object.
  static std::shared_ptr<FakeCompositor> make() {
    std::shared_ptr<FakeCompositor> c(new FakeCompositor());
    c->start();
    return c;
  }
  // Changed on the rendering queue and read by the test thread, so read it only after a drain or
  // after the answer to the request that changed it.
  int rendered = 0;

protected:
  FakeCompositor() : MRWVideoCompositor(false) {}
  std::shared_ptr<media::PixelBuffer> newRenderedPixelBufferForRequest(
      const media::AsynchronousVideoCompositionRequest&, core::Error* error) override {
    auto context = renderContext();
    auto buffer = context ? context->newPixelBuffer() : nullptr;
    if (!buffer) {
      if (error) *error = core::Error{"test", 1, "no buffer"};
      return nullptr;
    }
    // Raised before the request is answered, and only when a buffer was obtained, so failed
    // requests do not count.
    ++rendered;
    buffer->fill(static_cast<uint8_t>(rendered), 0, 0, 255);
    return buffer;
  }
};

// Starts as Failed, so an answer that was never filled in cannot pass for a composed or cancelled
// one.
struct Answer {
  Outcome outcome = Outcome::Failed;
  std::shared_ptr<media::PixelBuffer> frame;
};

// Holds the shared rendering queue until released, so that flags can be set while requests wait.
class QueueGate {
public:
  QueueGate() {
    // The block occupies the serial queue while it waits, which holds back the requests of every
    // compositor, not just one.
    SharedProcessingQueue::shared().getRenderingQueue()->async([this] {
      std::unique_lock lock(mutex_);
      // The predicate also covers a gate opened before the block got to run: the wait then returns
      // at once.
      cv_.wait(lock, [this] { return open_; });
    });
  }
  // Opens the gate on early exits too, so a failed assertion does not leave the shared queue
  // blocked for later tests.
  ~QueueGate() { open(); }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Gives each test a fresh compositor with an 8x8 render context, plus helpers to queue a request,
// wait for its answer and let the queue run empty.
class MRWVideoCompositorTest : public ::testing::Test {
protected:
  void SetUp() override {
    compositor = FakeCompositor::make();
    compositor->renderContextChanged(
        std::make_shared<media::RenderContext>(core::Size{8, 8}, media::PixelBufferPool::create(8, 8)));
  }

  std::future<Answer> start(const std::shared_ptr<MRWVideoCompositor>& c) {
    // Shared between this function and the completion handler, so the promise lives until the
    // answer arrives, long after start has returned.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    auto request = std::make_shared<media::AsynchronousVideoCompositionRequest>(
        core::Time::zero(), nullptr, std::map<int32_t, std::shared_ptr<media::PixelBuffer>>{}, c->renderContext(),
        [promise](media::AsynchronousVideoCompositionRequest::Result r) {
          promise->set_value(Answer{r.outcome, r.frame});
        });
    c->startRequest(request);
    return future;
  }
  // The request is answered before the compositor keeps its frame: wait for the queue too.
  Answer run(const std::shared_ptr<MRWVideoCompositor>& c) {
    // Blocks until the answer is there, so neither this helper nor drain may be called while a
    // gate is closed: the queue would never reach the block being waited for.
    Answer a = start(c).get();
    drain();
    return a;
  }
  static void drain() {
    // On a serial queue an empty synchronous block returns only after everything queued before it
    // has finished, including the storing of the last frame.
    SharedProcessingQueue::shared().getRenderingQueue()->sync([] {});
  }

  std::shared_ptr<FakeCompositor> compositor;
};

// Every row of the state table: cancel switch, cancel-all, application state, previous frame
// and first request decide between rendering, repeating the previous frame and cancelling.
TEST_F(MRWVideoCompositorTest, StateTableRows) {
  // kRepeated and kRendered both arrive as Composed; only the frame's identity and the render
  // count tell them apart.
  enum Expect { kCancelled, kRendered, kRepeated };
  struct Row {
    const char* name;
    bool cancelSwitch, cancelAll, active, previous, first;
    Expect expect;
  };
  const Row rows[] = {
      {"cancel switch wins over a previous frame", true, false, true, true, false, kCancelled},
      {"cancel switch wins over everything", true, true, false, false, true, kCancelled},
      {"active and nothing cancelled renders", false, false, true, true, false, kRendered},
      {"active renders also the first request", false, false, true, false, true, kRendered},
      {"cancel-all repeats the previous frame", false, true, true, true, false, kRepeated},
      {"background repeats the previous frame", false, false, false, true, false, kRepeated},
      {"background renders the first request without previous", false, false, false, false, true, kRendered},
      {"background cancels a later request without previous", false, false, false, false, false, kCancelled},
      {"cancel-all cancels without previous, even the first", false, true, true, false, true, kCancelled},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new compositor for each row, so that no flag, count or kept frame carries over from the
    // row before.
    auto c = FakeCompositor::make();
    c->renderContextChanged(compositor->renderContext());
    std::shared_ptr<media::PixelBuffer> previous;
    // The previous frame comes from a real request, as the compositor offers no way to set one.
    if (row.previous) {
      previous = run(c).frame;
      ASSERT_TRUE(previous);
    }
    // Set after that request, because handling it has already cleared the first-request flag.
    c->isFirstVideoCompositionRequest = row.first;
    c->shouldCancelRequest = row.cancelSwitch;
    c->isApplicationActive = row.active;
    // 1 in rows with a previous frame and 0 in the others, so the checks below compare against
    // this base.
    const int renderedBefore = c->rendered;
    Answer a;
    if (row.cancelAll) {
      // The gate keeps the request waiting until the count has been raised. Otherwise the queue
      // could handle it before the cancel, and the row would test nothing.
      QueueGate gate;
      auto pending = start(c);  // queued before the cancel: meets the flag
      c->cancelAllPendingVideoCompositionRequests();
      EXPECT_TRUE(c->shouldCancelAllRequests());
      gate.open();
      a = pending.get();
      // The block that lowers the count is queued behind the request, so the answer alone does not
      // prove that it has run.
      drain();
      EXPECT_FALSE(c->shouldCancelAllRequests());
    } else {
      a = run(c);
    }
    switch (row.expect) {
      case kCancelled:
        EXPECT_EQ(a.outcome, Outcome::Cancelled);
        EXPECT_EQ(c->rendered, renderedBefore);
        break;
      case kRendered:
        EXPECT_EQ(a.outcome, Outcome::Composed);
        EXPECT_EQ(c->rendered, renderedBefore + 1);
        // In rows without a previous frame that pointer is null, so this only checks that a frame
        // was delivered.
        EXPECT_NE(a.frame, previous);
        EXPECT_EQ(c->previousBuffer(), a.frame);
        break;
      case kRepeated:
        EXPECT_EQ(a.outcome, Outcome::Composed);
        EXPECT_EQ(a.frame, previous);
        EXPECT_EQ(c->rendered, renderedBefore);
        break;
    }
    // Holds for every row, since the flag is cleared after cancelled requests as well as drawn
    // ones.
    EXPECT_FALSE(c->isFirstVideoCompositionRequest);
  }
}

TEST_F(MRWVideoCompositorTest, RequestsQueuedAfterACancelAllRenderAgain) {
  auto first = run(compositor);
  QueueGate gate;
  // Queue order is this request, the lowering of the count, then the later request. The first
  // meets a count of 1 and repeats the kept frame; the last meets 0 and draws.
  auto before = start(compositor);
  compositor->cancelAllPendingVideoCompositionRequests();
  auto after = start(compositor);
  gate.open();
  EXPECT_EQ(before.get().frame, first.frame);
  auto a = after.get();
  EXPECT_EQ(a.outcome, Outcome::Composed);
  EXPECT_NE(a.frame, first.frame);
}

// Two cancels in a row: the first one's reset must not let through what was queued before the second.
TEST_F(MRWVideoCompositorTest, SecondCancelAllStillCoversItsRequests) {
  run(compositor);
  const int rendered = compositor->rendered;
  QueueGate gate;
  // The count is 2 once both cancels are in. The first reset lowers it to 1, so the request in
  // between still repeats the old frame; the second lowers it to 0 before the last request.
  compositor->cancelAllPendingVideoCompositionRequests();
  auto between = start(compositor);
  compositor->cancelAllPendingVideoCompositionRequests();
  auto after = start(compositor);
  gate.open();
  between.get();
  after.get();
  EXPECT_EQ(compositor->rendered, rendered + 1);  // only the request after both cancels
}

TEST_F(MRWVideoCompositorTest, CancelNotificationCancelsEveryRequestUntilANo) {
  auto& center = core::NotificationCenter::defaultCenter();
  run(compositor);
  // Has never drawn a frame, so it shows that the switch also reaches a compositor with nothing to
  // repeat.
  auto other = FakeCompositor::make();
  other->renderContextChanged(compositor->renderContext());

  core::Value yes = core::Value::dictionary();
  yes[kShouldCancelKey] = true;
  center.post(kCancelCustomCompositionRequestNotification, nullptr, yes);
  EXPECT_EQ(run(compositor).outcome, Outcome::Cancelled);  // also no repeated frame
  EXPECT_EQ(run(other).outcome, Outcome::Cancelled);       // every compositor

  center.post(kCancelCustomCompositionRequestNotification, nullptr);  // no key counts as no
  EXPECT_EQ(run(compositor).outcome, Outcome::Composed);
  EXPECT_EQ(run(other).outcome, Outcome::Composed);
}

TEST_F(MRWVideoCompositorTest, BackgroundRepeatsTheLastFrameUntilActive) {
  auto& center = core::NotificationCenter::defaultCenter();
  auto first = run(compositor).frame;
  center.post(kApplicationDidEnterBackgroundNotification);
  // Read straight after the post, so the test relies on observers running before post returns.
  EXPECT_FALSE(compositor->isApplicationActive);
  EXPECT_EQ(run(compositor).frame, first);
  center.post(kApplicationDidBecomeActiveNotification);
  auto next = run(compositor);
  EXPECT_EQ(next.outcome, Outcome::Composed);
  EXPECT_NE(next.frame, first);
}

TEST_F(MRWVideoCompositorTest, CreatedInBackgroundRendersItsFirstRequestThenRepeatsIt) {
  auto c = FakeCompositor::make();
  c->renderContextChanged(compositor->renderContext());
  // Must come before the first request: start marks the compositor active, and an active one would
  // draw both requests.
  c->appDidEnterBackground();
  auto first = run(c);
  EXPECT_EQ(first.outcome, Outcome::Composed);
  EXPECT_EQ(run(c).frame, first.frame);
  EXPECT_EQ(c->rendered, 1);
}

TEST_F(MRWVideoCompositorTest, TwoCompositorsKeepTheirOwnPreviousFrame) {
  auto other = FakeCompositor::make();
  // A different size from the fixture's 8x8, so a frame taken from the wrong compositor would show
  // in its width.
  other->renderContextChanged(
      std::make_shared<media::RenderContext>(core::Size{4, 4}, media::PixelBufferPool::create(4, 4)));
  auto a = run(compositor).frame;
  auto b = run(other).frame;
  EXPECT_EQ(compositor->previousBuffer(), a);
  EXPECT_EQ(other->previousBuffer(), b);
  EXPECT_EQ(b->width(), 4);
}

TEST_F(MRWVideoCompositorTest, NoRenderContextFinishesWithAnErrorAndKeepsThePreviousFrame) {
  auto kept = run(compositor).frame;
  auto c = FakeCompositor::make();
  // With no context set the request still takes the drawing path, gets no buffer and ends in an
  // error, without reaching the step that stores a frame.
  auto a = run(c);
  EXPECT_EQ(a.outcome, Outcome::Failed);
  EXPECT_EQ(c->previousBuffer(), nullptr);
  EXPECT_EQ(compositor->previousBuffer(), kept);
}

TEST_F(MRWVideoCompositorTest, StatesTheBGRAFormatForSourcesAndOutput) {
  // The compositor returns default-constructed attributes, so this pins the defaults of that type
  // as much as the overrides.
  EXPECT_EQ(compositor->sourcePixelBufferAttributes().pixelFormat, media::PixelFormat::BGRA32);
  EXPECT_TRUE(compositor->requiredPixelBufferAttributesForRenderContext().openGLESCompatibility);
}

}  // namespace
}  // namespace reelforge
