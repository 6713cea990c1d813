/*
 * Drives the selected-project screen with window taps and direct calls, while recording fakes
 * stand in for the player, the save manager and the home screen. The fixture replaces the screen's
 * static services and those of the shared ShareOperations, then embeds the preview in a home
 * controller and runs the opening animation to its end, so each test starts from a settled screen.
 * Tests cross delays with advance() and then read the vectors the fakes filled.
 */
#include "app/export/selected_project_view_controller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/export/share_operations.h"
#include "app/services/event_tracker.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/test_support.h"

namespace sonvelle {
namespace {

// createPlayer and enableVideoComposition do not call the base, so they only leave a trace;
// isPlayerActive still comes from SPVideoPlayer, which the tap test relies on.
class RecordingPlayer : public SPVideoPlayer {
public:
  using SPVideoPlayer::SPVideoPlayer;
  void createPlayer() override { calls.push_back("create"); }
  void enableVideoComposition(bool enable) override { calls.push_back(enable ? "enable" : "disable"); }
  std::vector<std::string> calls;
};

class RecordingHome : public SelectedProjectVCProtocol {
public:
  void actionForDeleteProject() override { calls.push_back("delete"); }
  void presentNextControllerProjectNumber(int64_t index) override { calls.push_back("edit:" + std::to_string(index)); }
  void showSettingAlert() override { calls.push_back("settings"); }
  // The same rectangle that open() puts in rectFrom, so opening and closing refer to one grid
  // cell.
  core::Rect getTransitioningImageRect() override { return core::Rect::make(20, 400, 100, 56); }
  void actionBeforeFinishTransition() override { calls.push_back("before"); }
  void actionAfterFinishTransition() override { calls.push_back("after"); }
  std::vector<std::string> calls;
};

class InstalledInstagram : public sys::RecordingURLOpener {
public:
  // Only the Instagram probe gets a yes, which lets instagram() pass its installed check and reach
  // the handover recorded in opened.
  bool canOpen(const std::string& url) const override { return url == ShareOperations::kInstagramProbe; }
};

class ProjectPreview : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    home = std::make_shared<ui::ViewController>();
    makeWindow(home);
    home->view()->setBackgroundColor(ui::Color(0.9, 0.9, 0.92, 1));
    auto& s = SelectedProjectViewController::services();
    // services() returns a reference to state shared by all instances, so a copy is kept for
    // TearDown to put back.
    saved = s;
    // The lambda also stores the manager in the fixture, so a non-null manager tells a test that a
    // save flow has asked for one since the last reset.
    s.makeExportManager = [this] {
      manager = std::make_shared<FakeVideoExportManager>();
      manager->assetURL = "/home/u/Documents/SNVL/SNVLMovie.mov";
      manager->sessionURL = "file:///home/u/Documents/SNVL/SNVLMovie.mov";
      return manager;
    };
    s.makePlayer = [this](const core::Rect& frame) {
      player = std::make_shared<RecordingPlayer>(frame);
      return player;
    };
    // Read through this at call time, so a test can still change resumable after open() has run.
    s.resumableStatus = [this] { return resumable; };
    s.projectName = [] { return std::string("SNVL  1"); };
    s.setProjectName = [this](const std::string& n) { names.push_back(n); };
    s.showLimitMessage = [this](const std::string& m) { messages.push_back(m); };
    // Filled by position: opener, isOnline, showNoInternetAlert, makeInstagram. The same apps
    // object answers the probe and receives the link, so apps->opened lists what was handed over.
    ShareOperations::shared().setServices(
        {apps, [] { return true; }, [] {}, [this] { return std::make_shared<wickbase::Instagram>(apps); }});
    open();
  }
  void TearDown() override {
    // The replaced services capture this fixture, so they must go before it is destroyed.
    SelectedProjectViewController::services() = saved;
    ShareOperations::shared().resetForTesting();
    UITest::TearDown();
  }
  // What the home screen does to show a project.
  void open() {
    preview = std::make_shared<SelectedProjectViewController>();
    preview->projectType = 1;
    preview->intSelectedProject = 4;
    preview->imgTransition = ui::Image::filled(160, 90, ui::Color(0.1, 0.6, 0.9, 1));
    preview->spDelegate = delegate;
    preview->view()->setFrame(home->view()->bounds());
    home->view()->addSubview(preview->view());
    preview->adjustViews();
    home->addChildViewController(preview);
    // Layout runs before the player is created, because makePlayer takes its frame as an argument.
    window->layoutIfNeeded();
    preview->rectFrom = core::Rect::make(20, 400, 100, 56);
    preview->createPlayerSelectedProject();
    opened = false;
    preview->presentSelectedProject(true, [this] { opened = true; });
    // 0.5 + 0.2 + 0.01 = 0.71 s: the extra hundredth puts the clock past the end of the animation,
    // so the completion has set opened.
    advance(SelectedProjectViewController::kSpringDuration + SelectedProjectViewController::kFadeDuration + 0.01);
  }
  void tap(const std::weak_ptr<ui::Button>& button) {
    auto b = button.lock();
    // The tap goes to a point in the window instead of straight to the button's action. The outlet
    // must still be alive, since lock() is not checked.
    window->tap(b->convertPointToView(b->bounds().center(), nullptr));
  }
  // A child's presentation goes up to the screen it is embedded in.
  std::shared_ptr<ui::ViewController> presented() {
    auto shown = preview->presentedViewController();
    return shown ? shown : home->presentedViewController();
  }

