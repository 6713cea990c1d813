// Storyboard cache and retargeting, the information dictionary, and the screen base.
#include <fstream>

#include "app/services/app_info.h"
#include "app/services/app_storyboard.h"
#include "app/services/services_test_fixture.h"
#include "app/services/snvl_theme_manager.h"
#include "app/services/theme_supported_view_controller.h"
#include "platform/ui/navigation_controller.h"

namespace {

using namespace sonvelle;

// Builds a small bundle on disk and registers two storyboards in code, so lookups run without the
// app's real resources.
class ScreenBase : public sonvelle::testing::ServicesTest {
protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // The bundle path is process-wide, so the old one is remembered for TearDown.
    previousBundle = core::Paths::bundle();
    std::filesystem::create_directories(bundle.path() / "sonvelle");
    // Each entry serves a case: text, a number, and an empty array that is neither.
    // UIMainStoryboardFile names the storyboard used when none is given.
    std::ofstream(bundle.path() / "sonvelle/Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>UIMainStoryboardFile</key><string>Main</string>
<key>CFBundleDisplayName</key><string>Sonvelle</string>
<key>CFBundleVersion</key><integer>42</integer>
<key>CFBundleName</key><array/>
</dict></plist>)";
    core::Paths::setBundle(bundle.str());
    // Clears storyboards cached by earlier tests, so the load counts below start from empty
    // caches.
    AppStoryboard::resetForTesting();
    for (const char* id : {"First", "Second"})
      ui::Storyboard::registerViewController("Main", id, [id](ui::Storyboard&) {
        auto vc = std::make_shared<ui::ViewController>();
        // The title carries the identifier, which lets a test tell which controller it was given.
        vc->setTitle(id);
        return vc;
      });
    // Has no "Second", so a lookup of that identifier shows which storyboard is current.
    ui::Storyboard::registerViewController("Other", "Third",
                                           [](ui::Storyboard&) { return std::make_shared<ui::ViewController>(); });
  }
  void TearDown() override {
    ui::Storyboard::unregisterStoryboard("Main");
    ui::Storyboard::unregisterStoryboard("Other");
    AppStoryboard::resetForTesting();
    // Restored before the base class tears down, so the rest of the clean-up runs with the usual
    // bundle path.
    core::Paths::setBundle(previousBundle);
    ServicesTest::TearDown();
  }
  testsupport::TempDir bundle{"sonvelle-bundle"};
  std::string previousBundle;
};

// Keys are addressed by index: 2 is the display name and 5 the version. Text is not parsed as a
// number, so index 2 has no number value, and unusable entries or indexes give no value instead of
// failing.
TEST_F(ScreenBase, InformationDictionaryByIndex) {
  EXPECT_EQ(AppInfo::defaultStoryboardName(), "Main");
  EXPECT_EQ(AppInfo::stringValueForKey(2), "Sonvelle");
  EXPECT_EQ(AppInfo::stringValueForKey(5), "42");  // a number as its decimal text
  EXPECT_EQ(AppInfo::numberValueForKey(5), 42.0);
  EXPECT_EQ(AppInfo::numberValueForKey(2), std::nullopt);
  EXPECT_EQ(AppInfo::stringValueForKey(1), std::nullopt);  // neither text nor number
  EXPECT_EQ(AppInfo::stringValueForKey(3), std::nullopt);  // not in the dictionary
  EXPECT_EQ(AppInfo::keyMapper(6), "");
  EXPECT_EQ(AppInfo::stringValueForKey(6), std::nullopt);
  EXPECT_EQ(AppInfo::stringValueForKey(-1), std::nullopt);
}

TEST_F(ScreenBase, SharedInstanceIsRetargetedAndEachCacheLoadsOnce) {
  // The counter runs on for the whole process, so the checks compare against this starting point.
  int loadsBefore = ui::Storyboard::loadCount("Main");
  auto main = AppStoryboard::storyboard();  // nil: the main storyboard
  ASSERT_TRUE(main->internalStoryboard);
  EXPECT_EQ(main->internalStoryboard->name(), "Main");
  EXPECT_EQ(main->viewControllerByStoryboardID("Second")->title(), "Second");
  // "First" was registered before "Second" and is the one the storyboard opens with.
  EXPECT_EQ(main->initialViewController()->title(), "First");

  auto other = AppStoryboard::storyboard("Other");
  // Retargeting changes the object that earlier callers hold, so main now looks things up in
  // "Other" as well.
  EXPECT_EQ(other, main);  // one shared object, now pointing at "Other"
  EXPECT_EQ(main->internalStoryboard->name(), "Other");
  EXPECT_EQ(main->viewControllerByStoryboardID("Second"), nullptr);

  AppStoryboard::storyboard("Main");
  EXPECT_EQ(ui::Storyboard::loadCount("Main"), loadsBefore + 1);  // from the cache the second time

  // newStoryboard gives a separate object and uses a cache apart from the shared one. Its first
  // call loads "Main" again and its second does not, which makes two loads in all.
  auto fresh = AppStoryboard::newStoryboard("Main");
  EXPECT_NE(fresh, main);
  AppStoryboard::newStoryboard("Main");
  EXPECT_EQ(ui::Storyboard::loadCount("Main"), loadsBefore + 2);  // the second cache loads its own

  // An unknown name still returns an object, but with no storyboard inside, and lookups on it
  // answer null.
  EXPECT_EQ(AppStoryboard::storyboard("Missing")->internalStoryboard, nullptr);
  EXPECT_EQ(AppStoryboard::storyboard("Missing")->viewControllerByStoryboardID("First"), nullptr);
}

