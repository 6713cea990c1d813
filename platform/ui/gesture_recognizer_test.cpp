/*
 * Drives the gesture recognisers with injected touches on a test window and checks which actions
 * ran, in which states and with what values. One fixture supplies a window, a controller and its
 * root view; a second one builds on it and adds a scroll view holding a row with competing tap,
 * pan and long press recognisers. Tests inject touches, let the test clock run where timing
 * matters, then compare counters and logs filled by the actions and by small recording views and
 * delegates. Since those counters add up within a test, later expectations count earlier touches
 * too unless the log was cleared.
 */
#include "platform/ui/gesture_recognizer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/scroll_view.h"
#include "platform/ui/test_support.h"
#include "platform/ui/touch_injection.h"

namespace ui {
namespace {

using testing::UITest;

// Writes the touches it gets into a log.
class TouchLog : public View {
public:
  using View::View;
  // None of these overrides calls the base class, so a touch that lands here is recorded and does
  // not climb on to the controller.
  void touchesBegan(const TouchSet&, const Event*) override { log.push_back("began"); }
  void touchesMoved(const TouchSet&, const Event*) override {
    // A run of moves is stored as one entry, so expected logs do not depend on how many steps an
    // injected drag has: began, moved, moved, ended is kept as began, moved, ended.
    if (log.empty() || log.back() != "moved") log.push_back("moved");
  }
  void touchesEnded(const TouchSet&, const Event*) override { log.push_back("ended"); }
  void touchesCancelled(const TouchSet&, const Event*) override { log.push_back("cancelled"); }
  std::vector<std::string> log;
};

class TouchController : public ViewController {
public:
  void touchesBegan(const TouchSet&, const Event*) override { log.push_back("controller began"); }
  void touchesEnded(const TouchSet&, const Event*) override { log.push_back("controller ended"); }
  std::vector<std::string> log;
};

// The editor's answers for the audio rows: pans begin only when more horizontal than
// vertical (measured in the root view), and every pair recognises together.
class RowGestureDelegate : public GestureRecognizerDelegate {
public:
  // Keeps a plain pointer, so the view must outlive the delegate; in the fixture the root is held
  // by a shared pointer for the whole test.
  explicit RowGestureDelegate(View* root) : root_(root) {}
  bool gestureRecognizerShouldBegin(GestureRecognizer& g) override {
    if (auto* pan = dynamic_cast<PanGestureRecognizer*>(&g)) {
      core::Point v = pan->velocityInView(root_);
      // The comparison is strict: a velocity of (200, 50) lets the pan begin, while an exact
      // diagonal such as (100, 100), or no velocity at all, refuses it. A refusal fails the pan,
      // which frees the recognisers that wait for it.
      return std::abs(v.y) < std::abs(v.x);
    }
    return true;
  }
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                           GestureRecognizer&) override {
    // With every pair allowed, simultaneity never blocks anyone here, so the failure requirements
    // set up in the fixture are what decides between the row's gestures and scrolling.
    return true;
  }

private:
  View* root_;
};

class ScrollLog : public ScrollViewDelegate {
public:
  void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
  void scrollViewWillBeginDragging(ScrollView&) override { ++drags; }
  int scrolls = 0, drags = 0;
};

class GestureTest : public UITest {
protected:
  // The base set-up runs first, then the window is made around the controller, and the layout pass
  // settles the frames before a test sends touches at fixed window coordinates.
  void SetUp() override {
    UITest::SetUp();
    controller = std::make_shared<TouchController>();
    makeWindow(controller);
    root = controller->view();
    window->layoutIfNeeded();
  }
  std::shared_ptr<TouchController> controller;
  std::shared_ptr<View> root;
};

// The audio area of the editor: rows inside a scroll view that scrolls both ways, each row
// with a tap, a pan and a long press wired as the editor wires them.
class AudioRowTest : public GestureTest {
protected:
  void SetUp() override {
    GestureTest::SetUp();
    scroll = std::make_shared<ScrollView>(core::Rect::make(0, 100, 375, 300));
    // The content is larger than the 375 by 300 frame on both axes, leaving 500 points to scroll
    // sideways and 300 downwards, so a drag in either direction could move it.
    scroll->setContentSize({875, 600});
    scroll->delegate = scrollLog;
    root->addSubview(scroll);
    row = std::make_shared<View>(core::Rect::make(100, 30, 200, 60));
    scroll->addSubview(row);
    rowDelegate = std::make_shared<RowGestureDelegate>(root.get());

    tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { ++taps; });
    tap->delegate = rowDelegate;
    // The tap ends up waiting for three recognisers: the area's pan, the row's pan and the long
    // press. It fires once those that took part in the touch have failed.
    tap->requireGestureRecognizerToFail(scroll->panGestureRecognizer());
    row->addGestureRecognizer(tap);

