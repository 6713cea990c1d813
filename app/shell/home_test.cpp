// Home on the virtual clock: the start-up fetch and its tasks, appearances, the first-launch
// picker, settings and promotions.
#include "app/shell/settings_view_controller.h"
#include "app/shell/shell_test_fixture.h"
#include "app/shell/video_launch_screen_vc.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace {

using namespace sonvelle;

// Home is held by the navigation controller, the window and the test's own pointer, so a test that
// wants it destroyed has to let go of all three.
class Home : public sonvelle::testing::ShellTest {
protected:
  // Home as the app shows it: the root of a navigation controller in the window.
  std::shared_ptr<AllProjectViewController> showHome() {
    auto home = std::make_shared<AllProjectViewController>();
    navigation = std::make_shared<ui::NavigationController>(home);
    makeWindow(navigation);
    idle();
    return home;
  }
  // Each run of the start-up tasks is counted by one call recorded on the neighbours, so 0 means
  // not yet run and 2 would mean run twice.
  size_t taskRuns() const {
    return size_t(std::count(neighbours->calls.begin(), neighbours->calls.end(), "startMusicCatalogue"));
  }
  std::shared_ptr<ui::NavigationController> navigation;
};

// Times count from the end of the main clip. The answer comes at 3 s and the tasks follow 0.2 s
// later: at 3.19 s none has run, at 3.21 s one has, and the launch video goes with it. The last
// step reaches 12.21 s, where the fallback would have run them again if the answer had not already
// settled it.
TEST_F(Home, AnswerAfterThreeSecondsRunsTheTasksOnceAtThreePointTwo) {
  auto home = showHome();
  ASSERT_TRUE(home->videoLaunchScreenVC);  // the launch video lies over home
  home->playerReachEnd();                  // the main clip ended: T
  home->playerReachEnd();                  // a second end starts nothing
  EXPECT_EQ(config->calls, (std::vector<std::string>{"fetch 0"}));
  advance(3);
  config->answerFetch(RemoteConfigFetchStatus::Success);
  idle();
  EXPECT_TRUE(home->remoteConfigFetched);
  EXPECT_EQ(eventCount("Remote_config"), 1u);
  advance(0.19);
  EXPECT_EQ(taskRuns(), 0u);
  EXPECT_TRUE(home->videoLaunchScreenVC);
  advance(0.02);
  EXPECT_EQ(taskRuns(), 1u);
  EXPECT_FALSE(home->videoLaunchScreenVC);
  EXPECT_EQ(promotions->reads, 1);
  advance(9);  // past the 12 s fallback
  EXPECT_EQ(taskRuns(), 1u);
  EXPECT_EQ(eventCount("Remote_config"), 1u);
}

TEST_F(Home, NoAnswerRunsTheTasksFromTheFallback) {
  auto home = showHome();
  home->playerReachEnd();
  advance(12.19);
  EXPECT_EQ(taskRuns(), 0u);
  advance(0.02);
  EXPECT_EQ(taskRuns(), 1u);
  advance(2.8);  // the answer at 15 s
  config->answerFetch(RemoteConfigFetchStatus::Failure, core::Error{"config", 1, "offline"});
  advance(1);
  EXPECT_EQ(taskRuns(), 1u);
}

// The answer has been taken but the 0.2 s delay is still open when home is released. The expired
// pointer proves that the waiting tasks don't keep home alive, and the extra second lets the delay
// run out with no home to act on.
TEST_F(Home, TasksAreSkippedWhenHomeIsGone) {
  auto home = showHome();
  home->playerReachEnd();
  config->answerFetch(RemoteConfigFetchStatus::Success);
  idle();
  EXPECT_TRUE(home->remoteConfigFetched);
  std::weak_ptr<AllProjectViewController> weak = home;
  window.reset();
  navigation.reset();
  home.reset();
  EXPECT_TRUE(weak.expired());
  advance(1);
  EXPECT_EQ(taskRuns(), 0u);
}

TEST_F(Home, LaterAppearancesShowNoLaunchVideo) {
  auto home = showHome();
  EXPECT_EQ(flows.size(), 1u);
  EXPECT_EQ(flows[0]->count("reloadProjects"), 1u);
  home->playerReachEnd();
  config->answerFetch(RemoteConfigFetchStatus::Success);
  advance(1);
  EXPECT_FALSE(home->videoLaunchScreenVC);

  // Covering home with another controller and going back makes it appear a second time without
  // building it anew.
  navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
  idle();
  navigation->popViewController(false);
  idle();
  EXPECT_FALSE(home->videoLaunchScreenVC);
  EXPECT_EQ(flows[0]->count("reloadProjects"), 1u);
  EXPECT_EQ(std::count(config->calls.begin(), config->calls.end(), "fetch 0"), 1);  // no second fetch
  // The screen report is the one thing that does repeat: one event for each of the two
  // appearances.
  EXPECT_EQ(eventCount("Screen"), 2u);
}

TEST_F(Home, SecondViewOfHomeIsReportedOnceForNewUsers) {
  auto app = std::make_shared<AppDelegate>();
  ui::Application::shared().setDelegate(app);
  core::UserDefaults::standard().setInteger(kTotalApplicationLaunched, 1);
  // The stored count of 2 becomes 3 when home appears, and that appearance sends the event. With a
  // launch count of 1 the first-launch event goes out too.
  core::UserDefaults::standard().setInteger(kUserViewsHomeScreen, 2);
  auto home = showHome();
  EXPECT_EQ(core::UserDefaults::standard().integerForKey(kUserViewsHomeScreen), 3);
  EXPECT_EQ(eventCount("NEW_USER_VIEWED_HOME_SCREEN_TWICE"), 1u);
  EXPECT_EQ(eventCount("NEW_USER_VIEWED_HOME_SCREEN_TWICE_IN_FIRST_LAUNCH"), 1u);
  // One more appearance must not send the event again.
  home->viewDidAppear(false);
  EXPECT_EQ(eventCount("NEW_USER_VIEWED_HOME_SCREEN_TWICE"), 1u);
}

