// The editor's alerts that lead to the app's settings page, and a folder utility.
#include <filesystem>
#include <system_error>

#include "app/editor/view_controller.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/ui/application.h"

namespace sonvelle {

void ViewController::showAlbumPermissionAlert() {
  // The delegate pointer built from self shares the controller's ownership count while pointing at
  // its delegate base.
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  auto alert =
      ui::AlertView::make("Permission Denied!",
                          "Sonvelle does not have access to Photo Library. Open Settings and enable access. Thank you.",
                          std::shared_ptr<ui::AlertViewDelegate>(self, self.get()), "Cancel", {"Settings"});
  alert->tag = kAlbumPermissionAlertTag;
  alert->show();
}

// Cancel is button 0 and Settings button 1. The tag is checked too, so the second button of
// another alert does not open the settings page.
void ViewController::clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) {
  if ((alert.tag == kAlbumPermissionAlertTag || alert.tag == kMicrophoneAlertTag) && buttonIndex == 1)
    ui::Application::shared().openURL(ui::Application::OpenSettingsURLString);
}

void ViewController::cleanDocumentDirectory() {
  const std::filesystem::path folder = std::filesystem::path(core::Paths::documents()) / "SNVL";
  std::error_code ec;
  // With ec passed in, a folder that is missing or cannot be opened gives an empty range and the
  // loop does not run.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    // Each entry has its own error code, so a failed removal is logged and the rest are still
    // tried.
    std::error_code rm;
    std::filesystem::remove_all(entry.path(), rm);
    if (rm)
      core::log("FAILED");
    else
      core::log("SUCCESS : {}/{}", folder.string(), entry.path().filename().string());
  }
}

}  // namespace sonvelle
