// Notch test, model names, idle switch and the appearance choice.
#include <set>

#include "app/services/device_detector.h"
#include "app/services/device_model_table.h"
#include "app/services/mrw_app_idle_handler.h"
#include "app/services/services_test_fixture.h"
#include "app/services/snvl_theme_manager.h"
#include "platform/core/user_defaults.h"

namespace {

using namespace sonvelle;
using Device = sonvelle::testing::ServicesTest;

TEST_F(Device, NotchMeansAPhoneWithATopInsetAbove20) {
  // Asked before any window is made, which must give a plain no.
  EXPECT_FALSE(DeviceDetector::isNotchIPhone());  // no window
  struct Case {
    ui::DeviceProfile profile;
    bool notch;
  } cases[] = {
      {ui::DeviceProfile::phone(), false},      // 20
      {ui::DeviceProfile::notchPhone(), true},  // 44
      {ui::DeviceProfile::pad(), false},        // 24, but a tablet
  };
  for (const auto& c : cases) {
    // The profile comes first in each round, and a new window is then made for it.
    ui::Device::current().setProfile(c.profile);
    makeWindow(std::make_shared<ui::ViewController>());
    EXPECT_EQ(DeviceDetector::isNotchIPhone(), c.notch) << c.profile.name;
  }
}

TEST_F(Device, ModelNamesByIdentifier) {
  struct Case {
    const char* identifier;
    const char* name;
  } cases[] = {
      {"iPhone12,1", "iPhone 11"},
      {"iPad14,3-A", "iPad Pro 11 inch 4th Gen"},
      {"x86_64", "Simulator"},
      {"i386", "Simulator"},
      {"iPad2,2", "iPad 2"},
      {"iPad2,4", "iPad 2"},
      {"iPhone11,6", "iPhone XS MAX"},
      {"iPhone12,5", "iPhone 11 Pro MAX"},
      {"iPhone14,4", "iPhone 13 mini"},
      {"AppleTV3,2", "Apple TV 3 (2013)"},
      {"Pixel9,1", "Pixel9,1"},
      {"", ""},
  };
  // The unlisted "Pixel9,1" and the empty text come back as they went in. "iPad2,2" and "iPad2,4"
  // share one name, so a name does not lead back to a single identifier.
  for (const auto& c : cases) EXPECT_EQ(DeviceDetector::modelNameForIdentifier(c.identifier), c.name);

  std::set<std::string_view> identifiers;
  // A set drops repeats, so 143 entries prove that no identifier is listed twice. The lookup takes
  // the first match, and a repeated row further down would never be reached.
  for (const auto& model : deviceModelTable()) identifiers.insert(model.identifier);
  EXPECT_EQ(identifiers.size(), 143u);

  auto profile = ui::DeviceProfile::notchPhone();
  profile.machine = "iPhone10,3";
  ui::Device::current().setProfile(profile);
  EXPECT_EQ(DeviceDetector::getDevicePlatformString(), "iPhone X");
  profile.machine = "";
  // With an empty machine name the query falls through to the system's, which differs between test
  // machines; so only its presence is checked.
  ui::Device::current().setProfile(profile);
  EXPECT_FALSE(DeviceDetector::getDevicePlatform().empty());  // the machine's own
}

TEST_F(Device, IdleSwitchIsNotCounted) {
  MRWAppIdleHandler::setIdleTimerDisabled(true);
  // Switched on twice and off once: a counter would still be at one, while a plain switch is off.
  MRWAppIdleHandler::setIdleTimerDisabled(true);
  EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
  MRWAppIdleHandler::setIdleTimerDisabled(false);
  EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
  EXPECT_EQ(logLines.back(), "Idle timer disabled: NO");
}

TEST_F(Device, ThemeKeepsOneAndTwoOnly) {
  // Read before the test stores anything, so this is the default.
  EXPECT_EQ(SNVLThemeManager::getSelectedThemeType(), SNVLThemeTypeSystem);
  // 3 and -1 lie outside the kept choices and read back as 0, the same as a stored 0.
  for (auto [stored, read] : {std::pair{2, 2}, {1, 1}, {3, 0}, {-1, 0}, {0, 0}}) {
    SNVLThemeManager::setSelectedThemeType(stored);
    EXPECT_EQ(SNVLThemeManager::getSelectedThemeType(), read) << stored;
  }
  // A text "2" also reads as the system theme, although the number 2 is a kept choice.
  core::UserDefaults::standard().setString("SNVL_UIUserInterfaceStyle", "2");
  EXPECT_EQ(SNVLThemeManager::getSelectedThemeType(), SNVLThemeTypeSystem);
  EXPECT_FALSE(SNVLThemeManager::isThemeSupportEnabled());
}

}  // namespace
