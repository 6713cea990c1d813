#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;
class ViewController;

// Storyboards and nibs are code: a registry maps (storyboard, identifier) to a factory that
// builds the screen (its views, outlets and actions) and a nib name to a factory of views.
class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
  using Factory = std::function<std::shared_ptr<ViewController>(Storyboard&)>;

  static void registerViewController(const std::string& storyboard, const std::string& identifier, Factory factory,
                                     bool initial = false);
  static void unregisterStoryboard(const std::string& storyboard);
  static bool exists(const std::string& storyboard);

  // A new storyboard object (a "load"); null when no scene was registered under the name.
  static std::shared_ptr<Storyboard> storyboardWithName(const std::string& name);
  static int loadCount(const std::string& name);  // tests: how often it was loaded

  const std::string& name() const { return name_; }
  // A new instance of the scene (awakeFromNib sent); null, with a log line, when unknown.
  std::shared_ptr<ViewController> instantiateViewControllerWithIdentifier(const std::string& identifier);
  std::shared_ptr<ViewController> instantiateInitialViewController();

  explicit Storyboard(std::string name) : name_(std::move(name)) {}

private:
  std::string name_;
};

class Nib {
public:
  // The factory gets the owner (a controller loading its view from the nib, or null) and
  // returns the top-level views.
  using Factory = std::function<std::vector<std::shared_ptr<View>>(ViewController* owner)>;
  static void registerNib(const std::string& name, Factory factory);
  static bool exists(const std::string& name);
  // Builds the nib's top-level views and sends awakeFromNib to every view in them; empty
  // when the nib is unknown.
  static std::vector<std::shared_ptr<View>> instantiate(const std::string& name, ViewController* owner = nullptr);
};

}  // namespace ui
