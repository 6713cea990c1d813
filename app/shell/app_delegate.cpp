/*
 * Runs the app's life cycle: launch set-up, link and notification handling, the contact mail and
 * cleaning up at exit. Launch starts the services, updates the stored launch count, then puts the
 * home screen in a navigation controller under a launch view that goes after 2 s. Links are split
 * into scheme, host and query, and the host chooses between a notification post and a call on this
 * object. Launch count, first-open date and opened-notification count live in the user defaults,
 * so they outlast a run; session start and thumbnails live in memory.
 */
#include "app/shell/app_delegate.h"

#include <filesystem>

#include <fmt/format.h>

#include "app/services/analytic_config.h"
#include "app/services/app_storyboard.h"
#include "app/services/device_detector.h"
#include "app/services/event_tracker.h"
#include "app/services/remote_config_manager.h"
#include "app/services/search_ads_events.h"
#include "app/services/shell_neighbours.h"
#include "app/shell/all_project_view_controller.h"
#include "app/shell/connection_banner.h"
#include "app/shell/deep_link_query.h"
#include "app/shell/device_specification_view_controller.h"
#include "app/shell/rateus.h"
#include "platform/cloud/crash_log.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "app/shell/shell_settings.h"
#include "platform/core/settings.h"
#include "platform/core/user_defaults.h"
#include "platform/sys/audio_session.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/window.h"
#include "wickbase/cd_debug_log.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

namespace {

std::mutex sharedMutex;
// Callers must hold sharedMutex while they use the returned reference, since it exposes the cache
// itself.
std::shared_ptr<AppDelegate>& sharedSlot() {
  static std::shared_ptr<AppDelegate> cached;
  return cached;
}

class CrashLogReporter : public CrashReporter {
public:
  void start(const std::string& dsn, bool debug) override { cloud::CrashLog::start(dsn, debug); }
};

struct LinkParts {
  std::string scheme, host, query;
};

// "scheme://host/path?query#fragment", read as written (the scheme is compared exactly).
LinkParts splitLink(const std::string& url) {
  LinkParts parts;
  size_t colon = url.find(':');
  if (colon == std::string::npos) return parts;
  parts.scheme = url.substr(0, colon);
  std::string rest = url.substr(colon + 1);
  // The fragment goes first, so a question mark inside it is not taken for the start of the query.
  if (size_t hash = rest.find('#'); hash != std::string::npos) rest.resize(hash);
  if (size_t question = rest.find('?'); question != std::string::npos) {
    parts.query = rest.substr(question + 1);
    rest.resize(question);
  }
  // Only a link with two slashes after the colon gets a host; "mrsv:rate" leaves it empty, and
  // dispatchDeepLink then matches nothing. When no slash follows the host, find gives npos and
  // substr takes the rest.
  if (rest.starts_with("//")) {
    rest = rest.substr(2);
    parts.host = rest.substr(0, rest.find('/'));
  }
  return parts;
}

std::string sourceForLaunchOption(const std::string& key) {
  static const std::map<std::string, std::string> table = {
      {launch_option::kURL, "Protocol Handler"},
      {launch_option::kSourceApplication, "Another App"},
      {launch_option::kLocalNotification, "Local Notification"},
      {launch_option::kRemoteNotification, "Push Notification"},
      {launch_option::kAnnotation, "Annotation Key"},
      {launch_option::kLocation, "Location Event"},
      {launch_option::kNewsstandDownloads, "Newsstand"},
  };
  auto it = table.find(key);
  return it == table.end() ? key : it->second;
}

// A payload value as its text form ("%@").
std::string textForm(const core::Value& value) {
  // Strings are returned bare, since serialising one as JSON would put quotes round it and spoil a
  // link. Null becomes an empty string, which the caller takes as no link.
  if (value.isString()) return value.stringValue();
  if (value.isNull()) return "";
  return core::serializeJSON(value);
}

}  // namespace

// The answer is queued on the main queue, so a caller must not count on having it when this
// returns. The mask is copied at the call, so changing grantedMask afterwards does not alter an
// answer under way.
void NotificationService::registerUserNotificationSettings(int types, std::function<void(int granted)> answer) {
  requestedTypes.push_back(types);
  int granted = grantedMask;
  core::Queue::main().async([answer = std::move(answer), granted] {
    if (answer) answer(granted);
  });
}

AppDelegate::AppDelegate() : crashReporter(std::make_shared<CrashLogReporter>()) {}
AppDelegate::~AppDelegate() = default;

