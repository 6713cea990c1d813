/*
 * Picks the key window's root as the starting controller and leaves the search for the top-most
 * one to ViewController::topMost.
 */
#include "platform/ui/top_view_controller.h"

#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {

ViewController* topViewControllerDefaultBase() {
  Window* key = Application::shared().keyWindow();
  // Also null when the key window has no root. The pointer is borrowed, not owned.
  return key ? key->rootViewController().get() : nullptr;
}

ViewController* topViewController(ViewController* controller) { return ViewController::topMost(controller); }

}  // namespace ui
