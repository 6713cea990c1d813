/*
 * Drives the new-project flow from a tap on the home screen to the picker and on to the editor,
 * with the picker library, the photo library and the editor replaced by fakes. The taps run
 * through the real PickerPresenter, so its access check, push guard and stack check are what is
 * tested. Results are read from the navigation stack, the presented screen, the log lines and the
 * recorded analytics events. Access status and the presenter are process-wide, so the fixture
 * resets them around each test, and queued work has to be run with idle() or advance() before
 * anything is checked.
 */
#include "app/shell/picker_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/services/event_tracker.h"
#include "app/services/picker_analytics.h"
#include "app/services/services_test_fixture.h"
#include "app/shell/home_new_project_flow.h"
#include "app/shell/picked_media.h"
#include "platform/core/queue.h"
#include "platform/sys/url_opener.h"
#include "platform/photos/authorization.h"
#include "platform/ui/alert.h"
#include "platform/ui/navigation_controller.h"

namespace sonvelle {
namespace {

using Log = std::shared_ptr<std::vector<std::string>>;
using photos::AuthorizationStatus;

// Keeps what the factory was told, so a test can check the settings on the picker it finds on the
// stack.
class FakePicker : public ui::ViewController {
public:
  // Starts at -1 so that a picker made without a media type can't pass for one with a real type.
  long mediaType = -1;
  std::weak_ptr<ui::ViewController> client, tracker;
  bool show4k = false;
};

class FakePickerFactory : public PickerFactory {
public:
  std::shared_ptr<ui::ViewController> mediaPickerController(
      long mediaType, const std::shared_ptr<ui::ViewController>& client) override {
    auto picker = std::make_shared<FakePicker>();
    picker->mediaType = mediaType;
    picker->client = client;
    // Counts pickers made, which shows whether the presenter reuses its picker.
    ++made;
    return picker;
  }
  void setEventTracker(ui::ViewController& picker, const std::shared_ptr<ui::ViewController>& tracker) override {
    // The static casts here rely on the presenter passing back a picker that this factory made.
    static_cast<FakePicker&>(picker).tracker = tracker;
  }
  void setBoolShouldShow4kVideo(ui::ViewController& picker, bool show) override {
    static_cast<FakePicker&>(picker).show4k = show;
  }
  // The cast gives null for other screens and for a null pointer, which converts to false.
  bool isPicker(const ui::ViewController* vc) const override { return dynamic_cast<const FakePicker*>(vc); }
  int made = 0;
};

// The editor as the new-project road drives it; every call goes into the shared log.
class FakeEditor : public ProjectEditor {
public:
  explicit FakeEditor(Log log) : log_(std::move(log)) {}
  std::shared_ptr<ui::ViewController> controller() override { return screen; }
  void setProjectStatus(int64_t status, std::shared_ptr<Media> m) override {
    log_->push_back("setProjectStatus " + std::to_string(status));
    // The log line holds just the status; the media is kept aside so that a test can check which
    // record arrived.
    media = std::move(m);
  }
  void setNeedShowFirstOnBoard(bool show) override { log_->push_back(show ? "firstOnBoard YES" : "firstOnBoard NO"); }
  void startCurrentProject() override { log_->push_back("startCurrentProject"); }
  void adjustRequiredViewFrame() override { log_->push_back("adjustRequiredViewFrame"); }
  std::shared_ptr<ui::ViewController> makeMusicScreenForNewProject() override {
    log_->push_back("music screen");
    return music;
  }
  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::ViewController> music = std::make_shared<ui::ViewController>();
  std::shared_ptr<Media> media;

private:
  Log log_;
};

// Supplies itself as the home screen, so the flow's pushes and alerts start from the controller at
// the root of the test's stack.
class FakeHome : public ui::ViewController, public HomeNewProjectFlow {
protected:
  std::shared_ptr<ui::ViewController> homeScreen() override { return shared_from_this(); }
};

class PickerBridgeTest : public testing::ServicesTest {
protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Both resets come before the fakes are installed: the next sharedInstance() call then makes a
    // fresh presenter with no picker, no running guard and no library report sent.
    photos::Authorization::resetForTesting();
    PickerPresenter::resetForTesting();
    // Set on the instance, so it replaces a factory that the default maker may have given.
    PickerPresenter::sharedInstance()->setPickerFactory(factory);
    library->status = PickerPhotoLibrary::kAuthorized;
    PickerAnalytics::setDefaultLibrary(library);
    // Counts the calls but hands out the same editor, so a test can tell whether the flow asked
    // for a second one.
    home->makeEditor = [this] {
      ++editorsMade;
      return editor;
    };
    nav = std::make_shared<ui::NavigationController>(home);
    makeWindow(nav);
    idle();
  }
  void TearDown() override {
    // These statics outlive the fixture, so they are cleared before the next test can meet this
    // one's fakes or access status.
    PickerAnalytics::setDefaultLibrary(nullptr);
    PickerPresenter::resetForTesting();
    photos::Authorization::resetForTesting();
    ServicesTest::TearDown();
  }
  // Lets the access request (answered on a worker) and the main-queue hops run.
  void settle() {
    idle();
    // One second is longer than the 0.5 s push guard, so the guard has run out when this returns.
    advance(1);
  }
  bool pickerOnTop() const { return dynamic_cast<FakePicker*>(nav->topViewController()) != nullptr; }
  // What is presented over home (the navigation controller presents for its screens).
  std::shared_ptr<ui::ViewController> presentedOverHome() const {
    // The alert may be attached to home or to its navigation controller, so home is asked first
    // and the controller second.
    auto presented = home->presentedViewController();
    return presented ? presented : nav->presentedViewController();
  }
  std::shared_ptr<ui::AlertController> alert() const {
    return std::dynamic_pointer_cast<ui::AlertController>(presentedOverHome());
  }
  long countLog(const std::string& line) const { return std::count(logLines.begin(), logLines.end(), line); }
  long countEvents(const std::string& name) const {
    // The name is normalised before comparing, so tests can write event names with plain spaces.
    return std::count_if(analytics->events.begin(), analytics->events.end(),
                         [&](const auto& e) { return e.name == EventTracker::normalisedName(name); });
  }