    pan = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& g) {
      auto& p = static_cast<PanGestureRecognizer&>(g);
      // Measured in the superview because the row itself moves under the finger; the superview's
      // coordinates do not shift with the row's frame.
      core::Point t = p.translationInView(row->superview());
      core::Rect f = row->frame();
      row->setFrame(core::Rect::make(f.origin.x + t.x, f.origin.y, f.size.width, f.size.height));
      // Zeroing the translation makes the next call report only the new movement. Without it, two
      // moves of 4 points would shift the row by 4 and then by 8, 12 in all instead of 8.
      p.setTranslation({0, 0}, row->superview());
      states.push_back(p.state());
    });
    pan->minimumNumberOfTouches = pan->maximumNumberOfTouches = 1;
    pan->delegate = rowDelegate;
    // This decides between dragging and scrolling: the area's pan is held until the row's pan has
    // failed, which happens when the delegate finds the movement not mainly horizontal.
    scroll->panGestureRecognizer()->requireGestureRecognizerToFail(pan);
    tap->requireGestureRecognizerToFail(pan);
    row->addGestureRecognizer(pan);

    longPress = std::make_shared<LongPressGestureRecognizer>(
        [this](GestureRecognizer& g) { pressStates.emplace_back(g.state(), core::Clock::current().now()); });
    longPress->minimumPressDuration = 0.6;
    longPress->delegate = rowDelegate;
    tap->requireGestureRecognizerToFail(longPress);
    row->addGestureRecognizer(longPress);
    window->layoutIfNeeded();
  }

  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<ScrollLog> scrollLog = std::make_shared<ScrollLog>();
  std::shared_ptr<View> row;
  // Held here because a recogniser keeps only a weak pointer to its delegate; without an owner the
  // delegate would be gone after set-up and its answers with it.
  std::shared_ptr<RowGestureDelegate> rowDelegate;
  std::shared_ptr<TapGestureRecognizer> tap;
  std::shared_ptr<PanGestureRecognizer> pan;
  std::shared_ptr<LongPressGestureRecognizer> longPress;
  int taps = 0;
  std::vector<GestureRecognizerState> states;
  std::vector<std::pair<GestureRecognizerState, double>> pressStates;
};

// The velocity has about four times as much x as y, so the delegate lets the row's pan begin, and
// the area's pan, which needs it to fail, stays out.
TEST_F(AudioRowTest, MostlyHorizontalDragMovesTheRowAndNotTheArea) {
  TouchInjector fingers(*window);
  // Row centre in the window: (200, 160). Drag 80 right and 20 down.
  fingers.pan({{200, 160}, {280, 180}}, 0.4, 20, false);
  fingers.wait(0.2);  // hold still so that nothing flings
  fingers.up();
  idle();
  // The row follows the finger from the moment the pan began (10 points of slop).
  EXPECT_NEAR(row->frame().origin.x, 100 + 80 - 10 * 80 / std::hypot(80, 20), 4.01);
  EXPECT_GT(row->frame().origin.x, 160);
  EXPECT_EQ(scroll->contentOffset(), (core::Point{0, 0}));
  EXPECT_EQ(scrollLog->drags, 0);
  EXPECT_EQ(scrollLog->scrolls, 0);
  // Three is the least a continuous gesture with movement gives: Began, at least one Changed, and
  // Ended.
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states.front(), GestureRecognizerState::Began);
  EXPECT_EQ(states.back(), GestureRecognizerState::Ended);
  EXPECT_EQ(taps, 0);
  EXPECT_TRUE(pressStates.empty());
}

// The finger goes 15 right and 60 up, so the row's pan is refused and fails, and the area's pan
// may then begin.
TEST_F(AudioRowTest, MostlyVerticalDragScrollsTheAreaAndLeavesTheRow) {
  TouchInjector fingers(*window);
  fingers.pan({{200, 160}, {215, 100}}, 0.4, 20, false);
  fingers.wait(0.2);
  fingers.up();
  idle();
  EXPECT_EQ(row->frame().origin.x, 100);
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(scrollLog->drags, 1);
  // Content follows the finger upwards (from where the pan began) and sideways.
  EXPECT_GT(scroll->contentOffset().y, 40);
  // The finger moves right from offset 0, which can only pull the content towards zero or below,
  // so just an upper bound is checked.
  EXPECT_LT(scroll->contentOffset().x, 0.01);
  EXPECT_EQ(taps, 0);
}

