/*
 * Builds a small panel of captions and values, fills it with facts about the app and the device,
 * and renders it to an image or JPEG. loadView must run first, because the labels are weak
 * references into the view tree it creates. specificationJPEG calls getDeviceSpecificationImage,
 * which fills the labels and passes the panel to imageFromView. Language and locale come from
 * environment variables, with fixed defaults when none is usable.
 */
#include "app/shell/device_specification_view_controller.h"

#include <cstdlib>

#include "app/services/app_info.h"
#include "app/services/device_detector.h"
#include "app/shell/rateus.h"
#include "app/shell/shell_settings.h"
#include "platform/core/settings.h"
#include "platform/core/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/jpeg_representation.h"

namespace sonvelle {

namespace {

constexpr double kPanelWidth = 320;
constexpr double kRowHeight = 26;

// One caption and its value label, a row of the panel.
std::shared_ptr<ui::Label> addRow(ui::View& panel, int row, const std::string& caption) {
  // Rows stack below a 16-point margin: row 3 starts at 16 + 3 * 26 = 94.
  double y = 16 + row * kRowHeight;
  auto captionLabel = std::make_shared<ui::Label>(core::Rect::make(16, y, 110, kRowHeight));
  captionLabel->setText(caption);
  captionLabel->setFont(ui::Font::systemFont(13, ui::FontWeight::Semibold));
  captionLabel->setTextColor(ui::Color(0.35, 0.35, 0.38, 1));
  panel.addSubview(captionLabel);
  // Begins where the caption ends and is 178 wide, which leaves a 16-point margin on the right.
  auto value = std::make_shared<ui::Label>(core::Rect::make(126, y, kPanelWidth - 142, kRowHeight));
  value->setFont(ui::Font::systemFont(13));
  value->setTextColor(ui::Color(0.1, 0.1, 0.12, 1));
  panel.addSubview(value);
  return value;
}

// "en_GB.UTF-8" -> "en_GB"; "C" and "POSIX" read as "en_US".
std::string localeFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  std::string text = value ? value : "";
  text = text.substr(0, text.find_first_of(".@"));
  // Empty tells the caller to try its next variable; the default is used after the last one.
  if (text.empty() || text == "C" || text == "POSIX") return "";
  return text;
}

}  // namespace

void DeviceSpecifcationViewController::loadView() {
  // Room for nine rows between the two margins, 266 in height. The facts take rows 0 to 6 and the
  // review line row 7.
  auto root = std::make_shared<ui::View>(core::Rect::make(0, 0, kPanelWidth, 16 + 9 * kRowHeight + 16));
  auto panel = std::make_shared<ui::View>(root->bounds());
  panel->setBackgroundColor(ui::Color::whiteColor());
  lblAppTitle = addRow(*panel, 0, "App");
  lblAppVersion = addRow(*panel, 1, "Version");
  lblDeviceModel = addRow(*panel, 2, "Device");
  lblIOSVersion = addRow(*panel, 3, "System");
  lblPrefferedLanguage = addRow(*panel, 4, "Language");
  lblCountry = addRow(*panel, 5, "Locale");
  lblBundleId = addRow(*panel, 6, "Bundle");
  auto review = std::make_shared<ui::Label>(core::Rect::make(16, 16 + 7 * kRowHeight, kPanelWidth - 32, kRowHeight));
  review->setText("Visited the review page");
  review->setFont(ui::Font::systemFont(13, ui::FontWeight::Bold));
  review->setTextColor(ui::Color(0.1, 0.55, 0.2, 1));
  panel->addSubview(review);
  // Weak like the other label members: the panel owns the labels, and the root handed to setView
  // holds the panel.
  lblReviewStatus = review;
  root->addSubview(panel);
  viewDeviceSpecView = panel;
  setView(root);
}

std::string DeviceSpecifcationViewController::preferredLanguage() {
  // LANGUAGE lists preferences ("de:en"); the first one counts, whatever the app runs in.
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string first(list);
    first = first.substr(0, first.find(':'));
    if (!first.empty()) return first;
  }
  // The more specific variables override LANG. The region is cut off, so "en_GB.UTF-8" gives "en".
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (auto locale = localeFromEnvironment(variable); !locale.empty()) return locale.substr(0, locale.find('_'));
  return "en";
}

std::string DeviceSpecifcationViewController::localeIdentifier() {
  // Unlike preferredLanguage, this ignores LANGUAGE and keeps the region, so "de_DE@euro" gives
  // "de_DE".
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (auto locale = localeFromEnvironment(variable); !locale.empty()) return locale;
  return "en_US";
}

std::shared_ptr<ui::Image> DeviceSpecifcationViewController::getDeviceSpecificationImage() {
  // A label that is gone is skipped, so calling this before the view is loaded sets nothing and
  // ends with a null image.
  auto set = [](const std::weak_ptr<ui::Label>& label, const std::string& text) {
    if (auto l = label.lock()) l->setText(text);
  };
  set(lblAppTitle, AppInfo::stringValueForKey(2).value_or(""));
  set(lblAppVersion, AppInfo::stringValueForKey(4).value_or(""));
  set(lblDeviceModel, DeviceDetector::getDevicePlatformString());
  set(lblIOSVersion, ui::Device::current().systemVersion());
  set(lblPrefferedLanguage, preferredLanguage());
  set(lblCountry, localeIdentifier());
  set(lblBundleId,
      AppInfo::stringValueForKey(3).value_or("") + "  ||  " + core::Settings::shared().string(shell_setting::kStoreID));
  // Set on each call, so the line follows the stored flag even when the panel is rendered again.
  if (auto review = lblReviewStatus.lock()) review->setHidden(!core::UserDefaults::standard().boolForKey(kIsRated));
  auto panel = viewDeviceSpecView.lock();
  return panel ? imageFromView(*panel) : nullptr;
}

std::shared_ptr<ui::Image> DeviceSpecifcationViewController::imageFromView(ui::View& view) {
  // Rendered whether or not the view (or its host) is hidden.
  bool hidden = view.isHidden();
  // The view is shown just for the snapshot and gets its former state back afterwards, so the
  // caller sees no change.
  view.setHidden(false);
  auto image = view.snapshotImage(false, ui::Screen::main().scale());
  view.setHidden(hidden);
  return image;
}

std::optional<std::string> DeviceSpecifcationViewController::specificationJPEG() {
  auto image = getDeviceSpecificationImage();
  // No image, as when the panel was not loaded, gives nullopt instead of an empty attachment.
  return image ? ui::imageJPEGRepresentation(*image, 1.0) : std::nullopt;
}

}  // namespace sonvelle
