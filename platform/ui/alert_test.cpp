// Alerts: handler timing, legacy button indexes and delegate order, action sheets,
// custom subviews.
#include "platform/ui/test_support.h"

namespace {

using namespace ui;
using ui::testing::RecordingController;
using Log = std::vector<std::string>;

// Runs each test on a screen inside a navigation controller. The screen writes its appearance
// callbacks to the shared log, so an empty log proves that an alert left it undisturbed.
class Alerts : public ui::testing::UITest {
protected:
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<RecordingController> screen;
  void SetUp() override {
    UITest::SetUp();
    screen = std::make_shared<RecordingController>("S", log);
    makeWindow(std::make_shared<NavigationController>(screen));
    // Making the window brings the screen up and may log callbacks; they are dropped so that only
    // those caused by the test remain.
    log->clear();
  }
  // Taps the action's button through the window, like a finger.
  void tapButton(const std::shared_ptr<Button>& b) {
    ASSERT_TRUE(b);
    // The button's frame is valid only after layout, so layout must be finished before the tap
    // point is computed.
    window->layoutIfNeeded();
    core::Rect r = b->convertRectToView(b->bounds(), nullptr);
    window->tap({r.midX(), r.midY()});
  }
};

TEST_F(Alerts, HandlerRunsAfterTheAlertHasClosed) {
  auto alert = AlertController::alertControllerWithTitle("Title", "Message", AlertControllerStyle::Alert);
  std::vector<std::string> order;
  alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel, [&](AlertAction& a) {
    // Asks for the presenter at the moment the handler runs, which shows whether the alert was
    // still up at that time.
    order.push_back("handler " + a.title + (alert->presentingViewController() ? " (still up)" : " (closed)"));
  }));
  alert->addAction(AlertAction::make("OK", AlertActionStyle::Default));
  screen->presentViewController(alert, true);
  advance(0.2);
  EXPECT_EQ(ViewController::topMost(window->rootViewController().get()), alert.get());
  // The screen under an alert stays and gets no callbacks.
  EXPECT_TRUE(log->empty());
  EXPECT_EQ(alert->view()->frame().size.width, 270);

  tapButton(alert->buttonForAction(0));
  // The tap has only started the closing animation; the handler waits for its end.
  EXPECT_TRUE(order.empty());
  tapButton(alert->buttonForAction(1));  // a second tap while closing is ignored
  advance(0.2);
  EXPECT_EQ(order, Log{"handler Cancel (closed)"});
  EXPECT_TRUE(log->empty());
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(Alerts, CustomSubviewsAndPreferredSize) {
  // A progress alert: an empty title, a ring and two labels in a 270 x 220 box, one "Cancel".
  auto alert = AlertController::alertControllerWithTitle("", "", AlertControllerStyle::Alert);
  alert->preferredContentSize = {270, 220};
  auto ring = std::make_shared<View>(core::Rect::make(94, 18, 82, 82));
  // Asking for the view loads the box before there are any actions, so the Cancel button added
  // below goes through the rebuild of an already loaded box.
  alert->view()->addSubview(ring);
  bool cancelled = false;
  alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel, [&](AlertAction&) { cancelled = true; }));
  screen->presentViewController(alert, false);
  // One button row needs only 44 points, so the preferred height of 220 decides.
  EXPECT_EQ(alert->view()->frame().size, (core::Size{270, 220}));
  window->layoutIfNeeded();
  auto button = alert->buttonForAction(0);
  EXPECT_NEAR(button->frame().maxY(), 220, 1);  // the button sits at the bottom, under the ring
  EXPECT_EQ(ring->superview(), alert->view().get());
  tapButton(button);
  advance(0.2);
  EXPECT_TRUE(cancelled);
}