// A failed lookup is not cached: while the application has no delegate of this type the result is
// null and the next call tries again. Once found, the strong reference keeps the delegate alive
// until resetForTesting drops it.
std::shared_ptr<AppDelegate> AppDelegate::sharedInstance() {
  std::lock_guard lock(sharedMutex);
  auto& cached = sharedSlot();
  if (!cached) cached = std::dynamic_pointer_cast<AppDelegate>(ui::Application::shared().delegate());
  return cached;
}

void AppDelegate::resetForTesting() {
  std::lock_guard lock(sharedMutex);
  sharedSlot().reset();
}

// ---- Launch ----

bool AppDelegate::didFinishLaunching(ui::Application& app, const core::Value& launchOptions) {
  // The platform makes the window before the delegate hears of the launch.
  if (!window) window = std::make_shared<ui::Window>();
  auto& connection = wickbase::MRWInternetConnection::sharedInstance();
  connection.initialSettingForNotchDeive(DeviceDetector::isNotchIPhone());
  crashReporter->start(core::Settings::shared().string(core::setting::kCrashReportDSN), true);
  wickbase::CDDebugLog::setDebugModeOn(false);
  wickbase::CDDebugLog::setTrackingModeOn(false);
  AnalyticConfig::configureAnalytics();
  RemoteConfigManager::sharedInstance().enableWithDevMode(AnalyticConfig::isTestFlightMode() ||
                                                          AnalyticConfig::isSimulatorMode());
  setThumbnailImageArray({});
  // Raises the launch count before the home screen is made. On a second launch the stored count is
  // still 1 until this runs, and isFirstLaunch would answer true.
  tagLaunchSource(launchOptions);
  startNewSession();
  connection.setBackgroundColor({1.0, 82 / 255.0, 82 / 255.0, 1.0}, {1.0, 1.0, 1.0, 1.0});
  core::UserDefaults::standard().setBool(kAskForRating, true);
  sessionStartDate = core::Date::now();
  presentAllProjectAsLaunchVC();
  // Called for its side effect: the first run stores the first-open date here. The answer is not
  // used.
  isNewUser();
  (void)sys::AudioSession::sharedInstance().setCategory(sys::AudioSessionCategory::Ambient);
  ConnectionBanner::install(window);
  (void)app;
  return true;
}

void AppDelegate::presentAllProjectAsLaunchVC() {
  auto home = AppStoryboard::storyboard(AllProjectViewController::kStoryboard)
                  ->viewControllerByStoryboardID(AllProjectViewController::kIdentifier);
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(
      AppStoryboard::storyboard()->viewControllerByStoryboardID("NavigationController"));
  if (!navigation) navigation = std::make_shared<ui::NavigationController>();
  if (home) navigation->setViewControllers({home});

  auto launchViews = ui::Nib::instantiate("LaunchScreen");
  if (!launchViews.empty() && launchViews.front()) {
    auto launch = launchViews.front();
    launch->setFrame(ui::Screen::main().bounds());
    window->addSubview(launch);
    launchView = launch;
  }
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  // The launch view stays on top of the root's view until it goes.
  if (auto launch = launchView.lock()) window->bringSubviewToFront(launch.get());
  std::weak_ptr<ui::View> weakLaunch = launchView;
  core::Queue::main().asyncAfter(2.0, [weakLaunch] {
    if (auto launch = weakLaunch.lock()) launch->removeFromSuperview();
  });
}

void AppDelegate::tagLaunchSource(const core::Value& launchOptions) {
  std::string source = "direct open";
  // Only the dictionary's first key names the source; when several options come together the
  // others are not reported.
  if (launchOptions.isDictionary() && !launchOptions.dictionaryValue().empty())
    source = sourceForLaunchOption(launchOptions.dictionaryValue().begin()->first);
  auto& defaults = core::UserDefaults::standard();
  int64_t before = defaults.integerForKey(kTotalApplicationLaunched);
  int64_t launches = before + 1;
  defaults.setInteger(kTotalApplicationLaunched, launches);
  EventTracker::tagEvent("App launched", {{"launch no", fmt::format("{}", launches)}, {"source", source}});
  // An unset integer default reads as 0, so this holds on the first counted launch, the one tagged
  // as number 1.
  if (before == 0) SearchAdsEvents::sharedInstance().trackSearchAdAttributes();
}

bool AppDelegate::isNewUser() {
  auto& defaults = core::UserDefaults::standard();
  core::Date now = core::Date::now();
  core::Date first = now;
  if (auto stored = defaults.dateForKey(kDateFirstOpened))
    first = *stored;
  else
    defaults.setDate(kDateFirstOpened, now);
  // The cast drops the fraction, so 23 h 59 min gives 23 and still counts as new, while exactly 24
  // h does not. On the first call, first equals now, giving 0.
  auto hours = int64_t(now.timeIntervalSince(first) / 3600);
  core::log("Hour difference is {}", hours);
  return hours < 24;
}