  std::shared_ptr<FakePickerFactory> factory = std::make_shared<FakePickerFactory>();
  std::shared_ptr<FakePickerPhotoLibrary> library = std::make_shared<FakePickerPhotoLibrary>();
  Log log = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<FakeEditor> editor = std::make_shared<FakeEditor>(log);
  int editorsMade = 0;
  std::shared_ptr<FakeHome> home = std::make_shared<FakeHome>();
  std::shared_ptr<ui::NavigationController> nav;
};

// Runs one tap for each access state and answer. Full access, stored or just granted, has to bring
// the picker; the other cases, limited access included, have to end in the settings alert.
TEST_F(PickerBridgeTest, OnlyFullAccessPushesThePicker) {
  struct Case {
    const char* name;
    AuthorizationStatus stored;
    // Empty where the status is already settled and no prompt may appear.
    std::optional<AuthorizationStatus> answer;  // what the user answers at the prompt
    bool pushes;
  };
  const Case cases[] = {
      {"not determined, granted", AuthorizationStatus::NotDetermined, AuthorizationStatus::Authorized, true},
      {"not determined, refused", AuthorizationStatus::NotDetermined, AuthorizationStatus::Denied, false},
      {"not determined, limited", AuthorizationStatus::NotDetermined, AuthorizationStatus::Limited, false},
      {"restricted", AuthorizationStatus::Restricted, std::nullopt, false},
      {"denied", AuthorizationStatus::Denied, std::nullopt, false},
      {"authorised", AuthorizationStatus::Authorized, std::nullopt, true},
      {"limited", AuthorizationStatus::Limited, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An answer given in one case would otherwise still be the stored status in the next.
    photos::Authorization::resetForTesting();
    photos::Authorization::setStatus(c.stored);
    int prompts = 0;
    photos::Authorization::setRequestHook([&prompts, c] {
      ++prompts;
      // A prompt in a case without an answer is refused, and the counter then fails the check
      // below.
      return c.answer.value_or(AuthorizationStatus::Denied);
    });
    // Cleared because the tap of the case before may have left it set, which would stop this one.
    home->boolShouldDisablePickerShowingOption = false;
    home->btnCreateNewPressed(nullptr);
    settle();

    // One prompt for the three undetermined cases, none for the four with a settled status.
    EXPECT_EQ(prompts, c.answer ? 1 : 0);
    EXPECT_EQ(pickerOnTop(), c.pushes);
    if (c.pushes) {
      auto* picker = static_cast<FakePicker*>(nav->topViewController());
      EXPECT_EQ(picker->mediaType, HomeNewProjectFlow::kMediaTypeVideos);
      EXPECT_TRUE(picker->show4k);
      // The home screen has both roles: the picker's client and its event tracker.
      EXPECT_EQ(picker->client.lock(), home);
      EXPECT_EQ(picker->tracker.lock(), home);
      // Takes the picker off the stack; left there, it would make the next case pass or fail by
      // the stack check and not by access.
      nav->popToRootViewController(false);
    } else {
      // An assertion, not an expectation: the lines after it dereference the alert.
      ASSERT_TRUE(alert());
      EXPECT_EQ(alert()->title(), "Permission Denied!");
      EXPECT_EQ(alert()->message(),
                "Sonvelle does not have access to Photo Library. Open Settings and enable access. Thank you.");
      // Dismissed through the presenting controller, which may be home or the navigation
      // controller; a leftover alert would be found by the next case.
      presentedOverHome()->presentingViewController()->dismissViewController(false);
    }
    idle();
  }
}

TEST_F(PickerBridgeTest, SettingsActionOpensTheAppSettings) {
  auto opener = std::make_shared<sys::RecordingURLOpener>();
  // Records the URL, so nothing is opened outside the test.
  ui::Application::shared().setURLOpener(opener);
  photos::Authorization::setStatus(AuthorizationStatus::Denied);
  home->btnCreateNewPressed(nullptr);
  settle();
  ASSERT_TRUE(alert());
  const auto& actions = alert()->actions();
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0]->title, "Cancel");
  EXPECT_EQ(actions[0]->style, ui::AlertActionStyle::Cancel);
  EXPECT_EQ(actions[1]->title, "Settings");
  // Calls the handler directly in place of a tap on the button.
  actions[1]->handler(*actions[1]);
  EXPECT_EQ(opener->opened, (std::vector<std::string>{"app-settings:"}));
}