TEST_F(AudioRowTest, StillTouchUpTapsOnceAndMovesNothing) {
  TouchInjector fingers(*window);
  fingers.tap({200, 160});
  idle();
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(row->frame().origin.x, 100);
  EXPECT_EQ(scrollLog->scrolls, 0);
  EXPECT_TRUE(states.empty());
  EXPECT_TRUE(pressStates.empty());
  // The next tap works again: every recogniser was reset.
  fingers.tap({150, 140});
  // The count includes the first tap, so 2 means that this touch added exactly one.
  EXPECT_EQ(taps, 2);
}

// Checks both sides of the limit, nothing at 0.59 s and Began at 0.6 s. The fixture's 0.6 replaces
// the default of 0.5, so a press using the default would already fail the first check.
TEST_F(AudioRowTest, LongPressBeginsAtSixTenthsOnTheVirtualClockAndTapsNothing) {
  TouchInjector fingers(*window);
  double t0 = core::Clock::current().now();
  fingers.down({200, 160});
  fingers.at(t0 + 0.59);
  EXPECT_TRUE(pressStates.empty());
  fingers.at(t0 + 0.6);
  ASSERT_EQ(pressStates.size(), 1u);
  EXPECT_EQ(pressStates[0].first, GestureRecognizerState::Began);
  EXPECT_NEAR(pressStates[0].second - t0, 0.6, 1e-9);
  fingers.wait(0.5);
  fingers.up();
  ASSERT_EQ(pressStates.size(), 2u);
  EXPECT_EQ(pressStates[1].first, GestureRecognizerState::Ended);
  // The tap requires the long press to fail; since the press was recognised, lifting the finger
  // gives no tap.
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(row->frame().origin.x, 100);
}

TEST_F(AudioRowTest, ARequirementOutsideTheTouchDoesNotHoldATapBack) {
  // The reel's thumbnail container lies outside the audio area, yet its tap waits for the
  // area's pan: that pan never sees the touch, so the tap fires at once.
  auto reel = std::make_shared<View>(core::Rect::make(0, 420, 375, 60));
  root->addSubview(reel);
  int reelTaps = 0;
  auto reelTap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
    EXPECT_EQ(g.view(), reel.get());
    ++reelTaps;
  });
  reelTap->requireGestureRecognizerToFail(scroll->panGestureRecognizer());
  reel->addGestureRecognizer(reelTap);
  TouchInjector fingers(*window);
  fingers.tap({100, 450});
  EXPECT_EQ(reelTaps, 1);
  EXPECT_EQ(taps, 0);
}

TEST_F(AudioRowTest, MovingBeyondTheSlopFailsTheLongPressAndTheTap) {
  TouchInjector fingers(*window);
  fingers.down({200, 160});
  fingers.wait(0.1);
  fingers.move({200, 172});  // 12 points: beyond both slops, vertical so no row pan
  fingers.wait(1.0);
  // The wait before this lasts well beyond 0.6 s, so a long press that had survived the move would
  // have begun by now.
  fingers.up();
  EXPECT_TRUE(pressStates.empty());
  EXPECT_EQ(taps, 0);
}

// Tries one point on either side of the default limit: 9 points still taps, 11 does not.
TEST_F(GestureTest, TapSlopIsTenPoints) {
  for (double moved : {9.0, 11.0}) {
    auto v = std::make_shared<View>(core::Rect::make(0, 100, 375, 300));
    root->addSubview(v);
    int taps = 0;
    v->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    TouchInjector fingers(*window);
    fingers.down({100, 200});
    fingers.move({100 + moved, 200});
    fingers.up({100 + moved, 200});
    EXPECT_EQ(taps, moved < 10 ? 1 : 0) << moved;
    // Takes the view away before the next pass adds its own in the same place; the action also
    // refers to this pass's local `taps`, which ends with the pass.
    v->removeFromSuperview();
  }
}

TEST_F(GestureTest, AControlWinsOverItsAncestorsTap) {
  auto panel = std::make_shared<View>(core::Rect::make(0, 100, 375, 200));
  root->addSubview(panel);
  auto button = std::make_shared<Button>();
  button->setFrame(core::Rect::make(20, 20, 100, 44));
  panel->addSubview(button);
  int panelTaps = 0, presses = 0;
  panel->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++panelTaps; }));
  button->addTarget(this, "pressed", ControlEventTouchUpInside, [&](Control&, const Event*) { ++presses; });
  TouchInjector fingers(*window);
  // The button covers x 20 to 120 and y 120 to 164 in the window, so this tap hits it, while the
  // later one at (300, 250) lies in the panel alone.
  fingers.tap({50, 140});
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(panelTaps, 0);
  fingers.tap({300, 250});
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(panelTaps, 1);
}