// Counts of 0 and 1 both answer true: 0 is the state before tagLaunchSource has run on a fresh
// install, 1 the state after it.
bool AppDelegate::isFirstLaunch() const {
  return core::UserDefaults::standard().integerForKey(kTotalApplicationLaunched) < 2;
}

void AppDelegate::startNewSession() { sessionStartDate = core::Date::now(); }

void AppDelegate::endSession() {
  core::log("Session length {} s", sessionLenghtInSeconds());
  startNewSession();
}

int64_t AppDelegate::sessionLenghtInSeconds() const {
  return int64_t(core::Date::now().timeIntervalSince(sessionStartDate));
}

// The pointer is not owned by the caller: it is good only while the window's controllers keep that
// screen alive, so it should not be stored.
ui::ViewController* AppDelegate::visibleViewController() const {
  if (!window) return nullptr;
  auto root = window->rootViewController();
  if (auto* navigation = dynamic_cast<ui::NavigationController*>(root.get()))
    return navigation->visibleViewController();
  return root.get();
}

// Returns a copy made under the lock, so a caller can walk the list while another thread replaces
// it. The images themselves are shared, not copied.
std::vector<std::shared_ptr<ui::Image>> AppDelegate::thumbnailImageArray() const {
  std::lock_guard lock(thumbnailsMutex_);
  return thumbnailImageArray_;
}

void AppDelegate::setThumbnailImageArray(std::vector<std::shared_ptr<ui::Image>> images) {
  std::lock_guard lock(thumbnailsMutex_);
  thumbnailImageArray_ = std::move(images);
}

// ---- Deep links ----

bool AppDelegate::openURL(ui::Application&, const std::string& url, const core::Value&) {
  return openURLFromSource(url, "", core::Value::dictionary());
}

// Own links are acted on here, but each link goes on to AnalyticConfig as well, and the result is
// its answer alone; it does not tell whether the host was known.
bool AppDelegate::openURLFromSource(const std::string& url, const std::string&, const core::Value&) {
  LinkParts link = splitLink(url);
  if (link.scheme == "mrsv") dispatchDeepLink(link.host, parseDeepLinkQuery(link.query));
  return AnalyticConfig::openURL(url);
}

// Hosts are compared exactly and an unknown one does nothing. The value helper keeps a missing key
// apart from an empty one, which decides whether share and newcontent put an entry in info.
void AppDelegate::dispatchDeepLink(const std::string& host, const std::map<std::string, std::string>& query) {
  auto value = [&query](const std::string& key) -> std::optional<std::string> {
    auto it = query.find(key);
    return it == query.end() ? std::nullopt : std::optional(it->second);
  };
  auto& center = core::NotificationCenter::defaultCenter();
  if (host == "moreapps") {
    openMoreappsScreen(value("source").value_or(""));
  } else if (host == "rate") {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    core::Queue::main().asyncAfter(1.0, [weak] {
      if (auto self = weak.lock()) self->showRatingView();
    });
  } else if (host == "share") {
    auto option = value("option");
    core::log("Share option {}", option.value_or("(none)"));
    core::Value info = core::Value::dictionary();
    if (option) info["option"] = *option;
    center.post("IAMShareVideoNotification", nullptr, info);
  } else if (host == "notification") {
    requstingPermissionForPushNotification();
  } else if (host == "contactus") {
    showContactUs();
  } else if (host == "newcontent") {
    core::Value info = core::Value::dictionary();
    if (auto category = value("category")) info["CATEGORY_NAME"] = *category;
    center.post(kMusicPromoClickedNotification, nullptr, info);
  }
}

void AppDelegate::showRatingView() { Rateus::sharedInstance()->openRateUsPage(); }

void AppDelegate::openMoreappsScreen(const std::string& source) {
  // Finds the top presented screen; there is no more-apps page to show on it.
  ui::ViewController* top = AppStoryboard::visibleViewController(nullptr);
  core::log("More apps ({}) from {}", source, top ? top->title() : "nothing");
}

// ---- Notifications ----

void AppDelegate::didReceiveRemoteNotification(const core::Value& payload, std::function<void(int)> completion) {
  core::log("Dictionary {}", core::serializeJSON(payload));
  std::string link = textForm(payload["deeplink"]);
  auto& app = ui::Application::shared();
  if (!link.empty() && app.canOpenURL(link))
    core::Queue::main().async([link] { ui::Application::shared().openURL(link); });
  if (completion) completion(kFetchResultNoData);
}

