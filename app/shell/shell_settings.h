#pragma once

#include <string_view>

namespace sonvelle::shell_setting {

// Keys of <home>/settings.json that the shell reads (defaults in platform/core's key table).
inline constexpr std::string_view kSupportMail = "support_mail";
inline constexpr std::string_view kWebSiteURL = "web_site_url";
inline constexpr std::string_view kStoreWebURL = "store_web_url";
inline constexpr std::string_view kStoreID = "store_id";
inline constexpr std::string_view kSettingsFooter = "settings_footer";
inline constexpr std::string_view kPhotoProfileURL = "photo_profile_url";

}  // namespace sonvelle::shell_setting