TEST_F(GestureTest, RecognisingCancelsTheTouchesInTheView) {
  auto area = std::make_shared<View>(core::Rect::make(0, 100, 375, 300));
  root->addSubview(area);
  auto leaf = std::make_shared<TouchLog>(core::Rect::make(50, 50, 100, 100));
  area->addSubview(leaf);
  auto pan = std::make_shared<PanGestureRecognizer>();
  area->addGestureRecognizer(pan);  // an ancestor's recogniser sees the leaf's touches
  TouchInjector fingers(*window);
  fingers.pan({{100, 200}, {100, 260}});
  // The first steps stay under the pan's 10 points and reach the leaf as moves; once the pan
  // begins, the leaf gets a cancel in place of the touch-up.
  EXPECT_EQ(leaf->log, (std::vector<std::string>{"began", "moved", "cancelled"}));

  leaf->log.clear();
  pan->cancelsTouchesInView = false;
  fingers.pan({{100, 200}, {100, 260}});
  // The drag lifts at y 260, below the leaf's bottom edge at 250, and the leaf still gets the end:
  // a touch stays with the view it came down on.
  EXPECT_EQ(leaf->log, (std::vector<std::string>{"began", "moved", "ended"}));
}

// The plain view handles nothing, so the touch passes up from it to the controller, whose log
// shows both phases.
TEST_F(GestureTest, UnclaimedTouchesClimbTheResponderChainToTheController) {
  auto plain = std::make_shared<View>(core::Rect::make(10, 100, 100, 100));
  root->addSubview(plain);
  TouchInjector fingers(*window);
  fingers.tap({50, 150});
  EXPECT_EQ(controller->log, (std::vector<std::string>{"controller began", "controller ended"}));
}

TEST_F(GestureTest, HitTestingSkipsWhatCannotBeTouched) {
  auto back = std::make_shared<TouchLog>(core::Rect::make(0, 100, 200, 200));
  auto front = std::make_shared<TouchLog>(core::Rect::make(0, 100, 200, 200));
  root->addSubview(back);
  // Added last, so it lies over `back` with the same frame; whatever rules out the front view lets
  // the touch fall through to the back one.
  root->addSubview(front);
  struct Case {
    const char* what;
    std::function<void()> apply;
    bool frontGets;
  };
  std::vector<Case> cases = {
      {"front-most wins", [] {}, true},
      {"hidden", [&] { front->setHidden(true); }, false},
      {"alpha below 0.01", [&] { front->setAlpha(0.009); }, false},
      {"alpha at 0.01", [&] { front->setAlpha(0.01); }, true},
      {"interaction off", [&] { front->setUserInteractionEnabled(false); }, false},
  };
  TouchInjector fingers(*window);
  for (auto& c : cases) {
    // Each case changes one property, so all three are restored first; otherwise the hidden case
    // would also decide the ones after it.
    front->setHidden(false);
    front->setAlpha(1);
    front->setUserInteractionEnabled(true);
    front->log.clear();
    back->log.clear();
    c.apply();
    fingers.tap({100, 200});
    // A tap leaves two entries, began and ended, in the view that gets it and none in the other.
    EXPECT_EQ(front->log.size(), c.frontGets ? 2u : 0u) << c.what;
    EXPECT_EQ(back->log.size(), c.frontGets ? 0u : 2u) << c.what;
  }
  front->setUserInteractionEnabled(true);
  // Outside every bounds nothing but the root gets it; while the application ignores
  // interaction, nobody does.
  front->log.clear();
  Application::shared().beginIgnoringInteractionEvents();
  // The calls nest: after two begins, one end still leaves touches ignored, and only the second
  // end lets the next tap through.
  Application::shared().beginIgnoringInteractionEvents();
  fingers.tap({100, 200});
  Application::shared().endIgnoringInteractionEvents();
  fingers.tap({100, 200});
  EXPECT_TRUE(front->log.empty());
  Application::shared().endIgnoringInteractionEvents();
  fingers.tap({100, 200});
  EXPECT_EQ(front->log.size(), 2u);
}