  SelectedProjectViewController::Services saved;
  std::shared_ptr<ui::ViewController> home;
  std::shared_ptr<SelectedProjectViewController> preview;
  // The preview keeps its delegate as a weak_ptr, so the fixture has to own it.
  std::shared_ptr<RecordingHome> delegate = std::make_shared<RecordingHome>();
  std::shared_ptr<FakeVideoExportManager> manager;
  std::shared_ptr<RecordingPlayer> player;
  std::shared_ptr<InstalledInstagram> apps = std::make_shared<InstalledInstagram>();
  int resumable = 0;
  bool opened = false;
  std::vector<std::string> names, messages;
};

TEST_F(ProjectPreview, OpensWithThePlayerAndAcceptsTouchesAgain) {
  EXPECT_TRUE(opened);
  EXPECT_EQ(player->calls, std::vector<std::string>{"create"});
  EXPECT_FALSE(ui::Application::shared().isIgnoringInteractionEvents());
  EXPECT_TRUE(preview->imgViewTransition.lock()->isHidden());
  EXPECT_EQ(preview->textFieldName.lock()->text(), "SNVL  1");
  EXPECT_TRUE(preview->btnTwitter.lock()->superview()->isHidden());
  std::filesystem::create_directories(EXPORT_SNAPSHOT_DIR);
  ASSERT_TRUE(window->writePNG(EXPORT_SNAPSHOT_DIR "/project-preview.png"));
}

// The player of the preview's scene is woken like the rest of it: a tap plays, a second pauses,
// each with its events.
TEST_F(ProjectPreview, ATapOnThePlayerPlaysAndASecondPauses) {
  // Installed after the opening has finished, so only events caused by the two taps are collected.
  auto analytics = std::make_shared<RecordingAnalyticsClient>();
  EventTracker::setClient(analytics);
  auto tapPlayer = [&] { window->tap(player->convertPointToView(player->bounds().center(), nullptr)); };
  tapPlayer();
  EXPECT_TRUE(player->isPlayerActive);
  tapPlayer();
  EXPECT_FALSE(player->isPlayerActive);
  std::vector<std::string> seen;
  // Takes the value of the event's first parameter, so events with these two names must carry at
  // least one.
  for (const auto& e : analytics->events)
    if (e.name == "Clicked" || e.name == "Feature_used") seen.push_back(e.name + " " + e.parameters->begin()->second);
  EXPECT_EQ(seen, (std::vector<std::string>{"Clicked play", "Feature_used video_played", "Clicked pause"}));
  EventTracker::setClient(nullptr);
}

// Saved has to be the last status: once a save succeeds in this showing, a share skips the save
// flow and the next round would get no manager.
TEST_F(ProjectPreview, AShareBeforeASaveSavesFirstAndSharesOnlyAfterCodeThree) {
  for (auto status : {SavingStatus::Failed, SavingStatus::Cancelled, SavingStatus::NotEnoughStorage,
                      SavingStatus::Error, SavingStatus::Saved}) {
    SCOPED_TRACE(static_cast<int>(status));
    apps->opened.clear();
    tap(preview->btnInstagram);
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->presentedFor, std::vector<ui::ViewController*>{preview.get()});
    EXPECT_TRUE(apps->opened.empty());  // not saved in this showing: the save flow first
    preview->swipedDown(nullptr);       // ignored while saving
    EXPECT_EQ(preview->view()->superview(), home->view().get());
    manager->finishWith(status);
    // Half the delay, 0.1 s, is too early for the share; the next step brings the total to 0.3 s,
    // past the 0.2 s limit.
    advance(SelectedProjectViewController::kPendingShareDelay / 2);
    EXPECT_TRUE(apps->opened.empty());
    advance(SelectedProjectViewController::kPendingShareDelay);
    EXPECT_EQ(apps->opened.size(), status == SavingStatus::Saved ? 1u : 0u);
    // Cleared so that the next round's ASSERT_TRUE proves a new save flow, and the check after the
    // loop proves that none was started.
    manager.reset();
  }
  EXPECT_EQ(apps->opened.front(), "instagram://library?AssetPath=%2Fhome%2Fu%2FDocuments%2FSNVL%2FSNVLMovie%2Emov");
  EXPECT_EQ(preview->urlSavedVideoExportSession, "file:///home/u/Documents/SNVL/SNVLMovie.mov");
  // Saved in this showing: the more button shares at once.
  tap(preview->btnMoreShare);
  EXPECT_FALSE(manager);
  advance(0.5);
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::ActivityViewController>(presented()));
  EXPECT_EQ(player->calls.back(), "enable");
}

