// The launch steps, deep links, notifications, the contact mail and termination.
#include <filesystem>

#include "app/shell/connection_banner.h"
#include "app/shell/device_specification_view_controller.h"
#include "app/shell/rateus.h"
#include "app/shell/shell_test_fixture.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "wickbase/cd_debug_log.h"

namespace {

using namespace sonvelle;

// Each launch() builds a new application and delegate, while settings, user defaults and the clock
// carry over between calls in one test. Launching twice therefore plays a relaunch in the same
// home, which the launch counting below relies on.
class Startup : public sonvelle::testing::ShellTest {
protected:
  std::shared_ptr<AppDelegate> launch(core::Value options = {}) {
    ui::Application::shared().resetForTesting();
    ui::Application::shared().setURLOpener(opener);
    // sharedInstance() caches the delegate on its first call, so the cache is dropped before a new
    // delegate takes over; otherwise a second launch could still be handed the old one.
    AppDelegate::resetForTesting();
    AllProjectViewController::resetForTesting();
    auto delegate = std::make_shared<AppDelegate>();
    crash = std::make_shared<sonvelle::testing::RecordingCrashReporter>();
    // The recorder must be in place before finishLaunching, because the launch steps start the
    // reporter held here.
    delegate->crashReporter = crash;
    ui::Application::shared().setDelegate(delegate);
    ui::Application::shared().finishLaunching(options);
    return delegate;
  }
  std::shared_ptr<sonvelle::testing::RecordingCrashReporter> crash;
};

TEST_F(Startup, TwoLaunchesInOneHome) {
  writeSettings(R"({"crash_report_dsn": "https://0123456789abcdef0123456789abcdef@crash.example/7"})");
  auto first = launch();
  ASSERT_EQ(AppDelegate::sharedInstance(), first);
  auto* launched = findEvent("App_launched");
  ASSERT_TRUE(launched);
  EXPECT_EQ(*launched->parameters, (EventAttributes{{"launch_no", "1"}, {"source", "direct_open"}}));
  EXPECT_EQ(attribution->requests, 1);  // search ads on the first launch only
  ASSERT_EQ(crash->starts.size(), 1u);
  EXPECT_EQ(crash->starts[0].first, "https://0123456789abcdef0123456789abcdef@crash.example/7");
  EXPECT_TRUE(crash->starts[0].second);
  EXPECT_FALSE(wickbase::CDDebugLog::isEnabled());
  EXPECT_FALSE(wickbase::CDDebugLog::isTrackingModeOn());
  auto& connection = wickbase::MRWInternetConnection::sharedInstance();
  EXPECT_EQ(connection.backgroundColor(), (wickbase::MRWInternetConnection::RGBA{1.0, 82 / 255.0, 82 / 255.0, 1.0}));
  EXPECT_EQ(connection.messageTextColor(), (wickbase::MRWInternetConnection::RGBA{1, 1, 1, 1}));
  EXPECT_FALSE(connection.isNotchDevice());
  EXPECT_TRUE(core::UserDefaults::standard().boolForKey(kAskForRating));
  EXPECT_TRUE(core::UserDefaults::standard().dateForKey(kDateFirstOpened).has_value());
  EXPECT_EQ(audio->calls(), (std::vector<std::string>{"category 0"}));
  EXPECT_EQ(first->sessionStartDate.timeIntervalSince1970, now);

  // The root: home alone in the main navigation controller, the launch nib over it for 2 s.
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(first->window->rootViewController());
  ASSERT_TRUE(navigation);
  ASSERT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<AllProjectViewController>(navigation->viewControllers()[0]));
  auto launchView = first->launchView.lock();
  ASSERT_TRUE(launchView);
  EXPECT_EQ(first->window->subviews().back(), launchView);
  // The two checks fall at 1.9 s and 2.1 s, on either side of the 2 s limit.
  advance(1.9);
  EXPECT_TRUE(first->launchView.lock());
  // This local pointer owns the view. Kept any longer, it would hold the view alive after its
  // removal, and the weak launchView could still be locked at the check below.
  launchView.reset();
  advance(0.2);
  EXPECT_FALSE(first->launchView.lock());

  // Cleared by hand so that the true value read after the relaunch can come only from the launch
  // steps and not from the first run.
  core::UserDefaults::standard().setBool(kAskForRating, false);
  now += 60;
  launch();
  launched = findEvent("App_launched");
  EXPECT_EQ(*launched->parameters, (EventAttributes{{"launch_no", "2"}, {"source", "direct_open"}}));
  EXPECT_EQ(attribution->requests, 1);
  EXPECT_TRUE(core::UserDefaults::standard().boolForKey(kAskForRating));
  EXPECT_FALSE(AppDelegate::sharedInstance()->isFirstLaunch());
}

TEST_F(Startup, NoConnectionBannerTakesTheLaunchColours) {
  auto app = launch();
  wickbase::MRWInternetConnection::sharedInstance().showNoInternetAlert();
  idle();
  auto banner = ConnectionBanner::current();
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->superview(), app->window.get());
  EXPECT_EQ(banner->text(), "No Internet Connection");
  EXPECT_TRUE(ui::testing::near(*banner->backgroundColor(), ui::Color(1, 82 / 255.0, 82 / 255.0, 1)));
  EXPECT_TRUE(ui::testing::near(banner->textColor(), ui::Color(1, 1, 1, 1)));
  advance(ConnectionBanner::kSlideSeconds);
  EXPECT_EQ(banner->frame().origin.y, 20);  // below the phone's status bar
  advance(ConnectionBanner::kShowSeconds + ConnectionBanner::kSlideSeconds);
  EXPECT_FALSE(ConnectionBanner::current());
}

