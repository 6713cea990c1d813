#pragma once

namespace ui {

class ViewController;

// The key window's root view controller; null without a key window.
ViewController* topViewControllerDefaultBase();

// The top-most controller reachable from `controller`: the visible one of a navigation
// controller, the selected child of a container, a presented controller, else the controller
// itself. Null in, null out.
ViewController* topViewController(ViewController* controller = topViewControllerDefaultBase());

}  // namespace ui
