#pragma once

#include "platform/core/notification_center.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// The base of the main screens: hides the status bar except on notch phones, picks its style
// from the appearance, and follows "kThemeChangeNotification". Subclasses call viewDidLoad of
// this class first.
class ThemeSupportedViewController : public ui::ViewController {
public:
  using ui::ViewController::ViewController;
  ~ThemeSupportedViewController() override;

  void viewDidLoad() override;
  bool prefersStatusBarHidden() const override;
  // Light content in the dark appearance from system 13 on; the default style otherwise.
  ui::StatusBarStyle preferredStatusBarStyle() const override;
  virtual void updateCurrentTheme();

private:
  core::NotificationCenter::Token themeObserver_ = 0;
};

}  // namespace sonvelle
