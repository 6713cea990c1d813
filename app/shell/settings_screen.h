#pragma once

#include <memory>

#include "app/services/theme_supported_view_controller.h"

namespace sonvelle {

// What the settings screen tells the screen that shows it.
class SettingDelegate {
public:
  virtual ~SettingDelegate() = default;
  virtual void closeSettings() = 0;
};

// What home asks of the settings screen (storyboard "Settings", scene "SettingsViewController").
class SettingsScreen {
public:
  virtual ~SettingsScreen() = default;
  virtual void setSettingDelegate(std::weak_ptr<SettingDelegate> delegate) = 0;
  virtual void reloadTable() = 0;
};

// Stands in for the settings screen until it is built: a title and a close button.
class PlaceholderSettingsViewController : public ThemeSupportedViewController, public SettingsScreen {
public:
  static constexpr const char* kStoryboard = "Settings";
  static constexpr const char* kIdentifier = "SettingsViewController";
  void loadView() override;
  void setSettingDelegate(std::weak_ptr<SettingDelegate> delegate) override { delegate_ = std::move(delegate); }
  void reloadTable() override { ++reloads; }
  void closePressed();
  int reloads = 0;

private:
  std::weak_ptr<SettingDelegate> delegate_;
};

}  // namespace sonvelle