TEST_F(PickerBridgeTest, TwoTapsWithinTheGuardPushOnce) {
  photos::Authorization::setStatus(AuthorizationStatus::Authorized);
  // Only the address matters: a sender that isn't null makes the call count as a button tap.
  int sender = 0;
  home->btnCreateNewPressed(&sender);
  // 0.3 s is inside the 0.5 s guard, so the second tap comes while the first push still counts as
  // under way.
  advance(0.3);
  home->btnCreateNewPressed(&sender);
  advance(1);
  // Two screens: home and one picker.
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(factory->made, 1);
  // Of the two taps, one is logged as stopped by the flag and one as showing the picker.
  EXPECT_EQ(countLog("btnCreateNewPressed boolShouldDisablePickerShowingOption"), 1);
  EXPECT_EQ(countLog("btnCreateNewPressed showPickerWithAnimation"), 1);
  // Each tap is counted as a visit of the picker; a button tap also as a click.
  EXPECT_EQ(countEvents("Screen"), 2);
  EXPECT_EQ(countEvents("Clicked"), 2);
}

TEST_F(PickerBridgeTest, PickerAlreadyOnTheStackIsNotPushedAgain) {
  photos::Authorization::setStatus(AuthorizationStatus::Authorized);
  auto bridge = PickerPresenter::sharedInstance();
  bridge->embedOn(home, HomeNewProjectFlow::kMediaTypeVideos, false);
  // Lets the first push finish and its guard run out, so the calls that follow are judged by the
  // stack check.
  advance(1);
  // A push under way is refused too.
  bridge->embedOn(home, HomeNewProjectFlow::kMediaTypeVideos, false);
  bridge->embedOn(home, HomeNewProjectFlow::kMediaTypeVideos, false);
  advance(1);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  // Both later calls get as far as the stack check, giving two lines while the stack stays at two
  // screens.
  EXPECT_EQ(countLog("MRWPickerPresenter => Already Presented"), 2);
  // A refused call starts no push, so the flag must not stay set; it would block later attempts.
  EXPECT_FALSE(bridge->boolPickerIsPreparingToPresent);
}

// Opens the picker twice with a return home in between. The presenter holds on to its picker after
// the pop, so the second push has to show the same object.
TEST_F(PickerBridgeTest, SamePickerAfterComingHomeAndOneLibraryReport) {
  photos::Authorization::setStatus(AuthorizationStatus::Authorized);
  home->btnCreateNewPressed(nullptr);
  advance(1);
  auto first = nav->topViewController();
  nav->popToRootViewController(false);
  home->btnCreateNewPressed(nullptr);
  advance(1);
  EXPECT_EQ(nav->topViewController(), first);
  EXPECT_EQ(factory->made, 1);
  // Two pushes but one report, since the presenter remembers that it was sent.
  EXPECT_EQ(countEvents("Picker information"), 1);
}

