/*
 * Keeps a screen's status bar in step with the theme: loading the view starts listening for theme
 * changes, and each one asks the system to query the bar's style again.
 */
#include "app/services/theme_supported_view_controller.h"

#include <cstdlib>

#include "app/services/device_detector.h"
#include "app/services/snvl_theme_manager.h"

namespace sonvelle {

ThemeSupportedViewController::~ThemeSupportedViewController() {
  // The observer's callback holds a bare this, so it must be gone before the object is.
  if (themeObserver_) core::NotificationCenter::defaultCenter().removeObserver(themeObserver_);
}

void ThemeSupportedViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // A token of 0 means not registered, so a repeated viewDidLoad adds no second observer.
  if (!themeObserver_)
    themeObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kThemeChangeNotification, nullptr, [this](const core::Notification&) { updateCurrentTheme(); }, this);
  updateCurrentTheme();
}

bool ThemeSupportedViewController::prefersStatusBarHidden() const { return !DeviceDetector::isNotchIPhone(); }

ui::StatusBarStyle ThemeSupportedViewController::preferredStatusBarStyle() const {
  // atoi stops at the first dot, so "13.4" gives 13.
  int major = std::atoi(ui::Device::current().systemVersion().c_str());
  if (major < 13) return ui::StatusBarStyle::Default;
  return traitCollection().userInterfaceStyle == ui::UserInterfaceStyle::Dark ? ui::StatusBarStyle::LightContent
                                                                              : ui::StatusBarStyle::Default;
}

void ThemeSupportedViewController::updateCurrentTheme() { setNeedsStatusBarAppearanceUpdate(); }

}  // namespace sonvelle
