#pragma once

namespace sonvelle {

enum SNVLThemeTypes : int { SNVLThemeTypeSystem = 0, SNVLThemeTypeDark = 1, SNVLThemeTypeLight = 2 };

inline constexpr const char* kThemeChangeNotification = "kThemeChangeNotification";

// The user's appearance choice, kept in the user defaults under "SNVL_UIUserInterfaceStyle".
class SNVLThemeManager {
public:
  static SNVLThemeTypes getSelectedThemeType();  // 1 or 2 as stored, anything else 0
  static void setSelectedThemeType(int type);
  static bool isThemeSupportEnabled() { return false; }
};

}  // namespace sonvelle
