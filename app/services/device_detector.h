#pragma once

#include <string>

namespace ui {
class Window;
}

namespace sonvelle {

// Device queries: the notch test, the hardware identifier and its public model name.
class DeviceDetector {
public:
  // A phone (or a device that cannot tell) whose app window has a top inset above 20 points.
  static bool isNotchIPhone();
  // The app delegate's window, else the key window; null before either exists.
  static ui::Window* appWindow();
  // The device profile's hardware identifier ("x86_64" on a plain Linux machine).
  static std::string getDevicePlatform();
  static std::string getDevicePlatformString();
  // The model name for an identifier, or the identifier itself.
  static std::string modelNameForIdentifier(const std::string& identifier);
};

}  // namespace sonvelle