// Follows one pick through to the editor: the order of the editor calls, the record handed over,
// the resulting stack and the music screen presented on top.
TEST_F(PickerBridgeTest, PickHandsTheFirstRecordToTheEditorUnderTheMusicScreen) {
  photos::Authorization::setStatus(AuthorizationStatus::Authorized);
  home->btnCreateNewPressed(nullptr);
  advance(1);
  // Shared ownership is taken because the picker is still used as an argument after it has been
  // popped.
  auto picker = nav->topViewController()->shared_from_this();
  // The records need no asset: they are told apart by identity alone.
  auto firstRecord = snapwell::Media::initMediaWithPHAsset(nullptr);
  auto secondRecord = snapwell::Media::initMediaWithPHAsset(nullptr);
  home->mediaPickerDidFinishPickingMediaWithInfo(*picker, {firstRecord, secondRecord});
  advance(1);

  // Compares the whole log, so an extra call fails the test as well as a missing or misplaced one.
  EXPECT_EQ(*log, (std::vector<std::string>{"adjustRequiredViewFrame", "setProjectStatus 0", "firstOnBoard YES",
                                            "music screen", "startCurrentProject"}));
  auto picked = std::dynamic_pointer_cast<PickedMedia>(editor->media);
  ASSERT_TRUE(picked);
  // Two records were picked and the first must arrive, wrapped in a PickedMedia but still the same
  // object.
  EXPECT_EQ(picked->record(), firstRecord);
  ASSERT_EQ(nav->viewControllers().size(), 3u);
  EXPECT_EQ(nav->viewControllers()[0], home);
  // The picker stays beneath the editor, so going back from the editor leads to it.
  EXPECT_EQ(nav->viewControllers()[1], picker);
  EXPECT_EQ(nav->viewControllers()[2], editor->screen);
  // The music screen is presented inside a navigation controller of its own, so the wrapper is
  // checked first and its top screen after it.
  auto musicWrapper = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverHome());
  ASSERT_TRUE(musicWrapper);
  EXPECT_TRUE(musicWrapper->isNavigationBarHidden());
  EXPECT_EQ(musicWrapper->modalPresentationStyle, ui::ModalPresentationStyle::FullScreen);
  EXPECT_EQ(musicWrapper->topViewController(), editor->music.get());

  // A second project reuses the editor.
  musicWrapper->presentingViewController()->dismissViewController(false);
  // Back to home alone, so the second pick starts from the same stack as a first one would.
  nav->popToRootViewController(false);
  idle();
  home->mediaPickerDidFinishPickingMediaWithInfo(*picker, {secondRecord});
  advance(1);
  // The count is still 1 after two picks: the maker was called for the first alone.
  EXPECT_EQ(editorsMade, 1);
}

TEST_F(PickerBridgeTest, PickerEventsAsOneTable) {
  struct Case {
    // A member pointer lets one loop call every callback on the same home object.
    void (HomeNewProjectFlow::*callback)();
    const char* log;
    const char* event;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {&HomeNewProjectFlow::pickerBackPressed, "pickerBackPressed", "Clicked", "button name", "back"},
      {&HomeNewProjectFlow::pickerCameraPressed, "pickerCameraPressed", "Clicked", "button name", "camera"},
      {&HomeNewProjectFlow::pickerAssetSelected, "pickerAssetSelected", "Clicked", "button name", "asset"},
      {&HomeNewProjectFlow::pickerAlbumSelected, "pickerAlbumSelected", "Clicked", "button name", "album"},
      {&HomeNewProjectFlow::pickerAlbumChangedBySwipe, "pickerAlbumChangedBySwipe", "Feature used", "feature name",
       "swipe to change"},
      {&HomeNewProjectFlow::pickerCameraUsed, "pickerCameraUsed", "Feature used", "feature name", "camera used"},
      {&HomeNewProjectFlow::pickerFrontCameraUsed, "pickerFrontCameraUsed", "Feature used", "feature name",
       "front camera used"},
      {&HomeNewProjectFlow::pickeriCloudMediaUsed, "pickeriCloudMediaUsed", "Feature used", "feature name",
       "iCloud media used"},
  };
  // The tracker sends names, keys and values with underscores for spaces.
  auto sent = [](const std::string& text) { return EventTracker::normalisedName(text); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    // Emptied so that the first line read below comes from this callback and not from the case
    // before.
    logLines.clear();
    size_t before = analytics->events.size();
    (home.get()->*c.callback)();
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.front(), c.log);
    // Exactly one new event is expected; the check stops the test before lastEvent() could read an
    // older one.
    ASSERT_EQ(analytics->events.size(), before + 1);
    EXPECT_EQ(lastEvent().name, sent(c.event));
    ASSERT_TRUE(lastEvent().parameters);
    // Compares the full set of parameters, so one that is missing, changed or added fails the
    // case.
    EXPECT_EQ(*lastEvent().parameters,
              (EventAttributes{{sent("screen name"), "picker"}, {sent(c.key), sent(c.value)}}));
  }
}

}  // namespace
}  // namespace sonvelle