TEST_F(ScreenBase, VisibleControllerFollowsPresentations) {
  auto root = std::make_shared<ui::ViewController>();
  makeWindow(root);
  EXPECT_EQ(AppStoryboard::visibleViewController(nullptr), root.get());

  auto last = std::make_shared<ui::ViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  // Two controllers on the stack show that the search goes through the presented navigation
  // controller to its top, not to its root.
  navigation->pushViewController(last, false);
  root->presentViewController(navigation, false);
  idle();
  EXPECT_EQ(AppStoryboard::visibleViewController(nullptr), last.get());

  // showViewController from a plain root presents over the current context.
  auto shown = std::make_shared<ui::ViewController>();
  // Clears the earlier presentation, so that root is the visible controller again when the next
  // one is shown.
  root->dismissViewController(false);
  idle();
  AppStoryboard::showViewController(shown);
  idle();
  EXPECT_EQ(root->presentedViewController(), shown);
  EXPECT_EQ(shown->modalPresentationStyle, ui::ModalPresentationStyle::CurrentContext);
}

TEST_F(ScreenBase, NavigationRootPushesAndReplacesTheLast) {
  auto first = std::make_shared<ui::ViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(first);
  makeWindow(navigation);
  auto second = std::make_shared<ui::ViewController>();
  AppStoryboard::showViewController(second);
  // The push is given time to finish before the visible controller is read.
  advance(1);
  EXPECT_EQ(AppStoryboard::visibleViewController(), second.get());
  auto replacement = std::make_shared<ui::ViewController>();
  AppStoryboard::pushToLast(replacement);
  advance(1);
  // The top was exchanged, not added to: the stack goes from first, second to first, replacement.
  ASSERT_EQ(navigation->viewControllers().size(), 2u);
  EXPECT_EQ(navigation->viewControllers()[0], first);
  EXPECT_EQ(navigation->viewControllers()[1], replacement);
}

// Counts theme updates and still runs the real one, so the screen behaves as it would in the app.
class CountingScreen : public ThemeSupportedViewController {
public:
  void updateCurrentTheme() override {
    ++updates;
    ThemeSupportedViewController::updateCurrentTheme();
  }
  int updates = 0;
};

TEST_F(ScreenBase, StatusBarShowsOnlyOnNotchPhonesAndFollowsTheTheme) {
  struct Case {
    ui::DeviceProfile profile;
    bool hidden;
  } cases[] = {
      {ui::DeviceProfile::phone(), true}, {ui::DeviceProfile::notchPhone(), false}, {ui::DeviceProfile::pad(), true}};
  for (const auto& c : cases) {
    // The profile is set before the screen is made, so that loading already sees the right device.
    ui::Device::current().setProfile(c.profile);
    auto screen = std::make_shared<CountingScreen>();
    makeWindow(screen);
    EXPECT_EQ(screen->prefersStatusBarHidden(), c.hidden) << c.profile.name;
  }

  // A new screen starts the count at 0; the ones made in the loop have had their own updates.
  auto screen = std::make_shared<CountingScreen>();
  makeWindow(screen);
  EXPECT_EQ(screen->updates, 1);  // once at load
  core::NotificationCenter::defaultCenter().post(kThemeChangeNotification);
  EXPECT_EQ(screen->updates, 2);
  ui::setCurrentUserInterfaceStyle(ui::UserInterfaceStyle::Dark);
  EXPECT_EQ(screen->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);
  auto profile = ui::DeviceProfile::phone();
  // The dark style is still set, yet on system version 12.4 the status bar falls back to the
  // default style.
  profile.systemVersion = "12.4";
  ui::Device::current().setProfile(profile);
  EXPECT_EQ(screen->preferredStatusBarStyle(), ui::StatusBarStyle::Default);

  size_t observers = core::NotificationCenter::defaultCenter().observerCount();
  // The window holds the screen as its root, so both references must go before it is destroyed.
  // Exactly one observer should disappear with it.
  window.reset();
  screen.reset();
  EXPECT_EQ(core::NotificationCenter::defaultCenter().observerCount(), observers - 1);
}

}  // namespace