class Recorder : public AlertViewDelegate {
public:
  void clickedButtonAtIndex(AlertView& a, long i) override { note("clicked", a, i); }
  void willDismissWithButtonIndex(AlertView& a, long i) override { note("willDismiss", a, i); }
  void didDismissWithButtonIndex(AlertView& a, long i) override { note("didDismiss", a, i); }
  // Writes entries such as "clicked 1234:1 up": event, tag, button index, and "up" while the
  // controller still has a presenter. By the time of didDismiss the alert has let go of its
  // controller, so the suffix is missing there.
  void note(const char* what, AlertView& a, long i) {
    log.push_back(std::string(what) + " " + std::to_string(a.tag) + ":" + std::to_string(i) +
                  (a.controller() && a.controller()->presentingViewController() ? " up" : ""));
  }
  Log log;
};

TEST_F(Alerts, LegacyAlertNumbersButtonsFromTheCancelButton) {
  auto delegate = std::make_shared<Recorder>();
  // The fixture's tag and index make the order visible: Cancel takes 0, "Settings" 1, and "More",
  // added later but still before show, takes 2.
  auto alert = AlertView::make("Permission Denied!", "No access.", delegate, std::string("Cancel"), {"Settings"});
  alert->tag = 1234;
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
  EXPECT_EQ(alert->numberOfButtons(), 2);
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "Settings");
  EXPECT_EQ(alert->addButtonWithTitle("More"), 2);
  // An index outside the list gives an empty title instead of failing.
  EXPECT_EQ(alert->buttonTitleAtIndex(9), "");

  alert->show();
  advance(0.2);
  ASSERT_TRUE(alert->isVisible());
  EXPECT_EQ(AlertView::visibleAlerts().size(), 1u);
  // The tap goes through the controller's real button, so it exercises the whole chain from
  // tapAction over tapOverride to the delegate.
  tapButton(alert->controller()->buttonForAction(1));
  // Clicked and will-dismiss come at once while the alert is still up; did-dismiss after.
  EXPECT_EQ(delegate->log, (Log{"clicked 1234:1 up", "willDismiss 1234:1 up"}));
  advance(0.2);
  EXPECT_EQ(delegate->log.back(), "didDismiss 1234:1");
  EXPECT_FALSE(alert->isVisible());
  EXPECT_TRUE(AlertView::visibleAlerts().empty());

  // Without a cancel title, the other buttons start at 0; dismissing in code skips "clicked".
  auto plain = AlertView::make("T", "M", delegate, std::nullopt, {"A", "B"});
  EXPECT_EQ(plain->cancelButtonIndex(), -1);
  EXPECT_EQ(plain->firstOtherButtonIndex(), 0);
  plain->tag = 7;
  delegate->log.clear();
  plain->show();
  // Without animation the dismissal completes inside the call, so both messages are expected
  // without advancing the clock. "clicked" is absent because only a tap goes through that step.
  plain->dismissWithClickedButtonIndex(1, false);
  EXPECT_EQ(delegate->log, (Log{"willDismiss 7:1 up", "didDismiss 7:1"}));
}

TEST_F(Alerts, LegacyAlertWithoutAWindowShowsNothing) {
  window.reset();
  // Dropping the window is paired with resetting the application, so that show finds no key window
  // and returns after logging.
  Application::shared().resetForTesting();
  auto alert = AlertView::make("T", "M", {}, std::string("OK"));
  alert->show();
  EXPECT_FALSE(alert->isVisible());
}

TEST_F(Alerts, ActionSheetSitsAtTheBottom) {
  auto sheet = AlertController::alertControllerWithTitle("", "", AlertControllerStyle::ActionSheet);
  sheet->addAction(AlertAction::make("720p", AlertActionStyle::Default));
  sheet->addAction(AlertAction::make("1080p", AlertActionStyle::Default));
  sheet->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel));
  screen->presentViewController(sheet, true);
  advance(0.3);
  core::Rect f = sheet->view()->frame();
  // The sheet leaves 8 points free on either side of a screen 375 wide.
  EXPECT_EQ(f.size.width, 375 - 16);
  EXPECT_NEAR(f.maxY(), 667 - 8, 1e-9);
  // Three stacked rows of 57 and no header, as title and message are empty: 171 in all.
  EXPECT_EQ(f.size.height, 3 * 57);
}

}  // namespace