TEST_F(ProjectPreview, ADirectSaveNeverSharesAfterwards) {
  tap(preview->btnInstagram);
  tap(preview->btnSPSave);  // the direct save forgets the pending share
  manager->finishWith(SavingStatus::Saved);
  // Five times kPendingShareDelay, so a share that was still pending would have shown up by now.
  advance(1);
  EXPECT_TRUE(apps->opened.empty());
}

TEST_F(ProjectPreview, RenameStopsAtTwentyFiveUtf16Units) {
  auto field = preview->textFieldName.lock();
  struct Case {
    std::string text;
    size_t location, length;
    std::string replacement;
    bool accepted;
  } cases[] = {
      {std::string(24, 'a'), 24, 0, "b", true},                   // the 25th
      {std::string(25, 'a'), 25, 0, "b", false},                  // the 26th
      {std::string(20, 'a'), 20, 0, "123456", false},             // a paste that would pass the limit, whole
      {std::string(20, 'a'), 0, 20, std::string(25, 'c'), true},  // replacing keeps it at 25
      {std::string(23, 'a'), 23, 0, "\xF0\x9F\x98\x80", true},    // an emoji is two units: 25
      {std::string(24, 'a'), 24, 0, "\xF0\x9F\x98\x80", false},
      {"abc", 2, 5, "", false},  // a range past the text
  };
  for (const auto& c : cases) {
    field->setText(c.text);
    EXPECT_EQ(preview->shouldChangeCharactersInRange(*field, c.location, c.length, c.replacement), c.accepted)
        << c.text.size() << "+" << c.replacement;
  }
  // Four cases are refused but only three give a message: the range past the text (2 + 5 against 3
  // characters) is turned down silently.
  EXPECT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages.front(), "Text input limit exceeded.");
  field->setText("");
  preview->textFieldShouldReturn(*field);
  // The single entry also shows that the shouldChangeCharactersInRange calls above stored no name.
  EXPECT_EQ(names, std::vector<std::string>{""});  // taken as typed
}

TEST_F(ProjectPreview, CloseAfterEditHasNoFlyingThumbnailAndNoAfterTransition) {
  // Status 1 lets Edit go on to the home screen; the next test uses 2, which brings up the alert
  // instead.
  resumable = 1;
  tap(preview->btnSPEdit);
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"edit:4"});
  // 0.11 s is just past the 0.1 s wait, so the closing animation has begun but not ended and
  // touches are still ignored.
  advance(SelectedProjectViewController::kEditCloseDelay + 0.01);
  EXPECT_TRUE(preview->imgViewTransition.lock()->isHidden());
  EXPECT_TRUE(ui::Application::shared().isIgnoringInteractionEvents());
  advance(SelectedProjectViewController::kSpringDuration + SelectedProjectViewController::kFadeDuration + 0.01);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"edit:4", "before"}));
  EXPECT_EQ(preview->view()->superview(), nullptr);
  EXPECT_EQ(preview->parentViewController(), nullptr);
  EXPECT_FALSE(ui::Application::shared().isIgnoringInteractionEvents());
}

TEST_F(ProjectPreview, EmptyProjectOffersDeleteAndTheCloseButtonShowsTheCellAgain) {
  // With this status Edit must not reach the delegate, which is why no "edit:4" appears in the
  // final list.
  resumable = 2;
  tap(preview->btnSPEdit);
  advance(0.5);
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(presented());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Empty Project!");
  EXPECT_EQ(alert->message(), "Media are missing on library of this project.");
  alert->tapAction(0);  // "Ok"
  // Lets the alert go away first, so that the tap on the close button reaches the preview.
  advance(0.5);
  tap(preview->btnClose);
  advance(1);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(preview->view()->superview(), nullptr);
}

}  // namespace
}  // namespace sonvelle
