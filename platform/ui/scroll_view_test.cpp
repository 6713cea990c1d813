#include "platform/ui/scroll_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/run_loop_mode.h"
#include "platform/ui/test_support.h"
#include "platform/ui/touch_injection.h"

namespace ui {
namespace {

using testing::UITest;

// Records the delegate calls in order (runs of did-scroll collapsed to one entry) and the
// flags seen at each.
class SequenceLog : public ScrollViewDelegate {
public:
  void scrollViewDidScroll(ScrollView& s) override {
    ++scrolls;
    if (onScroll) onScroll(s);
    if (calls.empty() || calls.back() != "didScroll") calls.push_back("didScroll");
  }
  void scrollViewWillBeginDragging(ScrollView& s) override {
    calls.push_back("willBeginDragging");
    draggingAtBegin = s.isDragging();
    trackingAtBegin = s.isTracking();
  }
  void scrollViewWillEndDragging(ScrollView&, core::Point v, core::Point* target) override {
    calls.push_back("willEndDragging");
    velocity = v;
    proposed = *target;
    if (retarget) *target = *retarget;
  }
  void scrollViewDidEndDragging(ScrollView& s, bool decelerate) override {
    calls.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    draggingAtEnd = s.isDragging();
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { calls.push_back("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView& s) override {
    calls.push_back("didEndDecelerating");
    deceleratingAtEnd = s.isDecelerating();
  }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls.push_back("didEndScrollingAnimation"); }

  std::vector<std::string> calls;
  int scrolls = 0;
  std::function<void(ScrollView&)> onScroll;
  std::optional<core::Point> retarget;
  core::Point velocity, proposed;
  bool draggingAtBegin = false, trackingAtBegin = false, draggingAtEnd = true, deceleratingAtEnd = true;
};

class ScrollTest : public UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    makeWindow(std::make_shared<ViewController>());
    scroll = std::make_shared<ScrollView>(core::Rect::make(0, 100, 375, 300));
    scroll->setContentSize({2000, 300});
    scroll->delegate = log;
    window->rootViewController()->view()->addSubview(scroll);
    window->layoutIfNeeded();
  }
  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<SequenceLog> log = std::make_shared<SequenceLog>();
};

TEST_F(ScrollTest, DragReleasedStillDoesNotDecelerate) {
  TouchInjector fingers(*window);
  fingers.pan({{300, 250}, {100, 250}}, 0.4, 20, false);
  EXPECT_TRUE(scroll->isDragging());
  EXPECT_TRUE(scroll->isTracking());
  fingers.wait(0.2);  // hold: the velocity dies away
  fingers.up();
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging"}));
  EXPECT_TRUE(log->draggingAtBegin);
  EXPECT_TRUE(log->trackingAtBegin);
  EXPECT_FALSE(log->draggingAtEnd);
  EXPECT_FALSE(scroll->isDragging());
  EXPECT_FALSE(scroll->isTracking());
  EXPECT_FALSE(scroll->isDecelerating());
  // 200 points of finger travel, less the 10 before the pan began.
  EXPECT_NEAR(scroll->contentOffset().x, 190, 1e-9);
  EXPECT_EQ(log->velocity, (core::Point{0, 0}));
  advance(2);
  EXPECT_EQ(log->calls.size(), 4u);
}

TEST_F(ScrollTest, FlingDeceleratesAndReportsTheWholeSequence) {
  TouchInjector fingers(*window);
  fingers.pan({{300, 250}, {100, 250}}, 0.2, 20);  // 1000 points per second to the left
  EXPECT_FALSE(scroll->isDragging());
  EXPECT_TRUE(scroll->isDecelerating());
  EXPECT_NEAR(log->velocity.x, 1.0, 1e-6);  // content moves right at 1 point per millisecond
  double start = scroll->contentOffset().x;
  advance(10);
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging(decelerate)",
                                      "willBeginDecelerating", "didScroll", "didEndDecelerating"}));
  EXPECT_FALSE(log->deceleratingAtEnd);
  // The normal rate travels velocity x 0.998 / 0.002 milliseconds: 499 points.
  EXPECT_NEAR(scroll->contentOffset().x, start + 499, 1e-6);
  EXPECT_EQ(scroll->contentOffset(), log->proposed);
}

TEST_F(ScrollTest, TargetOffsetPagingAndStoppingADeceleration) {
  TouchInjector fingers(*window);
  log->retarget = core::Point{600, 0};
  fingers.pan({{300, 250}, {100, 250}}, 0.2, 20);
  advance(10);
  EXPECT_EQ(scroll->contentOffset(), (core::Point{600, 0}));

  // Setting the offset, even to where it is, stops the deceleration without an end call.
  log->retarget.reset();
  log->calls.clear();
  fingers.pan({{300, 250}, {100, 250}}, 0.2, 20);
  advance(0.1);
  ASSERT_TRUE(scroll->isDecelerating());
  scroll->setContentOffset(scroll->contentOffset());
  core::Point frozen = scroll->contentOffset();
  EXPECT_FALSE(scroll->isDecelerating());
  advance(5);
  EXPECT_EQ(scroll->contentOffset(), frozen);
  EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "didEndDecelerating"), 0);

  // Paging: a quick short flick turns exactly one page; a slow drag past half turns one too.
  scroll->setContentOffset({0, 0});
  scroll->pagingEnabled = true;
  fingers.pan({{300, 250}, {250, 250}}, 0.05, 5);
  advance(10);
  EXPECT_EQ(scroll->contentOffset(), (core::Point{375, 0}));
  fingers.pan({{300, 250}, {100, 250}}, 0.4, 20, false);
  fingers.wait(0.2);
  fingers.up();
  advance(10);
  EXPECT_EQ(scroll->contentOffset(), (core::Point{750, 0}));
}