void AppDelegate::didReceiveLocalNotification(const core::Value&) {
  // As in UIKit, the call also comes while the app is in front, when nobody tapped anything; such
  // deliveries are not counted as opened.
  if (ui::Application::shared().applicationState() != ui::ApplicationState::Active) sendNotificationEvent();
}

void AppDelegate::sendNotificationEvent() {
  auto& defaults = core::UserDefaults::standard();
  int64_t opened = defaults.integerForKey(kNotificationOpened) + 1;
  defaults.setInteger(kNotificationOpened, opened);
  EventTracker::tagEvent("Notification opened", {{"total", fmt::format("{}", opened)}});
}

void AppDelegate::requstingPermissionForPushNotification() {
  auto service = notificationService;
  if (!service) return;
  if (service->supportsUserNotificationSettings()) {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    service->registerUserNotificationSettings(7, [weak](int granted) {
      if (auto self = weak.lock()) self->didRegisterUserNotificationSettings(granted);
    });
    service->registerForRemoteNotifications();
  } else {
    service->registerForRemoteNotificationTypes(7);
  }
}

void AppDelegate::didRegisterUserNotificationSettings(int grantedTypes) {
  EventTracker::tagEvent("Notification permission", {{"permission", grantedTypes != 0 ? "allowed" : "denied"}});
}

// ---- Contact mail ----

void AppDelegate::showContactUs() {
  auto composer = sys::MailComposer::shared();
  std::string support = core::Settings::shared().string(shell_setting::kSupportMail);
  // Returns without telling the user when there is no support address, no composer or no way to
  // send mail.
  if (support.empty() || !composer || !composer->canSendMail()) return;
  sys::MailMessage message;
  message.toRecipients = {support};
  message.subject = "Feedback for Sonvelle";
  message.body = "<p><br></p><p><br></p><p><br></p>";
  message.bodyIsHTML = true;

  auto specification = std::make_shared<DeviceSpecifcationViewController>();
  auto root = window ? window->rootViewController() : nullptr;
  auto panel = specification->view();
  // Hidden before it joins the root's view, so the panel does not flash on screen while its JPEG
  // is made; it is taken out again right after. Without a root it is rendered unattached.
  panel->setHidden(true);
  if (root) root->view()->addSubview(panel);
  auto jpeg = specification->specificationJPEG();
  panel->removeFromSuperview();
  if (jpeg) message.attachments.push_back({*jpeg, "image/jpeg", "spec.jpg"});

  auto result = composer->compose(message);
  if (result)
    core::log("Contact mail finished ({})", int(*result));
  else
    core::log("Contact mail failed: {}", result.error().describe());
}

// ---- Life cycle ----

void AppDelegate::didBecomeActive(ui::Application&) { AnalyticConfig::applicationDidBecomeActive(); }

void AppDelegate::didEnterBackground(ui::Application& app) {
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  // iOS expects a background task to be ended before its time is up, or it may kill the app, so
  // the expiry block ends it. The block reads bgTask when it runs, by which time the identifier
  // has been stored.
  bgTask = app.beginBackgroundTask("BGSave", [weak] {
    auto self = weak.lock();
    if (!self) return;
    ui::Application::shared().endBackgroundTask(self->bgTask);
    self->bgTask = ui::BackgroundTaskInvalid;
  });
  endSession();
}

void AppDelegate::cleanBgTask() {
  auto& app = ui::Application::shared();
  core::log("backgroundTimeRemaining :: {:f}", app.backgroundTimeRemaining());
  app.endBackgroundTask(bgTask);
  bgTask = ui::BackgroundTaskInvalid;
}

void AppDelegate::willTerminate(ui::Application&) {
  endSession();
  clearTempDirectoryFiles();
  ShellNeighbours::shared()->clearSavedVideo();
}

void AppDelegate::clearTempDirectoryFiles() {
  std::string folder = core::Paths::tmp();
  std::error_code ec;
  std::vector<std::string> names;
  // Names are collected before anything is removed, because deleting entries during the walk
  // leaves it unspecified whether the iterator still sees them.
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    names.push_back(it->path().filename().string());
  for (const auto& name : names) {
    std::string path = folder + "/" + name;
    std::error_code removeError;
    // Subfolders go with their contents; a failure is logged and the loop goes on to the next
    // name.
    std::filesystem::remove_all(path, removeError);
    if (removeError)
      core::log("NSTemporaryDirectory RemoveFile ERROR {}", removeError.message());
    else
      core::log("NSTemporaryDirectory RemoveFile {}", path);
  }
}

}  // namespace sonvelle
