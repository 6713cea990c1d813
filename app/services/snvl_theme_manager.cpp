/*
 * Keeps the chosen appearance as an integer in the user defaults and reads anything but dark or
 * light back as the system setting.
 */
#include "app/services/snvl_theme_manager.h"

#include "platform/core/user_defaults.h"

namespace sonvelle {
namespace {
constexpr const char* kThemeKey = "SNVL_UIUserInterfaceStyle";
}

SNVLThemeTypes SNVLThemeManager::getSelectedThemeType() {
  auto stored = core::UserDefaults::standard().objectForKey(kThemeKey);
  if (!stored || !stored->isInteger()) return SNVLThemeTypeSystem;
  int64_t value = stored->intValue();
  if (value == SNVLThemeTypeDark || value == SNVLThemeTypeLight) return SNVLThemeTypes(value);
  return SNVLThemeTypeSystem;
}

// Stores the number unchecked; getSelectedThemeType does the filtering when it is read.
void SNVLThemeManager::setSelectedThemeType(int type) { core::UserDefaults::standard().setInteger(kThemeKey, type); }

}  // namespace sonvelle