TEST_F(ScrollTest, DefaultModeTimersPauseWhileAFingerIsDown) {
  int beats = 0;
  auto timer = core::scheduledTimerInDefaultMode(0.2, true, [&](core::Timer&) { ++beats; });
  TouchInjector fingers(*window);
  fingers.down({300, 250});
  EXPECT_EQ(core::currentRunLoopMode(), core::RunLoopMode::Tracking);
  fingers.wait(1.0);
  EXPECT_EQ(beats, 0);
  fingers.up();
  advance(0.01);
  EXPECT_EQ(beats, 1);  // the held beat, once
  EXPECT_EQ(core::currentRunLoopMode(), core::RunLoopMode::Default);
  fingers.pan({{300, 250}, {100, 250}}, 0.2, 20);  // a fling: tracking ends with the finger
  advance(1.0);
  EXPECT_GE(beats, 5);
  timer->invalidate();
}

TEST_F(ScrollTest, OffsetsSendDidScrollOnlyWhenTheyChange) {
  scroll->setContentOffset({0, 0});
  EXPECT_EQ(log->scrolls, 0);
  scroll->setContentOffset({5000, -40});  // beyond the content is allowed
  EXPECT_EQ(log->scrolls, 1);
  EXPECT_EQ(scroll->contentOffset(), (core::Point{5000, -40}));
  EXPECT_EQ(scroll->bounds().origin, (core::Point{5000, -40}));

  // A change made inside did-scroll is reported too, nested, and the outer call then ends.
  log->onScroll = [](ScrollView& s) {
    if (s.contentOffset().y != 0) s.setContentOffset({s.contentOffset().x, 0});
  };
  log->scrolls = 0;
  scroll->setContentOffset({10, 20});
  EXPECT_EQ(scroll->contentOffset(), (core::Point{10, 0}));
  EXPECT_EQ(log->scrolls, 2);
}

TEST_F(ScrollTest, AnimatedOffsetsAndOffsetsInsideAnimationBlocks) {
  scroll->setContentOffset({300, 0}, true);
  EXPECT_EQ(scroll->contentOffset(), (core::Point{0, 0}));
  advance(0.15);
  double mid = scroll->contentOffset().x;
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 300);
  advance(0.2);
  EXPECT_EQ(scroll->contentOffset(), (core::Point{300, 0}));
  EXPECT_EQ(log->calls, (std::vector<std::string>{"didScroll", "didEndScrollingAnimation"}));
  scroll->setContentOffset({300, 0}, true);  // already there: nothing
  advance(1);
  EXPECT_EQ(log->calls.size(), 2u);

  log->calls.clear();
  log->scrolls = 0;
  View::animate(0.5, [&] { scroll->setContentOffset({100, 0}); });
  EXPECT_EQ(scroll->contentOffset(), (core::Point{100, 0}));  // the final value at once
  EXPECT_EQ(log->scrolls, 1);
  advance(1);
  EXPECT_EQ(log->scrolls, 1);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"didScroll"}));
}

TEST_F(ScrollTest, BouncesOrStopsAtTheEdge) {
  TouchInjector fingers(*window);
  fingers.pan({{100, 250}, {300, 250}}, 0.4, 20, false);  // pull past the start
  EXPECT_NEAR(scroll->contentOffset().x, -95, 1e-9);      // half of the 190 points
  fingers.wait(0.2);
  fingers.up();
  EXPECT_TRUE(scroll->isDecelerating());  // springs back
  advance(10);
  EXPECT_EQ(scroll->contentOffset(), (core::Point{0, 0}));

  scroll->bounces = false;
  fingers.pan({{100, 250}, {300, 250}}, 0.4, 20);
  EXPECT_EQ(scroll->contentOffset(), (core::Point{0, 0}));
  // Content no wider than the bounds does not scroll that way.
  fingers.pan({{200, 300}, {200, 150}}, 0.4, 20);
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

// Two scroll views that keep one horizontal offset, each setting the other's from its
// did-scroll, as the editor's reel and audio rows do.
class SyncDelegate : public ScrollViewDelegate {
public:
  void scrollViewDidScroll(ScrollView& s) override {
    ++calls;
    ScrollView* other = &s == a ? b : a;
    other->setContentOffset({s.contentOffset().x, other->contentOffset().y});
  }
  ScrollView* a = nullptr;
  ScrollView* b = nullptr;
  int calls = 0;
};

TEST_F(ScrollTest, TwoScrollViewsStayInSyncBothWaysWithoutALoop) {
  auto other = std::make_shared<ScrollView>(core::Rect::make(0, 420, 375, 200));
  other->setContentSize({2000, 600});
  window->rootViewController()->view()->addSubview(other);
  auto sync = std::make_shared<SyncDelegate>();
  sync->a = scroll.get();
  sync->b = other.get();
  scroll->delegate = sync;
  other->delegate = sync;

  scroll->setContentOffset({120, 0});
  EXPECT_EQ(other->contentOffset(), (core::Point{120, 0}));
  EXPECT_EQ(sync->calls, 2);  // one each; the echo changes nothing and sends nothing

  sync->calls = 0;
  other->setContentOffset({240, 50});
  EXPECT_EQ(scroll->contentOffset(), (core::Point{240, 0}));
  EXPECT_EQ(sync->calls, 2);

  // A drag and its deceleration on one carries the other frame by frame.
  TouchInjector fingers(*window);
  fingers.pan({{300, 500}, {100, 500}}, 0.2, 20);
  advance(10);
  EXPECT_EQ(scroll->contentOffset().x, other->contentOffset().x);
  EXPECT_GT(other->contentOffset().x, 240 + 190);
}

}  // namespace
}  // namespace ui