TEST_F(GestureTest, RequireToFailChainsAndTheShouldBeginGate) {
  // Double tap wins over single tap: the single one waits for the double one to fail.
  auto v = std::make_shared<View>(core::Rect::make(0, 100, 375, 300));
  root->addSubview(v);
  std::vector<std::string> log;
  auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { log.push_back("single"); });
  auto twice = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { log.push_back("double"); });
  twice->numberOfTapsRequired = 2;
  single->requireGestureRecognizerToFail(twice);
  v->addGestureRecognizer(single);
  v->addGestureRecognizer(twice);
  TouchInjector fingers(*window);
  fingers.tap({100, 200});
  EXPECT_TRUE(log.empty());  // waits for the second tap
  // Longer than the 0.35 s allowed between taps, so the double tap gives up and the single tap
  // held back until then fires.
  advance(0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"single"}));
  log.clear();
  fingers.tap({100, 200});
  advance(0.1);
  fingers.tap({102, 201});
  idle();
  EXPECT_EQ(log, (std::vector<std::string>{"double"}));

  // A delegate refusing to begin fails the recogniser; the one waiting for it recognises.
  struct No : GestureRecognizerDelegate {
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return false; }
  };
  // The local keeps the delegate alive, since the recogniser holds it weakly; an expired one could
  // not refuse.
  auto no = std::make_shared<No>();
  twice->delegate = no;
  log.clear();
  fingers.tap({100, 200});
  advance(0.1);
  fingers.tap({100, 200});
  advance(0.5);
  // Two taps were made within the interval, so the double tap asks to begin and is refused. The
  // waiting single tap then reports once, not twice.
  EXPECT_EQ(log, (std::vector<std::string>{"single"}));
}

TEST_F(GestureTest, PanTranslationAndVelocityFollowTheClock) {
  auto v = std::make_shared<View>(core::Rect::make(0, 100, 375, 300));
  root->addSubview(v);
  core::Point lastTranslation, lastVelocity;
  auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
    auto& p = static_cast<PanGestureRecognizer&>(g);
    lastTranslation = p.translationInView(v.get());
    lastVelocity = p.velocityInView(v.get());
  });
  v->addGestureRecognizer(pan);
  TouchInjector fingers(*window);
  fingers.down({100, 200});
  fingers.wait(0.01);
  fingers.move({105, 200});  // below the threshold: nothing yet
  EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);
  fingers.wait(0.01);
  fingers.move({110, 200});  // 10 points: begins here, translation zero
  EXPECT_EQ(pan->state(), GestureRecognizerState::Began);
  EXPECT_EQ(lastTranslation, (core::Point{0, 0}));
  for (int i = 1; i <= 5; ++i) {
    fingers.wait(0.01);
    fingers.move({110.0 + 5 * i, 200});
  }
  // The finger is at x 135 and the pan began at 110, so the translation is 25; the 10 points of
  // slop are not counted.
  EXPECT_EQ(lastTranslation, (core::Point{25, 0}));
  EXPECT_NEAR(lastVelocity.x, 500, 1e-6);  // 5 points per 10 ms
  EXPECT_NEAR(lastVelocity.y, 0, 1e-9);
  pan->setTranslation({100, 0}, v.get());
  fingers.wait(0.01);
  fingers.move({140, 200});
  // The set value becomes the new starting point: 100 plus the 5 points from 135 to 140.
  EXPECT_EQ(lastTranslation, (core::Point{105, 0}));
  fingers.up({140, 200});
  EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);  // reset after the gesture
}

TEST_F(GestureTest, SwipeAndPinch) {
  auto v = std::make_shared<View>(core::Rect::make(0, 100, 375, 400));
  root->addSubview(v);
  int lefts = 0;
  auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++lefts; });
  swipe->direction = SwipeDirectionLeft;
  v->addGestureRecognizer(swipe);
  TouchInjector fingers(*window);
  // The stroke runs 100 points left and 10 down, well within 45 degrees, and passes the required
  // 50 points after about 0.1 s.
  fingers.pan({{300, 300}, {200, 310}}, 0.2);
  EXPECT_EQ(lefts, 1);
  fingers.pan({{200, 300}, {300, 300}}, 0.2);  // wrong way
  // At this pace only 25 points are covered in the 0.5 s allowed, half the required distance.
  fingers.pan({{300, 300}, {200, 300}}, 2.0);  // too slow
  EXPECT_EQ(lefts, 1);
  // Detached so that the pinch is tested without a second recogniser on the view.
  v->removeGestureRecognizer(swipe.get());

  std::vector<double> scales;
  auto pinch = std::make_shared<PinchGestureRecognizer>(
      [&](GestureRecognizer& g) { scales.push_back(static_cast<PinchGestureRecognizer&>(g).scale); });
  v->addGestureRecognizer(pinch);
  fingers.pinch({187, 300}, 100, 200);
  ASSERT_FALSE(scales.empty());
  // Scale is the current distance over the one at touch-down, not a step since the last call, so
  // the last value is 200 / 100.
  EXPECT_NEAR(scales.back(), 2.0, 1e-9);
}

}  // namespace
}  // namespace ui
