/*
 * Answers device questions from the current device profile and the app's window. The notch test
 * reads the window's top inset, so without a window it says no. The model name comes from matching
 * the hardware identifier against a table.
 */
#include "app/services/device_detector.h"

#include <sys/utsname.h>

#include "app/services/device_model_table.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace sonvelle {
namespace {

constexpr double kStatusBarHeight = 20;

}  // namespace

ui::Window* DeviceDetector::appWindow() {
  auto& app = ui::Application::shared();
  if (auto delegate = app.delegate(); delegate && delegate->window) return delegate->window.get();
  return app.keyWindow();
}

bool DeviceDetector::isNotchIPhone() {
  ui::Window* window = appWindow();
  if (!window) return false;
  bool phone = ui::Device::current().userInterfaceIdiom() != ui::UserInterfaceIdiom::Pad;
  // Strictly greater: a plain status bar of 20 does not count, an inset of 44 does.
  return phone && window->safeAreaInsets().top > kStatusBarHeight;
}

std::string DeviceDetector::getDevicePlatform() {
  std::string machine = ui::Device::current().machine();
  if (!machine.empty()) return machine;
  // Reached when the profile names no machine; the system's own name is used then.
  struct utsname info {};
  if (::uname(&info) != 0) return "";
  return info.machine;
}

std::string DeviceDetector::modelNameForIdentifier(const std::string& identifier) {
  for (const auto& model : deviceModelTable()) {
    if (model.identifier == identifier) return std::string(model.name);
  }
  return identifier;
}

std::string DeviceDetector::getDevicePlatformString() { return modelNameForIdentifier(getDevicePlatform()); }

}  // namespace sonvelle
