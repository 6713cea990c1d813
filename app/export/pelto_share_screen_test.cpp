#include "app/export/pelto_share_screen.h"

#include <gtest/gtest.h>

#include "app/services/analytics_client.h"
#include "app/services/event_tracker.h"
#include "platform/core/user_defaults.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/test_support.h"

namespace sonvelle {
namespace {

// Writes the screen's calls into one ordered list. The back entry also records the stack depth at
// that moment, which shows whether the screen was popped before or after the editor was told.
class EditorSide : public PSShareViewControllerDelegate {
public:
  void actionBackPressed() override { calls.push_back(std::string("back, screens ") + std::to_string(screensNow())); }
  void actionHomePressed() override { calls.push_back("home"); }
  std::function<size_t()> screensNow;
  std::vector<std::string> calls;
};

class ShareScreen : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    previousClient = EventTracker::client();
    EventTracker::setClient(analytics);
    PeltoShareScreen::registerScene();
    auto sb = ui::Storyboard::storyboardWithName(PeltoShareViewController::kStoryboard);
    // The cast gives null if the scene produced another class, and the assertion below then ends
    // the setup before the screen is used.
    screen = std::dynamic_pointer_cast<PeltoShareScreen>(
        sb->instantiateViewControllerWithIdentifier(PeltoShareViewController::kStoryboard));
    ASSERT_TRUE(screen);
    nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    makeWindow(nav);
    editor->screensNow = [this] { return nav->viewControllers().size(); };
    screen->setPSSDelegate(editor);
    screen->setUrlSavedVideoExportSession("file:///tmp/SNVLMovie.mov");
    nav->pushViewController(screen, false);
    idle();
    // A known starting count: the two home taps in the first test take it from 4 to 6.
    core::UserDefaults::standard().setInteger("USER_VIEWS_HOME_SCREEN", 4);
  }
  void TearDown() override {
    EventTracker::setClient(previousClient);
    // The hook is static, so a test that answers true would otherwise change the tests after it.
    PeltoShareScreen::isNewUser() = [] { return false; };
    UITest::TearDown();
  }
  int count(const std::string& event) {
    return int(
        std::count_if(analytics->events.begin(), analytics->events.end(), [&](auto& e) { return e.name == event; }));
  }
  std::shared_ptr<AnalyticsClient> previousClient;
  std::shared_ptr<RecordingAnalyticsClient> analytics = std::make_shared<RecordingAnalyticsClient>();
  std::shared_ptr<EditorSide> editor = std::make_shared<EditorSide>();
  std::shared_ptr<PeltoShareScreen> screen;
  std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(ShareScreen, FinishCountsEachTapAndNeverPopsBackTellsTheEditorFirst) {
  screen->homePressed(nullptr);
  PeltoShareScreen::isNewUser() = [] { return true; };
  screen->homePressed(nullptr);
  // Both taps raise the counter, but the new-user event is counted once, because the hook answers
  // true just for the second tap.
  EXPECT_EQ(core::UserDefaults::standard().integerForKey("USER_VIEWS_HOME_SCREEN"), 6);
  EXPECT_EQ(count("NEW_USER_TAPPED_HOME_BUTTON"), 1);
  EXPECT_EQ(nav->viewControllers().size(), 2u);  // finish leaves the leaving to the editor
  screen->savePressed(nullptr);
  screen->backPressed(nullptr);
  advance(1);
  // The save tap adds no entry, and the back entry still sees 2 screens; the pop to 1 shows up
  // after the clock has advanced.
  EXPECT_EQ(editor->calls, (std::vector<std::string>{"home", "home", "back, screens 2"}));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ShareScreen, OtherAppsGoThroughTheActivitySheet) {
  auto opener = std::make_shared<sys::RecordingURLOpener>();
  PeltoShareScreen::activityOpener() = opener;
  screen->otherSharePressed(nullptr);
  advance(1);
  auto shown = screen->presentedViewController();  // a pushed screen presents through its navigation
  auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(shown ? shown : nav->presentedViewController());
  ASSERT_TRUE(sheet);
  sheet->tapAction(0);
  advance(1);
  EXPECT_EQ(opener->opened, std::vector<std::string>{"file:///tmp/SNVLMovie.mov"});
  PeltoShareScreen::activityOpener() = std::make_shared<sys::XdgURLOpener>();
}

}  // namespace
}  // namespace sonvelle
