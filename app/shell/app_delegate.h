#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/sys/mail_composer.h"
#include "platform/ui/application.h"
#include "platform/ui/image.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// Launch-option keys of the platform, as the launch source table names them.
namespace launch_option {
inline constexpr const char* kURL = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* kSourceApplication = "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr const char* kLocalNotification = "UIApplicationLaunchOptionsLocalNotificationKey";
inline constexpr const char* kRemoteNotification = "UIApplicationLaunchOptionsRemoteNotificationKey";
inline constexpr const char* kAnnotation = "UIApplicationLaunchOptionsAnnotationKey";
inline constexpr const char* kLocation = "UIApplicationLaunchOptionsLocationKey";
inline constexpr const char* kNewsstandDownloads = "UIApplicationLaunchOptionsNewsstandDownloadsKey";
}  // namespace launch_option

inline constexpr const char* kTotalApplicationLaunched = "TotalApplicationLaunched";
inline constexpr const char* kDateFirstOpened = "DATE_FIRST_OPENED";
inline constexpr const char* kAskForRating = "AskForRating";
inline constexpr const char* kNotificationOpened = "Notification opened";

// The crash reporter the launch starts (platform/cloud's crash log: nothing is sent).
class CrashReporter {
public:
  virtual ~CrashReporter() = default;
  virtual void start(const std::string& dsn, bool debug) = 0;
};

// The push-notification service. There is none here: permission requests are recorded and
// answered with alert, badge and sound (mask 7); notifications arrive only from tests.
class NotificationService {
public:
  virtual ~NotificationService() = default;
  virtual bool supportsUserNotificationSettings() const { return true; }
  // The answer (the granted type mask) comes later, on the main queue.
  virtual void registerUserNotificationSettings(int types, std::function<void(int granted)> answer);
  virtual void registerForRemoteNotifications() { ++remoteRegistrations; }
  virtual void registerForRemoteNotificationTypes(int types) { legacyTypes.push_back(types); }
  std::vector<int> requestedTypes;
  std::vector<int> legacyTypes;
  int remoteRegistrations = 0;
  int grantedMask = 7;
};

// The application delegate: the launch steps, the life cycle, deep links ("mrsv"),
// notifications and the contact mail.
class AppDelegate : public ui::ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
  AppDelegate();
  ~AppDelegate() override;

  // The shared application's delegate, cached on first call.
  static std::shared_ptr<AppDelegate> sharedInstance();
  static void resetForTesting();  // forgets the cached delegate

  bool didFinishLaunching(ui::Application& app, const core::Value& launchOptions) override;
  void didBecomeActive(ui::Application& app) override;
  void didEnterBackground(ui::Application& app) override;
  void willTerminate(ui::Application& app) override;
  bool openURL(ui::Application& app, const std::string& url, const core::Value& options) override;
  bool openURLFromSource(const std::string& url, const std::string& sourceApplication, const core::Value& annotation);

  ui::ViewController* visibleViewController() const;
  bool isNewUser();
  bool isFirstLaunch() const;
  void startNewSession();
  void endSession();
  int64_t sessionLenghtInSeconds() const;
  void tagLaunchSource(const core::Value& launchOptions);

  void showRatingView();
  void openMoreappsScreen(const std::string& source);
  void requstingPermissionForPushNotification();
  void didRegisterUserNotificationSettings(int grantedTypes);
  void sendNotificationEvent();
  void showContactUs();
  void presentAllProjectAsLaunchVC();
  void cleanBgTask();
  void clearTempDirectoryFiles();

  void didReceiveRemoteNotification(const core::Value& payload, std::function<void(int fetchResult)> completion);
  void didReceiveLocalNotification(const core::Value& notification);

  std::vector<std::shared_ptr<ui::Image>> thumbnailImageArray() const;
  void setThumbnailImageArray(std::vector<std::shared_ptr<ui::Image>> images);
  core::Date sessionStartDate;
  ui::BackgroundTaskIdentifier bgTask = ui::BackgroundTaskInvalid;
  std::weak_ptr<ui::View> launchView;  // the "LaunchScreen" nib while it lies over the window

  // Stand-ins for the outside services, replaceable by tests.
  std::shared_ptr<CrashReporter> crashReporter;
  std::shared_ptr<NotificationService> notificationService = std::make_shared<NotificationService>();

  static constexpr int kFetchResultNoData = 1;

private:
  void dispatchDeepLink(const std::string& host, const std::map<std::string, std::string>& query);
  mutable std::mutex thumbnailsMutex_;
  std::vector<std::shared_ptr<ui::Image>> thumbnailImageArray_;
};

}  // namespace sonvelle
