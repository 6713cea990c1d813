#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// A panel of the facts support staff need (app, device, system, language, locale, review
// status, identifiers), rendered into the image that support mails carry as "spec.jpg".
class DeviceSpecifcationViewController : public ui::ViewController {
public:
  static constexpr const char* kNibName = "DeviceSpecifcationViewController";
  DeviceSpecifcationViewController() : ui::ViewController(kNibName) {}

  void loadView() override;  // the nib's panel and labels
  // Fills the labels, then renders the panel. Load the view first.
  std::shared_ptr<ui::Image> getDeviceSpecificationImage();
  static std::shared_ptr<ui::Image> imageFromView(ui::View& view);
  // The support mail's attachment: the image as JPEG at quality 1.0.
  std::optional<std::string> specificationJPEG();

  // The first preferred language and the locale identifier, from the environment.
  static std::string preferredLanguage();
  static std::string localeIdentifier();

  std::weak_ptr<ui::View> viewDeviceSpecView;
  std::weak_ptr<ui::Label> lblAppTitle;
  std::weak_ptr<ui::Label> lblAppVersion;
  std::weak_ptr<ui::Label> lblDeviceModel;
  std::weak_ptr<ui::Label> lblIOSVersion;
  std::weak_ptr<ui::Label> lblPrefferedLanguage;
  std::weak_ptr<ui::Label> lblCountry;
  std::weak_ptr<ui::Label> lblReviewStatus;
  std::weak_ptr<ui::Label> lblBundleId;
};

}  // namespace sonvelle
