#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/storyboard.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// Loads storyboards by name (kept for the life of the process) and instantiates their scenes;
// also finds the visible screen and shows a screen from it.
class AppStoryboard {
public:
  // The shared instance, retargeted to the named storyboard (nullopt: the main storyboard of
  // AppInfo). Instantiate from it at once: the next call retargets it.
  static std::shared_ptr<AppStoryboard> storyboard(const std::optional<std::string>& name = std::nullopt);
  // A new instance over the named storyboard, from a cache separate from the shared one's.
  static std::shared_ptr<AppStoryboard> newStoryboard(const std::optional<std::string>& name = std::nullopt);

  std::shared_ptr<ui::ViewController> initialViewController();
  std::shared_ptr<ui::ViewController> viewControllerByStoryboardID(const std::string& identifier);
  // The scene named after the class (its kIdentifier).
  template <class T>
  std::shared_ptr<T> viewControllerByType() {
    return std::dynamic_pointer_cast<T>(viewControllerByStoryboardID(T::kIdentifier));
  }

  // The root of the application delegate's window (the key window's when there is no delegate).
  static std::shared_ptr<ui::ViewController> rootViewController();
  // The root, or a navigation root's visible controller.
  static ui::ViewController* visibleViewController();
  // Follows the presented controllers from `from` (null: the root) to the one that presents
  // nothing; a presented navigation controller continues with its last controller.
  static ui::ViewController* visibleViewController(ui::ViewController* from);
  // Pushes when the visible controller sits in a navigation controller, else presents.
  static void showViewController(std::shared_ptr<ui::ViewController> controller, const void* sender = nullptr);
  // Presents over the current context, animated, from the visible controller.
  static void showModalViewController(std::shared_ptr<ui::ViewController> controller,
                                      std::function<void()> completion = nullptr);
  // Replaces the last controller of a navigation root (animated).
  static void pushToLast(std::shared_ptr<ui::ViewController> controller, const void* sender = nullptr);

  std::shared_ptr<ui::Storyboard> internalStoryboard;
  std::map<std::string, std::shared_ptr<ui::Storyboard>> storyboardContainer;

  static void resetForTesting();  // forgets both caches
};

}  // namespace sonvelle
