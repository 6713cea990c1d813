/*
 * Gets storyboards by name through two separate caches, one inside the shared instance and one for
 * newStoryboard, and instantiates scenes from the storyboard an instance currently points to. The
 * static methods work on the running app instead: they start at the window's root controller, find
 * the visible one and push or present another from there. When there is no visible controller or
 * nothing to show, they do nothing.
 */
#include "app/services/app_storyboard.h"

#include "app/services/app_info.h"
#include "platform/core/log.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace sonvelle {

namespace {

std::shared_ptr<AppStoryboard>& sharedSlot() {
  static std::shared_ptr<AppStoryboard> shared;
  return shared;
}

std::map<std::string, std::shared_ptr<ui::Storyboard>>& newStoryboardCache() {
  static std::map<std::string, std::shared_ptr<ui::Storyboard>> cache;
  return cache;
}

std::string resolvedName(const std::optional<std::string>& name) {
  return name ? *name : AppInfo::defaultStoryboardName();
}

// A storyboard from the cache, loaded into it on a miss; a missing storyboard is not cached.
std::shared_ptr<ui::Storyboard> cachedStoryboard(std::map<std::string, std::shared_ptr<ui::Storyboard>>& cache,
                                                 const std::string& name) {
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  auto loaded = ui::Storyboard::storyboardWithName(name);
  if (loaded) cache[name] = loaded;
  return loaded;
}

}  // namespace

std::shared_ptr<AppStoryboard> AppStoryboard::storyboard(const std::optional<std::string>& name) {
  auto& shared = sharedSlot();
  if (!shared) shared = std::make_shared<AppStoryboard>();
  // Only the pointer moves; storyboards loaded earlier stay in the container, so going back to a
  // name is a cache hit. A name that can't be loaded sets the pointer to null, and the
  // instantiating methods then return null.
  shared->internalStoryboard = cachedStoryboard(shared->storyboardContainer, resolvedName(name));
  return shared;
}

std::shared_ptr<AppStoryboard> AppStoryboard::newStoryboard(const std::optional<std::string>& name) {
  auto fresh = std::make_shared<AppStoryboard>();
  fresh->internalStoryboard = cachedStoryboard(newStoryboardCache(), resolvedName(name));
  return fresh;
}

std::shared_ptr<ui::ViewController> AppStoryboard::initialViewController() {
  return internalStoryboard ? internalStoryboard->instantiateInitialViewController() : nullptr;
}

std::shared_ptr<ui::ViewController> AppStoryboard::viewControllerByStoryboardID(const std::string& identifier) {
  return internalStoryboard ? internalStoryboard->instantiateViewControllerWithIdentifier(identifier) : nullptr;
}

std::shared_ptr<ui::ViewController> AppStoryboard::rootViewController() {
  auto& app = ui::Application::shared();
  // A delegate with a window settles the answer, even if that window has no root; the key window
  // is asked only when the delegate or its window is absent.
  if (auto delegate = app.delegate(); delegate && delegate->window) return delegate->window->rootViewController();
  if (auto* key = app.keyWindow()) return key->rootViewController();
  return nullptr;
}

ui::ViewController* AppStoryboard::visibleViewController() {
  auto root = rootViewController();
  // The returned pointer owns nothing: `root` is released on return, so the result lasts only
  // while something else holds the controller.
  if (auto* navigation = dynamic_cast<ui::NavigationController*>(root.get()))
    return navigation->visibleViewController();
  return root.get();
}

ui::ViewController* AppStoryboard::visibleViewController(ui::ViewController* from) {
  // If the root presents a navigation controller holding A and B, and B presents C, the walk goes
  // root, B, C and returns C. A presented navigation controller with an empty stack is returned
  // itself. The start is not unwrapped: a navigation root that presents nothing comes back as it
  // is, unlike in the overload without an argument.
  ui::ViewController* current = from ? from : rootViewController().get();
  while (current) {
    auto presented = current->presentedViewController();
    if (!presented) return current;
    if (auto* navigation = dynamic_cast<ui::NavigationController*>(presented.get())) {
      if (navigation->viewControllers().empty()) return navigation;
      current = navigation->viewControllers().back().get();
    } else {
      current = presented.get();
    }
  }
  return nullptr;
}

void AppStoryboard::showViewController(std::shared_ptr<ui::ViewController> controller, const void*) {
  ui::ViewController* visible = visibleViewController();
  if (!visible || !controller) return;
  // The visible controller may itself be a navigation controller, which then takes the push;
  // otherwise the one around it is used.
  auto* navigation = dynamic_cast<ui::NavigationController*>(visible);
  if (!navigation) navigation = visible->navigationController();
  if (navigation) {
    navigation->pushViewController(std::move(controller), true);
    return;
  }
  showModalViewController(std::move(controller));
}

void AppStoryboard::showModalViewController(std::shared_ptr<ui::ViewController> controller,
                                            std::function<void()> completion) {
  ui::ViewController* visible = visibleViewController();
  if (!visible || !controller) return;
  // The style has to be set first, because the next line moves `controller` away.
  controller->modalPresentationStyle = ui::ModalPresentationStyle::CurrentContext;
  visible->presentViewController(std::move(controller), true, std::move(completion));
}

void AppStoryboard::pushToLast(std::shared_ptr<ui::ViewController> controller, const void*) {
  auto* navigation = dynamic_cast<ui::NavigationController*>(rootViewController().get());
  if (!navigation || !controller) return;
  // Edits a copy and sets it in one step, so [A, B] with C becomes [A, C] in a single animated
  // change; an empty stack becomes [C].
  auto stack = navigation->viewControllers();
  if (!stack.empty()) stack.pop_back();
  stack.push_back(std::move(controller));
  navigation->setViewControllers(std::move(stack), true);
}

void AppStoryboard::resetForTesting() {
  sharedSlot().reset();
  newStoryboardCache().clear();
}

}  // namespace sonvelle
