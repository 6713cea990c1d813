/*
 * Keeps process-wide tables of factories, one for storyboard scenes and one for nibs, and builds
 * controllers and views from them by name. A Storyboard object holds only its name and looks the
 * scene up again at each instantiation. Built objects receive awakeFromNib before they are
 * returned.
 */
#include "platform/ui/storyboard.h"

#include "platform/core/log.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace ui {

namespace {
struct Scenes {
  std::map<std::string, Storyboard::Factory> byId;
  std::string initial;
  int loads = 0;
};
// A function-local static is constructed on first use, so registrations made during static
// initialization elsewhere find a ready map.
std::map<std::string, Scenes>& registry() {
  static std::map<std::string, Scenes> r;
  return r;
}
std::map<std::string, Nib::Factory>& nibs() {
  static std::map<std::string, Nib::Factory> n;
  return n;
}
void awake(View& v) {
  // The list is copied, so an awakeFromNib that adds or removes subviews does not disturb this
  // loop. Children are awakened before their parent.
  auto subs = v.subviews();
  for (auto& s : subs) awake(*s);
  v.awakeFromNib();
}
}  // namespace

void Storyboard::registerViewController(const std::string& storyboard, const std::string& identifier, Factory factory,
                                        bool initial) {
  auto& s = registry()[storyboard];
  s.byId[identifier] = std::move(factory);
  // The first scene registered becomes the initial one by default, and a later one with the flag
  // set replaces it. Registering A, then B with the flag, then C leaves B.
  if (initial || s.initial.empty()) s.initial = identifier;
}

void Storyboard::unregisterStoryboard(const std::string& storyboard) { registry().erase(storyboard); }
bool Storyboard::exists(const std::string& storyboard) { return registry().count(storyboard) > 0; }

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const std::string& name) {
  auto it = registry().find(name);
  if (it == registry().end()) {
    core::log("Could not find a storyboard named '{}'", name);
    return nullptr;
  }
  // The count lives in the registry entry, so unregisterStoryboard also resets it.
  it->second.loads++;
  return std::make_shared<Storyboard>(name);
}

int Storyboard::loadCount(const std::string& name) {
  auto it = registry().find(name);
  return it == registry().end() ? 0 : it->second.loads;
}

std::shared_ptr<ViewController> Storyboard::instantiateViewControllerWithIdentifier(const std::string& identifier) {
  // This fails for a Storyboard object that has outlived its registration, since the object holds
  // no factories itself.
  auto it = registry().find(name_);
  if (it == registry().end()) return nullptr;
  auto f = it->second.byId.find(identifier);
  if (f == it->second.byId.end() || !f->second) {
    core::log("Storyboard ({}) doesn't contain a view controller with identifier '{}'", name_, identifier);
    return nullptr;
  }
  auto vc = f->second(*this);
  if (!vc) return nullptr;
  // Set before awakeFromNib so that the controller can already reach its storyboard there. The
  // reference is weak and does not keep the storyboard alive.
  vc->storyboard = weak_from_this();
  vc->awakeFromNib();
  return vc;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() {
  auto it = registry().find(name_);
  if (it == registry().end() || it->second.initial.empty()) return nullptr;
  return instantiateViewControllerWithIdentifier(it->second.initial);
}

void Nib::registerNib(const std::string& name, Factory factory) { nibs()[name] = std::move(factory); }
bool Nib::exists(const std::string& name) { return nibs().count(name) > 0; }

std::vector<std::shared_ptr<View>> Nib::instantiate(const std::string& name, ViewController* owner) {
  auto it = nibs().find(name);
  if (it == nibs().end() || !it->second) return {};
  auto views = it->second(owner);
  // Null entries are skipped here but stay in the returned list.
  for (auto& v : views)
    if (v) awake(*v);
  return views;
}

}  // namespace ui
