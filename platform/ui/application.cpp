/*
 * Keeps the process-wide application state and moves it through launch, active, inactive and
 * background. A life-cycle step tells the delegate first and then posts a notification, and steps
 * that do not apply to the current state return early. Screen takes its size and scale from the
 * current Device profile. The application also tracks windows it does not own, derives the status
 * bar from the key window's controllers, passes URLs to a replaceable opener and records
 * background tasks.
 */
#include "platform/ui/application.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/sys/url_opener.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_dispatch.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {

DeviceProfile DeviceProfile::phone() {
  return {"phone", UserInterfaceIdiom::Phone, {375, 667}, 2, {20, 0, 0, 0}, "iPhone10,1", "iPhone"};
}
DeviceProfile DeviceProfile::notchPhone() {
  return {"notch", UserInterfaceIdiom::Phone, {375, 812}, 3, {44, 0, 34, 0}, "iPhone10,3", "iPhone"};
}
DeviceProfile DeviceProfile::pad() {
  return {"pad", UserInterfaceIdiom::Pad, {1024, 1366}, 2, {24, 0, 20, 0}, "iPad8,5", "iPad"};
}
// Names must match exactly, including case; anything else gives nullopt.
std::optional<DeviceProfile> DeviceProfile::named(const std::string& name) {
  if (name == "phone") return phone();
  if (name == "notch") return notchPhone();
  if (name == "pad") return pad();
  return std::nullopt;
}

Device& Device::current() {
  static Device device;
  return device;
}
void Device::setProfile(DeviceProfile p) { profile_ = std::move(p); }

Screen& Screen::main() {
  static Screen screen;
  return screen;
}
// Read from the profile on each call, so setProfile takes effect at once. The size is in points:
// 375 points at scale 3 are 1125 pixels.
core::Rect Screen::bounds() const {
  core::Size s = Device::current().profile().screenSize;
  return core::Rect::make(0, 0, s.width, s.height);
}
double Screen::scale() const { return Device::current().profile().scale; }

Application& Application::shared() {
  static Application* app = new Application();  // lives for the process; windows refer to it
  return *app;
}

void Application::post(const char* name) { core::NotificationCenter::defaultCenter().post(name, this); }

void Application::finishLaunching(const core::Value& options) {
  // A repeated launch is ignored. The state stays Inactive while the delegate launches, and
  // becomeActive comes last so observers hear of the launch before the activation.
  if (launched_) return;
  launched_ = true;
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->didFinishLaunching(*this, options);
  post(ApplicationDidFinishLaunchingNotification);
  becomeActive();
}

void Application::resignActive() {
  if (state_ != ApplicationState::Active) return;
  if (delegate_) delegate_->willResignActive(*this);
  post(ApplicationWillResignActiveNotification);
  // Set after the callbacks, so the delegate and observers still see Active; becomeActive sets its
  // state before them.
  state_ = ApplicationState::Inactive;
}

void Application::becomeActive() {
  if (state_ == ApplicationState::Active) return;
  if (state_ == ApplicationState::Background) {
    enterForeground();
    return;
  }
  state_ = ApplicationState::Active;
  if (delegate_) delegate_->didBecomeActive(*this);
  post(ApplicationDidBecomeActiveNotification);
}

void Application::enterBackground() {
  if (state_ == ApplicationState::Background) return;
  // Does nothing if the app is already inactive, so willResignActive is not sent twice.
  resignActive();
  state_ = ApplicationState::Background;
  if (delegate_) delegate_->didEnterBackground(*this);
  post(ApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  if (state_ != ApplicationState::Background) return;
  if (delegate_) delegate_->willEnterForeground(*this);
  post(ApplicationWillEnterForegroundNotification);
  // Must leave Background before becomeActive, which would otherwise call back into this method
  // without end.
  state_ = ApplicationState::Inactive;
  becomeActive();
}

void Application::terminate() {
  if (state_ == ApplicationState::Active) resignActive();
  if (delegate_) delegate_->willTerminate(*this);
  post(ApplicationWillTerminateNotification);
}

Window* Application::keyWindow() const { return keyWindow_; }
void Application::registerWindow(Window* w) { windows_.push_back(w); }
void Application::unregisterWindow(Window* w) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
  // Windows are held as raw pointers, so the key window is cleared here to avoid a dangling one.
  // No other window takes its place.
  if (keyWindow_ == w) keyWindow_ = nullptr;
}
void Application::setKeyWindow(Window* w) { keyWindow_ = w; }

void Application::updateStatusBarFromControllers() {
  // Counts requests, including those that return below without a controller to ask.
  ++statusBarUpdates_;
  Window* w = keyWindow_;
  if (!w || !w->rootViewController()) return;
  ViewController* top = ViewController::topMost(w->rootViewController().get());
  if (!top) return;
  // Style and visibility follow separate chains of children, so two different controllers may
  // decide them. Each chain stops at the controller that names no further child.
  ViewController* styleSource = top;
  while (auto* child = styleSource->childViewControllerForStatusBarStyle()) styleSource = child;
  ViewController* hiddenSource = top;
  while (auto* child = hiddenSource->childViewControllerForStatusBarHidden()) hiddenSource = child;
  statusBarStyle_ = styleSource->preferredStatusBarStyle();
  statusBarHidden_ = hiddenSource->prefersStatusBarHidden();
}

std::shared_ptr<sys::URLOpener> Application::urlOpener() const {
  // Created on first use, so an opener set beforehand is used instead and no default is made.
  if (!opener_) opener_ = std::make_shared<sys::XdgURLOpener>();
  return opener_;
}

bool Application::canOpenURL(const std::string& url) const { return urlOpener()->canOpen(url); }

void Application::openURL(const std::string& url, const core::Value&, std::function<void(bool)> completion) {
  bool ok = urlOpener()->open(url);
  if (!ok) core::log("Application => cannot open URL {}", url);
  // Called before openURL returns, with the opener's result; the options argument is ignored.
  if (completion) completion(ok);
}

BackgroundTaskIdentifier Application::beginBackgroundTask(const std::string& name, std::function<void()> expiration) {
  // Ids count up from 1, which leaves 0 for BackgroundTaskInvalid.
  BackgroundTaskIdentifier id = nextTask_++;
  tasks_[id] = {name, std::move(expiration)};
  return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier id) { tasks_.erase(id); }

double Application::backgroundTimeRemaining() const {
  // A foreground app has no limit; in the background the system grants about 30 s.
  return state_ == ApplicationState::Background ? 30.0 : std::numeric_limits<double>::max();
}

void Application::expireBackgroundTasks() {
  // Iterates over a copy because a handler may call endBackgroundTask, and erasing from the map
  // being walked would invalidate the loop. Expiry itself removes no task.
  auto tasks = tasks_;
  for (auto& [id, t] : tasks)
    if (t.second) t.second();
}

// nextTask_ keeps counting, so an id kept from an earlier test does not match a new task.
void Application::resetForTesting() {
  delegate_.reset();
  state_ = ApplicationState::Inactive;
  launched_ = false;
  ignoreCount_ = 0;
  idleTimerDisabled_ = false;
  statusBarStyle_ = StatusBarStyle::Default;
  statusBarHidden_ = false;
  networkActivity_ = false;
  statusBarUpdates_ = 0;
  opener_.reset();
  tasks_.clear();
  keyWindow_ = nullptr;
  detail::resetAnimations();
  detail::resetGestureDispatch();
}

}  // namespace ui
