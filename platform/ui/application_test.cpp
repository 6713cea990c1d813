// The application object: life-cycle order and notifications, interaction switch, idle
// timer, URL opening, background tasks and device profiles.
#include "platform/core/notification_center.h"
#include "platform/sys/url_opener.h"
#include "platform/ui/test_support.h"

namespace {

using namespace ui;
using Log = std::vector<std::string>;

class Apps : public ui::testing::UITest {};

// Writes its callbacks to a log shared with the notification observers, marking them "d." where
// the observers write "n.", so one list shows how the two kinds interleave.
class Delegate : public ApplicationDelegate {
public:
  explicit Delegate(Log* log) : log(log) {}
  bool didFinishLaunching(Application&, const core::Value&) override {
    log->push_back("d.didFinishLaunching");
    return true;
  }
  void willResignActive(Application&) override { log->push_back("d.willResignActive"); }
  void didBecomeActive(Application&) override { log->push_back("d.didBecomeActive"); }
  void didEnterBackground(Application&) override { log->push_back("d.didEnterBackground"); }
  void willEnterForeground(Application&) override { log->push_back("d.willEnterForeground"); }
  void willTerminate(Application&) override { log->push_back("d.willTerminate"); }
  // Borrowed from the test, which keeps the vector as a local, so callbacks must not arrive after
  // the test body has ended.
  Log* log;
};

// Checks that the delegate hears of a change before the matching notification is posted, and that
// a single call may cause several transitions, by comparing one combined log.
TEST_F(Apps, LifeCycleTellsTheDelegateThenPostsInOrder) {
  Log log;
  auto& center = core::NotificationCenter::defaultCenter();
  // Lends only its address, as the token that ties the observers together so that one call can
  // remove them; the value is not read.
  int owner = 0;
  for (const char* name : {ApplicationDidFinishLaunchingNotification, ApplicationWillResignActiveNotification,
                           ApplicationDidBecomeActiveNotification, ApplicationDidEnterBackgroundNotification,
                           ApplicationWillEnterForegroundNotification, ApplicationWillTerminateNotification}) {
    // Dropping the first 13 characters of the name must leave a tail such as
    // "DidFinishLaunchingNotification", which is what the expected log holds; a name prefix of
    // another length would fail the comparison.
    center.addObserver(
        name, nullptr, [&log](const core::Notification& n) { log.push_back("n." + n.name.substr(13)); }, &owner);
  }
  auto& app = Application::shared();
  app.setDelegate(std::make_shared<Delegate>(&log));
  // Launching also makes the application active: the expected log has didBecomeActive straight
  // after didFinishLaunching, with no call to becomeActive in between.
  app.finishLaunching();
  EXPECT_EQ(app.applicationState(), ApplicationState::Active);
  app.enterBackground();  // minimise: resigns first
  EXPECT_EQ(app.applicationState(), ApplicationState::Background);
  // Returning brings two steps as well, willEnterForeground and then didBecomeActive.
  app.enterForeground();
  app.resignActive();  // focus lost
  app.resignActive();  // no second time
  app.becomeActive();
  // The application is active again here, so the log must show it resigning before it terminates.
  app.terminate();
  // The observers hold a reference to the local log, so they have to go before it is destroyed.
  center.removeObserversFor(&owner);
  EXPECT_EQ(log, (Log{"d.didFinishLaunching",  "n.DidFinishLaunchingNotification",
                      "d.didBecomeActive",     "n.DidBecomeActiveNotification",
                      "d.willResignActive",    "n.WillResignActiveNotification",
                      "d.didEnterBackground",  "n.DidEnterBackgroundNotification",
                      "d.willEnterForeground", "n.WillEnterForegroundNotification",
                      "d.didBecomeActive",     "n.DidBecomeActiveNotification",
                      "d.willResignActive",    "n.WillResignActiveNotification",
                      "d.didBecomeActive",     "n.DidBecomeActiveNotification",
                      "d.willResignActive",    "n.WillResignActiveNotification",
                      "d.willTerminate",       "n.WillTerminateNotification"}));
}

TEST_F(Apps, SwitchesAreRecordedAndNestingCounts) {
  auto& app = Application::shared();
  app.setIdleTimerDisabled(true);
  app.setIdleTimerDisabled(true);
  app.setIdleTimerDisabled(false);
  EXPECT_FALSE(app.isIdleTimerDisabled());  // a switch, not a counter
  app.beginIgnoringInteractionEvents();
  app.beginIgnoringInteractionEvents();
  // Two begins and one end leave one begin open, so events are still ignored.
  app.endIgnoringInteractionEvents();
  EXPECT_TRUE(app.isIgnoringInteractionEvents());
  app.endIgnoringInteractionEvents();
  app.endIgnoringInteractionEvents();  // extra ends do not go below zero
  EXPECT_FALSE(app.isIgnoringInteractionEvents());
  // One begin must be enough after the surplus end. Had the count dropped to -1, this call would
  // only bring it back to 0 and the next check would fail.
  app.beginIgnoringInteractionEvents();
  EXPECT_TRUE(app.isIgnoringInteractionEvents());
  // Balances the begin above, because the application object is shared and would carry the open
  // begin beyond this test.
  app.endIgnoringInteractionEvents();
}

TEST_F(Apps, URLsGoToTheOpener) {
  auto fake = std::make_shared<sys::RecordingURLOpener>();
  auto& app = Application::shared();
  app.setURLOpener(fake);
  std::vector<int> results;
  app.openURL(Application::OpenSettingsURLString, {}, [&](bool ok) { results.push_back(ok); });
  // The refused URL must still get its completion, with false, and must not show up in the
  // opener's record.
  app.openURL("-oops", {}, [&](bool ok) { results.push_back(ok); });
  EXPECT_TRUE(app.canOpenURL("https://example.com"));
  EXPECT_FALSE(app.canOpenURL("not a url"));
  EXPECT_EQ(fake->opened, Log{"app-settings:"});
  // The bools are stored as ints, 1 for the settings URL and 0 for the refused one. Nothing is
  // waited for, so both completions must have run by now.
  EXPECT_EQ(results, (std::vector<int>{1, 0}));
}

TEST_F(Apps, BackgroundTasksEndOrExpire) {
  auto& app = Application::shared();
  int expired = 0;
  auto a = app.beginBackgroundTask("BGSave", [&] { ++expired; });
  auto b = app.beginBackgroundTask("Music", [&] { ++expired; });
  EXPECT_NE(a, BackgroundTaskInvalid);
  EXPECT_NE(a, b);
  app.endBackgroundTask(b);
  app.expireBackgroundTasks();
  // Task b was ended before the expiry, so its handler stays silent and only the one for a counts.
  EXPECT_EQ(expired, 1);
  app.endBackgroundTask(a);
  EXPECT_EQ(app.backgroundTaskCount(), 0u);
}

TEST_F(Apps, DeviceProfiles) {
  struct Case {
    const char* name;
    double w, h, scale, top, bottom;
    UserInterfaceIdiom idiom;
  } cases[] = {{"phone", 375, 667, 2, 20, 0, UserInterfaceIdiom::Phone},
               {"notch", 375, 812, 3, 44, 34, UserInterfaceIdiom::Phone},
               {"pad", 1024, 1366, 2, 24, 20, UserInterfaceIdiom::Pad}};
  for (const auto& c : cases) {
    auto p = DeviceProfile::named(c.name);
    // Must be an ASSERT: the next line dereferences the optional.
    ASSERT_TRUE(p) << c.name;
    // The profile is set on the device alone, and the screen's size and scale are expected to
    // follow it.
    Device::current().setProfile(*p);
    EXPECT_EQ(Screen::main().bounds().size, (core::Size{c.w, c.h}));
    EXPECT_EQ(Screen::main().scale(), c.scale);
    EXPECT_EQ(Device::current().profile().safeAreaInsets.top, c.top);
    EXPECT_EQ(Device::current().profile().safeAreaInsets.bottom, c.bottom);
    EXPECT_EQ(Device::current().userInterfaceIdiom(), c.idiom);
    EXPECT_FALSE(Device::current().machine().empty());
  }
  EXPECT_FALSE(DeviceProfile::named("watch"));
}

}  // namespace
