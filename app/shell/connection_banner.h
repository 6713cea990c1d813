#pragma once

#include <memory>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace sonvelle {

// The connection test's message strip: the framework's no-connection message (and its other
// short messages) slide in at the top of the window in the colours the launch set, below the
// notch on a notch device, and leave after a while.
class ConnectionBanner {
public:
  static constexpr double kShowSeconds = 2.0;
  static constexpr double kSlideSeconds = 0.25;
  static constexpr double kHeight = 36;

  // Makes the window the framework's message target.
  static void install(const std::shared_ptr<ui::Window>& window);
  static void show(ui::Window& window, const std::string& message);
  // The strip while shown (tests).
  static std::shared_ptr<ui::Label> current();
};

}  // namespace sonvelle
