// The progress alert: its layout, the ring by pixel at 0, 42.9 and 100 per cent, and Cancel.
#include "app/services/progress_alert.h"
#include "app/services/services_test_fixture.h"

namespace {

using namespace sonvelle;
using R = core::Rect;
using ui::testing::near;

class CountingDelegate : public ProgressAlertDelegate {
public:
  void cancelAction() override { ++cancels; }
  int cancels = 0;
};

class ProgressAlerts : public sonvelle::testing::ServicesTest {
protected:
  // The ring's pixel at an angle (0 = 12 o'clock, clockwise), on the ring's radius.
  static ui::Color ringPixel(const std::shared_ptr<ui::Image>& shot, double degrees) {
    // Sine drives x and minus cosine drives y because y grows downwards: 0 degrees gives (41, 0)
    // and 90 degrees gives (82, 41), which the clamp below brings back to column 81, the last of
    // the 82.
    double radians = degrees * M_PI / 180;
    int x = int(std::lround(41 + 41 * std::sin(radians)));
    int y = int(std::lround(41 - 41 * std::cos(radians)));
    return shot->pixel(std::clamp(x, 0, 81), std::clamp(y, 0, 81));
  }
};

TEST_F(ProgressAlerts, ShownOnTheTopMostControllerWithItsLayout) {
  ProgressAlert alert;
  alert.show();  // no key window: nothing happens
  EXPECT_FALSE(alert.alertCtrl->presentingViewController());

  auto root = std::make_shared<ui::ViewController>();
  auto nav = std::make_shared<ui::NavigationController>(root);
  makeWindow(nav);
  auto modal = std::make_shared<ui::ViewController>();
  // The modal sits above the navigation controller's root, so presenting from the window's root
  // controller would fail the check on the presenter.
  root->presentViewController(modal, false);
  alert.show();
  idle();
  EXPECT_EQ(alert.alertCtrl->presentingViewController(), modal.get());
  window->layoutIfNeeded();
  EXPECT_EQ(alert.alertCtrl->view()->bounds().size, (core::Size{270, 220}));
  EXPECT_EQ(alert.progressView->frame(), R::make(94, 18, 82, 82));

  std::vector<std::string> texts;
  for (const auto& v : alert.alertCtrl->view()->subviews()) {
    // The alert's view also holds the ring and other subviews, so only labels with text are
    // collected.
    if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && !label->text().empty()) {
      texts.push_back(label->text());
    }
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Getting ready for AI Effects..."), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Works best with moving subject"), texts.end());

  alert.dismiss();
  idle();
  // The dismissal is animated; the clock has to move on before the modal is free of it.
  advance(1);
  EXPECT_FALSE(modal->presentedViewController());
}

TEST_F(ProgressAlerts, RingAndPercentage) {
  auto ringView = std::make_shared<CircularProgressView>(R::make(0, 0, 82, 82));
  auto& ring = *ringView;
  const auto orange = CircularProgressView::orange(), grey = CircularProgressView::grey();
  struct Case {
    float percent;
    const char* text;
    ui::Color at30, at140, at200, at330;
  } cases[] = {
      {42.9f, "42%", orange, orange, grey, grey},
      {0.0f, "0%", grey, grey, grey, grey},
      {100.0f, "100%", orange, orange, orange, orange},
  };
  for (const auto& c : cases) {
    ring.setProgress(c.percent);
    EXPECT_EQ(ring.lblProgress->text(), c.text);
    auto shot = ring.snapshotImage(false, 1);
    EXPECT_TRUE(near(ringPixel(shot, 30), c.at30, 0.15)) << c.text;
    EXPECT_TRUE(near(ringPixel(shot, 140), c.at140, 0.15)) << c.text;
    EXPECT_TRUE(near(ringPixel(shot, 200), c.at200, 0.15)) << c.text;
    EXPECT_TRUE(near(ringPixel(shot, 330), c.at330, 0.15)) << c.text;
  }
  // Values that cannot be turned into an integer percentage directly must not break the ring. The
  // text is checked once, after 1e30, which is held at 100%.
  ring.setProgress(std::numeric_limits<float>::quiet_NaN());
  ring.setProgress(std::numeric_limits<float>::infinity());
  ring.setProgress(1e30f);
  EXPECT_EQ(ring.lblProgress->text(), "100%");
}

TEST_F(ProgressAlerts, CancelTellsTheDelegateOnceAndCloses) {
  auto root = std::make_shared<ui::ViewController>();
  makeWindow(root);
  auto delegate = std::make_shared<CountingDelegate>();
  ProgressAlert alert;
  alert.show();
  // Set after show() on purpose: the Cancel action already exists and must still find this
  // delegate. The local shared pointer keeps it alive, as the alert holds it weakly.
  alert.setDelegate(delegate);
  alert.setProgressWithValue(0);
  idle();
  advance(1);
  ASSERT_EQ(root->presentedViewController(), alert.alertCtrl);
  auto cancel = alert.alertCtrl->buttonForAction(0);
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->currentTitle(), "Cancel");
  window->layoutIfNeeded();
  // A null target converts to window coordinates, which window->tap() takes.
  core::Rect frame = cancel->convertRectToView(cancel->bounds(), nullptr);
  window->tap({frame.midX(), frame.midY()});
  // The second tap lands at the same point while the alert is closing and must not reach the
  // delegate again.
  window->tap({frame.midX(), frame.midY()});
  idle();
  advance(1);
  EXPECT_EQ(delegate->cancels, 1);
  EXPECT_FALSE(root->presentedViewController());
}

}  // namespace