// Goes through all 20 combinations of project count, photo permission and remote switch. The
// picker is expected in 4 of them: no project, switch on, and any status but 2.
TEST_F(Home, FirstLaunchPicker) {
  auto home = showHome();
  auto flow = flows[0];
  for (int projects : {0, 1}) {
    // The project is never removed, so the round with no projects has to come first.
    if (projects == 1) ProjectManager::shared()->createNewProject({"One", {}});
    ASSERT_EQ(ProjectManager::shared()->allProjets().size(), size_t(projects));
    for (int status = 0; status <= 4; ++status) {
      for (int switchValue : {0, 1}) {
        photos::Authorization::setStatus(photos::AuthorizationStatus(status));
        config->values["first_launch_picker_show"] = switchValue;
        // Calls add up in the same flow across the whole loop, so each case compares against the
        // count taken just before it.
        size_t before = flow->count("embedPicker 2 still");
        home->checkPickerPresentingCondition();
        bool expected = projects == 0 && status != 2 && switchValue == 1;
        EXPECT_EQ(flow->count("embedPicker 2 still") - before, expected ? 1u : 0u)
            << "projects " << projects << ", status " << status << ", switch " << switchValue;
      }
    }
  }
}

TEST_F(Home, SettingsSlideUpFromThreeQuartersAndDownWhenClosed) {
  auto home = showHome();
  double height = home->view()->bounds().size.height;
  home->drawerButtonPressed();
  auto settings = home->settingsVc;
  ASSERT_TRUE(settings);
  EXPECT_EQ(findEvent("Clicked")->parameters->at("button_name"), "menu_button");
  auto* page = dynamic_cast<SettingsViewController*>(settings.get());
  ASSERT_TRUE(page);  // the real page, not the placeholder
  EXPECT_EQ(page->settingsTableView.lock()->numberOfSections(), 4);
  EXPECT_EQ(settings->view()->superview(), home->view().get());
  auto layer = settings->view()->layer();
  // The layer's position is its centre, hence the added half height. On a view 800 high the page
  // starts at 600 + 400 = 1000 and comes to rest at 400.
  EXPECT_DOUBLE_EQ(layer->presentationPosition().y, height * 0.75 + height / 2);  // starts three quarters down
  EXPECT_NEAR(layer->presentationOpacity(), 0, 1e-9);
  advance(0.15);  // half way
  // Only checks that the page is between its start and its end, so the test doesn't depend on the
  // easing curve.
  EXPECT_GT(layer->presentationPosition().y, height / 2);
  EXPECT_LT(layer->presentationPosition().y, height * 1.25);
  EXPECT_GT(layer->presentationOpacity(), 0);
  // 0.35 s in all, just past the end of the slide.
  advance(0.2);
  EXPECT_EQ(settings->view()->frame().origin.y, 0);
  EXPECT_EQ(settings->view()->alpha(), 1);
  EXPECT_DOUBLE_EQ(layer->presentationPosition().y, height / 2);

  page->btnClosePressed();
  advance(0.1);
  // The page stays in the hierarchy while it slides down; by 0.35 s it has been taken out, with
  // its frame left one full height below the top.
  EXPECT_EQ(settings->view()->superview(), home->view().get());
  advance(0.25);
  EXPECT_EQ(settings->view()->superview(), nullptr);
  EXPECT_EQ(settings->view()->frame().origin.y, height);
  EXPECT_TRUE(home->childViewControllers().empty() ||
              std::find(home->childViewControllers().begin(), home->childViewControllers().end(), settings) ==
                  home->childViewControllers().end());
}

// An empty first answer builds no viewer; the first change with content does. That same viewer
// then gets each later list, so the recorded sizes are 2 and 1. An empty list empties it once and
// neither replaces it nor adds a second one.
TEST_F(Home, PromotionsEmbedOnTheFirstAnswerAndFollowChanges) {
  auto home = showHome();
  home->initDynamicContentView();
  promotions->answerFirst({});
  EXPECT_TRUE(promotions->viewers.empty());
  promotions->change({core::Value("a"), core::Value("b")});
  ASSERT_EQ(promotions->viewers.size(), 1u);
  auto viewer = promotions->viewers[0];
  EXPECT_FALSE(viewer->autoScroll);
  promotions->change({core::Value("c")});
  EXPECT_EQ(viewer->updates, (std::vector<size_t>{2, 1}));
  promotions->change({});
  EXPECT_EQ(viewer->emptied, 1);
  EXPECT_EQ(promotions->viewers.size(), 1u);
}

// Each notification must lead to exactly one call on the flow. The recorded flow outlives home, so
// the unchanged count after the last post shows that home's observer went away with it.
TEST_F(Home, NotificationsReachTheProjectFlow) {
  auto home = showHome();
  auto& center = core::NotificationCenter::defaultCenter();
  center.post(kCurrentProjectPositionChanged);
  center.post(kHomeButtonPressed);
  EXPECT_EQ(flows[0]->count("reloadGrid"), 1u);
  EXPECT_EQ(flows[0]->count("actionAfterFinishTransition"), 1u);
  std::weak_ptr<AllProjectViewController> weak = home;
  window.reset();
  navigation.reset();
  home.reset();
  ASSERT_TRUE(weak.expired());
  center.post(kHomeButtonPressed);  // nobody left listening
  EXPECT_EQ(flows[0]->count("actionAfterFinishTransition"), 1u);
}

}  // namespace