// A known key is translated to its table name, and an unknown key is reported as it stands, as
// SomeOtherKey shows.
TEST_F(Startup, LaunchSourceIsTheFirstOptionKeyThroughTheTable) {
  struct Case {
    const char* key;
    const char* source;
  } cases[] = {{launch_option::kURL, "Protocol_Handler"},
               {launch_option::kRemoteNotification, "Push_Notification"},
               {launch_option::kNewsstandDownloads, "Newsstand"},
               {"SomeOtherKey", "SomeOtherKey"}};
  for (const auto& c : cases) {
    core::Value options;
    options[c.key] = "x";
    launch(options);
    EXPECT_EQ(findEvent("App_launched")->parameters->at("source"), c.source) << c.key;
  }
}

// The age counts from the launch at the start of the test. 23 hours and 59 minutes later the user
// is still new; one more minute makes exactly 24 hours, and that already counts as old, so the
// limit itself is excluded.
TEST_F(Startup, NewUserForTheFirst24Hours) {
  auto app = launch();
  now += 23 * 3600 + 59 * 60;
  EXPECT_TRUE(app->isNewUser());
  now += 60;
  EXPECT_FALSE(app->isNewUser());
  EXPECT_EQ(logLines.back(), "Hour difference is 24");
}

TEST_F(Startup, DeepLinks) {
  writeSettings(R"({"store_web_url": "https://store.example/", "store_id": "123456"})");
  auto app = launch();
  std::vector<std::pair<std::string, core::Value>> posted;
  auto& center = core::NotificationCenter::defaultCenter();
  for (const char* name : {"IAMShareVideoNotification", kMusicPromoClickedNotification})
    center.addObserver(
        name, nullptr,
        [&posted](const core::Notification& n) {
          posted.push_back({n.name, n.userInfo});
        },
        this);
  // The query rules show in the rows: a plus sign and %20 both become spaces, so a+b%20c gives "a
  // b c"; of two values for one key the last wins; and a second equals sign ends the value, so
  // only the three UTF-8 bytes before "=ignored" arrive. Scheme matching is case-sensitive, so
  // MRSV posts nothing, just as another scheme or an unknown host does.
  struct Case {
    std::string url;
    std::string posted;       // notification name, "" for none
    std::string postedValue;  // its one user-info value
    int permissionRequests;
  } cases[] = {
      {"mrsv://share?option=a+b%20c&x=1", "IAMShareVideoNotification", "a b c", 0},
      {"mrsv://share?option=first&option=second", "IAMShareVideoNotification", "second", 0},
      {"mrsv://newcontent?category=Happy%20Songs", kMusicPromoClickedNotification, "Happy Songs", 0},
      {"mrsv://newcontent?category=%E2%82%AC=ignored", kMusicPromoClickedNotification, "\xE2\x82\xAC", 0},
      {"mrsv://notification", "", "", 1},
      {"mrsv://moreapps?source=menu", "", "", 0},
      {"mrsv://unknown?option=x", "", "", 0},
      {"MRSV://share?option=x", "", "", 0},
      {"https://share?option=x", "", "", 0},
  };
  for (const auto& c : cases) {
    posted.clear();
    // One delegate and one analytics recorder serve all the rows, so their lists keep growing;
    // each row compares against the length noted just before its link is opened.
    size_t hooked = analytics->openedURLs.size();
    size_t requests = app->notificationService->requestedTypes.size();
    // openURL returns true and passes the link to analytics even when nothing handles it, as the
    // unknown host and the foreign scheme show.
    EXPECT_TRUE(app->openURL(ui::Application::shared(), c.url, {})) << c.url;
    EXPECT_EQ(analytics->openedURLs.size(), hooked + 1) << c.url;
    EXPECT_EQ(app->notificationService->requestedTypes.size(), requests + size_t(c.permissionRequests)) << c.url;
    if (c.posted.empty()) {
      EXPECT_TRUE(posted.empty()) << c.url;
      continue;
    }
    ASSERT_EQ(posted.size(), 1u) << c.url;
    EXPECT_EQ(posted[0].first, c.posted);
    ASSERT_EQ(posted[0].second.size(), 1u) << c.url;
    EXPECT_EQ(posted[0].second.dictionaryValue().begin()->second.stringValue(), c.postedValue) << c.url;
  }
  // The permission answer arrives later on the main queue, so the event and the remote
  // registration can be checked only after idle(). One row asked for permission, hence one
  // registration; the granted mask of 7 is logged as "allowed".
  idle();
  EXPECT_EQ(findEvent("Notification_permission")->parameters->at("permission"), "allowed");
  EXPECT_EQ(app->notificationService->remoteRegistrations, 1);

  // "rate" opens the write-review page 1.0 s later and sets both flags.
  app->openURL(ui::Application::shared(), "mrsv://rate", {});
  // 0.9 s falls short of the 1.0 s delay and the further 0.2 s passes it. The empty list also
  // shows that none of the links in the table reached the opener.
  advance(0.9);
  EXPECT_TRUE(opener->opened.empty());
  advance(0.2);
  EXPECT_EQ(opener->opened, (std::vector<std::string>{"https://store.example/app/id123456?action=write-review"}));
  EXPECT_TRUE(core::UserDefaults::standard().boolForKey(kIsRated));
  EXPECT_TRUE(core::UserDefaults::standard().boolForKey(kVisitReviewPage));
}

TEST_F(Startup, ContactMailNeedsASupportAddressAndCarriesTheSpecificationImage) {
  auto app = launch();
  app->openURL(ui::Application::shared(), "mrsv://contactus", {});
  EXPECT_TRUE(mail->composed.empty());  // no support address set

  writeSettings(R"({"support_mail": "help@sonvelle.example", "store_id": "42"})");
  mail->canSend = false;
  app->showContactUs();
  EXPECT_TRUE(mail->composed.empty());  // no mail program

  mail->canSend = true;
  app->openURL(ui::Application::shared(), "mrsv://contactus", {});
  ASSERT_EQ(mail->composed.size(), 1u);
  const auto& message = mail->composed[0];
  EXPECT_EQ(message.toRecipients, (std::vector<std::string>{"help@sonvelle.example"}));
  EXPECT_EQ(message.subject, "Feedback for Sonvelle");
  EXPECT_EQ(message.body, "<p><br></p><p><br></p><p><br></p>");
  ASSERT_EQ(message.attachments.size(), 1u);
  EXPECT_EQ(message.attachments[0].fileName, "spec.jpg");
  EXPECT_EQ(message.attachments[0].mimeType, "image/jpeg");
  // JPEG data begins with the bytes FF D8, so this checks that the content matches the stated
  // type.
  EXPECT_EQ(message.attachments[0].data.substr(0, 2), "\xFF\xD8");
}

TEST_F(Startup, SpecificationImageShowsTheReviewStatusOnceTheReviewPageWasOpened) {
  writeSettings(R"({"store_id": "42"})");
  launch();
  auto spec = std::make_shared<DeviceSpecifcationViewController>();
  spec->loadViewIfNeeded();
  ASSERT_TRUE(spec->getDeviceSpecificationImage());
  EXPECT_TRUE(spec->lblReviewStatus.lock()->isHidden());
  EXPECT_EQ(spec->lblBundleId.lock()->text(), "app.sonvelle  ||  42");
  EXPECT_EQ(spec->lblAppTitle.lock()->text(), "Sonvelle");
  // The same controller is used again, so the status label must be brought up to date when the
  // image is requested and not only when the view loads.
  Rateus::sharedInstance()->openRateUsPage();
  auto image = spec->getDeviceSpecificationImage();
  EXPECT_FALSE(spec->lblReviewStatus.lock()->isHidden());
  ASSERT_TRUE(image);
  // The panel's size at the screen's scale.
  EXPECT_EQ(image->pixelWidth(), int(spec->viewDeviceSpecView.lock()->bounds().size.width * 2));
}

TEST_F(Startup, NotificationsFromOutside) {
  auto app = launch();
  // Only https has a handler here, so even the app's own mrsv scheme is turned down when it
  // arrives as a notification link.
  opener->schemes = std::set<std::string>{"https"};
  // Starts at -1, which differs from kFetchResultNoData, so a completion that is not called would
  // fail the check.
  int fetchResult = -1;
  app->didReceiveRemoteNotification(core::Value(core::Dictionary{{"deeplink", "https://example.com/x"}}),
                                    [&fetchResult](int r) { fetchResult = r; });
  EXPECT_EQ(fetchResult, AppDelegate::kFetchResultNoData);
  EXPECT_TRUE(opener->opened.empty());  // opened from the main queue
  idle();
  EXPECT_EQ(opener->opened, (std::vector<std::string>{"https://example.com/x"}));
  fetchResult = -1;
  app->didReceiveRemoteNotification(core::Value(core::Dictionary{{"deeplink", "mrsv://rate"}}),
                                    [&fetchResult](int r) { fetchResult = r; });
  app->didReceiveRemoteNotification(core::Value(core::Dictionary{{"other", 1}}), nullptr);
  idle();
  EXPECT_EQ(fetchResult, AppDelegate::kFetchResultNoData);
  EXPECT_EQ(opener->opened.size(), 1u);  // no handler for mrsv, no deeplink at all

  app->didReceiveLocalNotification({});  // active: the user did not open it
  EXPECT_EQ(eventCount("Notification_opened"), 0u);
  // Out of the active state, a local notification counts as opened by the user. The two that
  // follow are summed, so the latest event carries a total of 2.
  ui::Application::shared().resignActive();
  app->didReceiveLocalNotification({});
  app->didReceiveLocalNotification({});
  EXPECT_EQ(findEvent("Notification_opened")->parameters->at("total"), "2");
}

TEST_F(Startup, BackgroundAndTermination) {
  auto app = launch();
  ui::Application::shared().enterBackground();
  // Going to the background starts one task and keeps its identifier in bgTask; cleanBgTask() must
  // both end the task and reset the identifier to invalid.
  EXPECT_EQ(ui::Application::shared().backgroundTaskCount(), 1u);
  EXPECT_NE(app->bgTask, ui::BackgroundTaskInvalid);
  app->cleanBgTask();
  EXPECT_EQ(ui::Application::shared().backgroundTaskCount(), 0u);
  EXPECT_EQ(app->bgTask, ui::BackgroundTaskInvalid);

  std::string tmp = core::Paths::tmp();
  std::filesystem::create_directories(tmp + "/folder/inner");
  std::ofstream(tmp + "/a.mov") << "x";
  ui::Application::shared().terminate();
  // The directory itself has to survive, since is_empty throws for a path that does not exist.
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  EXPECT_EQ(std::count(neighbours->calls.begin(), neighbours->calls.end(), "clearSavedVideo"), 1);
}

}  // namespace
