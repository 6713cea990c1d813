#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/core/value.h"
#include "platform/ui/responder.h"

namespace sys {
class URLOpener;
}

namespace ui {

class Window;

enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

// The device the app believes it runs on: injectable, so a test or the command line picks a
// phone, a notch phone or a pad.
struct DeviceProfile {
  std::string name;  // "phone", "notch", "pad"
  UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
  core::Size screenSize;            // points
  double scale = 2;                 // pixels per point
  core::EdgeInsets safeAreaInsets;  // of a full-screen window
  std::string machine;              // hardware identifier ("iPhone10,1")
  std::string model;                // "iPhone", "iPad"
  std::string systemVersion = "16.0";

  static DeviceProfile phone();       // 375 x 667 @2x, status bar 20
  static DeviceProfile notchPhone();  // 375 x 812 @3x, safe area 44 / 34
  static DeviceProfile pad();         // 1024 x 1366 @2x, safe area 24 / 20
  static std::optional<DeviceProfile> named(const std::string& name);
};

class Device {
public:
  static Device& current();
  const DeviceProfile& profile() const { return profile_; }
  void setProfile(DeviceProfile p);  // also resizes the screen
  UserInterfaceIdiom userInterfaceIdiom() const { return profile_.idiom; }
  std::string machine() const { return profile_.machine; }
  std::string model() const { return profile_.model; }
  std::string systemVersion() const { return profile_.systemVersion; }
  std::string name = "Sonvelle Device";

private:
  DeviceProfile profile_ = DeviceProfile::phone();
};

class Screen {
public:
  static Screen& main();
  core::Rect bounds() const;
  double scale() const;
  double nativeScale() const { return scale(); }
};

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };
enum class StatusBarStyle { Default = 0, LightContent = 1, DarkContent = 3 };

// Notification names posted on core::NotificationCenter::defaultCenter() (object: the
// application).
inline constexpr const char* ApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* ApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* ApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* ApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* ApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* ApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

class Application;

// The app's delegate: every operation is optional.
class ApplicationDelegate : public Responder {
public:
  virtual bool didFinishLaunching(Application& /*app*/, const core::Value& /*launchOptions*/) { return true; }
  virtual void willResignActive(Application&) {}
  virtual void didBecomeActive(Application&) {}
  virtual void didEnterBackground(Application&) {}
  virtual void willEnterForeground(Application&) {}
  virtual void willTerminate(Application&) {}
  virtual bool openURL(Application&, const std::string& /*url*/, const core::Value& /*options*/) { return false; }
  std::shared_ptr<Window> window;
};

using BackgroundTaskIdentifier = uint64_t;
inline constexpr BackgroundTaskIdentifier BackgroundTaskInvalid = 0;

// The one application object: life cycle, windows, interaction switch, idle timer, status
// bar and URL opening. Its life-cycle operations are called by the window backend (focus,
// minimise, close) and by tests.
class Application : public Responder {
public:
  static Application& shared();

  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> d) { delegate_ = std::move(d); }
  ApplicationState applicationState() const { return state_; }
  bool hasFinishedLaunching() const { return launched_; }

  // Life cycle: each tells the delegate, then posts the notification.
  void finishLaunching(const core::Value& options = {});  // launch, then become active
  void resignActive();                                    // active -> inactive
  void becomeActive();                                    // inactive -> active
  void enterBackground();                                 // (resigns first) -> background
  void enterForeground();                                 // background -> inactive -> active
  void terminate();

  // Windows.
  Window* keyWindow() const;
  std::vector<Window*> windows() const { return windows_; }
  void registerWindow(Window* w);
  void unregisterWindow(Window* w);
  void setKeyWindow(Window* w);

  // Interaction: nested begin/end; touches are dropped while the count is above 0.
  void beginIgnoringInteractionEvents() { ++ignoreCount_; }
  void endIgnoringInteractionEvents() {
    if (ignoreCount_ > 0) --ignoreCount_;
  }
  bool isIgnoringInteractionEvents() const { return ignoreCount_ > 0; }

  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool d) { idleTimerDisabled_ = d; }

  // Status bar: recorded (the space stays reserved in the safe area).
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle s) { statusBarStyle_ = s; }
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool h) { statusBarHidden_ = h; }
  // The status bar's network-activity spinner: recorded only.
  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool v) { networkActivity_ = v; }
  int statusBarUpdateCount() const { return statusBarUpdates_; }
  void updateStatusBarFromControllers();  // asks the top-most controller

  // URLs go to the opener (xdg-open by default; a recording fake in tests).
  bool canOpenURL(const std::string& url) const;
  void openURL(const std::string& url, const core::Value& options = {}, std::function<void(bool)> completion = nullptr);
  void setURLOpener(std::shared_ptr<sys::URLOpener> opener) { opener_ = std::move(opener); }
  std::shared_ptr<sys::URLOpener> urlOpener() const;
  // The app's own settings page ("app-settings:"), opened by the opener like any URL.
  static constexpr const char* OpenSettingsURLString = "app-settings:";

  // Background tasks: names are recorded; the expiration handler runs on endAll / expiry.
  BackgroundTaskIdentifier beginBackgroundTask(const std::string& name, std::function<void()> expiration);
  void endBackgroundTask(BackgroundTaskIdentifier id);
  size_t backgroundTaskCount() const { return tasks_.size(); }
  double backgroundTimeRemaining() const;
  void expireBackgroundTasks();

  // Tests: back to a fresh, not launched application, with no animation, touch or gesture of an
  // earlier test still counted.
  void resetForTesting();

private:
  Application() = default;
  void post(const char* name);

  std::shared_ptr<ApplicationDelegate> delegate_;
  ApplicationState state_ = ApplicationState::Inactive;
  bool launched_ = false;
  std::vector<Window*> windows_;
  Window* keyWindow_ = nullptr;
  int ignoreCount_ = 0;
  bool idleTimerDisabled_ = false;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  bool statusBarHidden_ = false;
  bool networkActivity_ = false;
  int statusBarUpdates_ = 0;
  mutable std::shared_ptr<sys::URLOpener> opener_;
  std::map<BackgroundTaskIdentifier, std::pair<std::string, std::function<void()>>> tasks_;
  BackgroundTaskIdentifier nextTask_ = 1;
};

}  // namespace ui
