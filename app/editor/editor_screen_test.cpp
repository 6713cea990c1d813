// The editor screen on the virtual clock with real generated clips.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/editor/editor_test_fixture.h"
#include "app/services/app_storyboard.h"
#include "app/editor/view_controller.h"
#include "app/services/project_manager.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/user_defaults.h"
#include "platform/media/audio_output.h"
#include "platform/media/shared_audio_output.h"
#include "platform/ui/application.h"
#include "platform/sys/url_opener.h"
#include "platform/ui/navigation_controller.h"
#include "platform/core/notification_center.h"
#include "app/services/project.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/window.h"
#include "reelforge/model/facade/data_controller.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"
#include "wickbase/mr_core_object.h"

namespace sonvelle {
namespace {

// Drives the editor screen through whole user flows (open, drag, play, save, resume, full screen,
// clip editing) and checks the editor's fields, views, stored defaults and logged events. The
// tests share one pattern: generate a clip, open it with openNew or openPushed, act through
// touches or direct action calls, move the virtual clock, then assert. Delayed work runs when a
// test advances the clock or calls settle, so the order of advance, settle and assertion is part
// of what is tested. EditorSave builds on this fixture with a navigation stack and a fake
// exporter, and EditorClipEditor adds a recording clip editor on top of that.
class EditorScreen : public EditorScreenFixture {};

TEST_F(EditorScreen, NewProjectStartsOnceThenRunsAndDrawsOneClip) {
  // The reel is laid out at 12 points per second, so this 20 s clip gives the length of 240
  // expected below, and the 3 s clips in other tests give 36.
  openNew(testsupport::colourBars("bars20.mp4", 320, 180, 20));
  editor->startCurrentProject();  // the home screen's second start does nothing
  EXPECT_EQ(editor->projectStatus, kProjectRunning);
  EXPECT_EQ(count("Media selected"), 1);
  // Asserted rather than expected, because the lines below read fields of that one event.
  ASSERT_EQ(count("Project started"), 1);
  auto started = last("Project started");
  EXPECT_EQ(started["new"], "yes");
  EXPECT_EQ(started["orientation"], "landscape");
  ASSERT_TRUE(editor->avPlayer);
  EXPECT_NEAR(editor->flTotalDuration, 20, 0.1);
  EXPECT_DOUBLE_EQ(editor->flVideoThumbLength, 240);
  EXPECT_EQ(editor->intImageCount, 5);
  // Each thumbnail image is a sublayer of its own, so the layer count has to match intImageCount.
  EXPECT_EQ(editor->viewVideoThumbneil->layer()->sublayers().size(), 5u);
  for (auto& l : editor->viewVideoThumbneil->layer()->sublayers()) EXPECT_EQ(l->opacity(), 1) << "filled";

  // For a person to look at: the test's working folder (build/app/editor under ctest).
  EXPECT_TRUE(window->writePNG("editor-one-clip.png"));
}

TEST_F(EditorScreen, BackgroundAndTerminateSaveAndStoreTheReelAsFloats) {
  openNew(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  EXPECT_DOUBLE_EQ(editor->flVideoThumbLength, 36);
  auto& d = core::UserDefaults::standard();
  // Both ways out of the app must save. The flag is streamed into the failure messages to tell the
  // two passes apart.
  for (bool terminate : {false, true}) {
    // Zeroed in each pass so that the second cannot succeed on values the first one stored.
    d.setFloat("flVideoThumbLength", 0);
    d.setFloat("flTotalDuration", 0);
    if (terminate)
      ui::Application::shared().terminate();
    else
      ui::Application::shared().enterBackground();
    EXPECT_FLOAT_EQ(d.floatForKey("flVideoThumbLength"), 36.0f) << terminate;
    EXPECT_NEAR(d.floatForKey("flTotalDuration"), 3.0f, 0.05f) << terminate;
  }
  // Beyond the two floats, the active project itself must hold a video property once the app has
  // left the foreground.
  EXPECT_TRUE(ProjectManager::shared()->activeProject()->getVideoProperty());
}

TEST_F(EditorScreen, DraggingEitherRowMovesBothAndSeeksTheEndClampedAtTimescale30) {
  openNew(testsupport::colourBars("bars20.mp4", 320, 180, 20));
  auto audio = editor->viewScrollAudioEditing, reelView = editor->viewScrollThumbneil;
  // Touches are given in window coordinates, so a point 20 below the top of each row is converted
  // to the window first.
  const double rowsY = audio->convertPointToView({0, 20}, nullptr).y;
  const double reelY = reelView->convertPointToView({0, 20}, nullptr).y;

  // Dragging 120 points to the left scrolls the rows forward by about 120, which at 12 points per
  // second is near 10 s. The tolerance of 15 leaves room for movement that does not reach the
  // offset.
  drag(*window, {300, rowsY}, {180, rowsY});
  settle();
  EXPECT_NEAR(audio->contentOffset().x, 120, 15);
  // The two offsets are compared exactly: one row takes over the other's value, and a small drift
  // would be an error.
  EXPECT_EQ(reelView->contentOffset().x, audio->contentOffset().x);
  // The seek time has to come from the offset through getSeekTime, so the scroll position and the
  // last seek cannot disagree.
  EXPECT_NEAR(editor->flLastSeek, editor->getSeekTime(audio->contentOffset().x), 1e-9);
  EXPECT_FALSE(editor->boolVideoReelIsScrolling);  // cleared 0.1 s after the drag

  // Moving 100 points to the right from an offset near 120 leaves about 20, well under the limit
  // of 60 checked below.
  drag(*window, {150, reelY}, {250, reelY});  // the reel drives the rows back
  settle();
  EXPECT_LT(audio->contentOffset().x, 60);
  EXPECT_EQ(reelView->contentOffset().x, audio->contentOffset().x);

  // The finger travels 340 points while the reel is 240 long, so the scroll is sure to run past
  // the end.
  drag(*window, {360, rowsY}, {20, rowsY}, 20);  // past the end
  core::Clock::current().advance(5);             // the bounce back to the end
  settle();
  ASSERT_TRUE(editor->timeLastPossibleSeek.isValid());
  EXPECT_EQ(editor->timeLastPossibleSeek.timescale, 30);
  // The last seek allowed lies 0.1 s before the end of the clip: 20 s less 0.1 s is 19.9 s, and
  // 19.9 times 30 is 597.
  EXPECT_EQ(editor->timeLastPossibleSeek.value, 597);  // 19.9 s
  EXPECT_NEAR(editor->avPlayer->currentTime().seconds(), 19.9, 0.04);

  EXPECT_EQ(audio->contentOffset().x, 240);  // bounced back to the end
  EXPECT_EQ(editor->timeLastSeek.seconds(), editor->timeLastPossibleSeek.seconds());
  // At the end a play press rewinds to the start instead of playing.
  editor->btnPlayVideoPressed(nullptr);
  // The rewind is checked after pending work has run, so a playback start that was merely delayed
  // would show up here too.
  settle();
  EXPECT_FALSE(editor->boolPlayerPlaying);
  EXPECT_EQ(editor->timeLastSeek.seconds(), 0);
  EXPECT_EQ(reelView->contentOffset().x, 0);
  EXPECT_EQ(audio->contentOffset().x, 0);
}

TEST_F(EditorScreen, PlaybackMovesBothRowsAndTheTimeLabel) {
  openNew(testsupport::colourBars("bars20.mp4", 320, 180, 20));
  editor->btnPlayVideoPressed(nullptr);
  ASSERT_TRUE(editor->boolPlayerPlaying);
  // 25 steps of 0.1 s make 2.5 s of playback, which puts the rows near 2.5 times 12, or 30 points.
  // Small steps let the periodic updates run along the way, as they would in real use.
  for (int i = 0; i < 25; ++i) core::Clock::current().advance(0.1);
  const double t = editor->avPlayer->currentTime().seconds();
  EXPECT_NEAR(t, 2.5, 0.1);
  EXPECT_NEAR(editor->viewScrollAudioEditing->contentOffset().x, t * 12, 1.5);
  EXPECT_EQ(editor->viewScrollThumbneil->contentOffset().x, editor->viewScrollAudioEditing->contentOffset().x);
  // The label shows whole seconds, so a position of about 2.5 s reads 00:02.
  EXPECT_EQ(editor->lblSeekTime->text(), "00:02");
  editor->btnPlayVideoPressed(nullptr);
  EXPECT_FALSE(editor->boolPlayerPlaying);
}

TEST_F(EditorScreen, PlayWithARebuildDueShowsTheFrozenFrameAndPlaysHalfASecondLater) {
  openNew(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  // Marks the composition as out of date, which makes the next play press rebuild the player
  // before it starts.
  editor->boolComposeNewComposition = true;
  auto oldPlayer = editor->avPlayer;
  editor->btnPlayVideoPressed(nullptr);
  EXPECT_NE(editor->avPlayer, oldPlayer);  // rebuilt
  ASSERT_TRUE(editor->tempImageView);
  EXPECT_TRUE(editor->tempImageView->image()) << "the current frame as a still";
  EXPECT_TRUE(editor->btnPlayVideo->isHidden());
  EXPECT_TRUE(ui::Application::shared().isNetworkActivityIndicatorVisible());
  // Playback must not have begun yet: the still image, the hidden play button and the activity
  // indicator cover the wait.
  EXPECT_FALSE(editor->boolPlayerPlaying);
  // The two steps bracket the delay of half a second: at 0.49 s nothing plays, at 0.51 s playback
  // has begun and the still is gone.
  core::Clock::current().advance(0.49);
  EXPECT_FALSE(editor->boolPlayerPlaying);
  core::Clock::current().advance(0.02);
  EXPECT_TRUE(editor->boolPlayerPlaying);
  EXPECT_FALSE(editor->tempImageView);
  EXPECT_FALSE(editor->btnPlayVideo->isHidden());
}

// The home screen's part: it pushes the editor on its navigation stack.
class EditorSave : public EditorScreen {
protected:
  // The base set-up runs first because the lines below write into the editor that the base fixture
  // supplies. The share screen is registered under its own storyboard name, so that the editor can
  // create it after a save.
  void SetUp() override {
    EditorScreen::SetUp();
    ui::Storyboard::registerViewController(
        PeltoShareViewController::kStoryboard, PeltoShareViewController::kStoryboard,
        [](ui::Storyboard&) { return std::make_shared<PeltoShareViewController>(); });
    editor->pickerPresenter = picker;
    // Called by the editor when a save goes ahead. It makes a new fake each time and keeps the
    // latest in exporter, so a null exporter proves that no save got this far. The quality is
    // copied at that moment, so a test has to set it before pressing save.
    editor->makeExportManager = [this] {
      exporter = std::make_shared<FakeVideoExportManager>();
      exporter->quality = quality;
      return exporter;
    };
  }
  // Opens a clip the way the home screen does: the status and media are set before the push, so
  // the editor already knows its project when it appears. Each call builds a new stack and window
  // around the same home controller and the same editor, which lets a test open several projects
  // in turn.
  void openPushed(const std::string& clip) {
    editor->setProjectStatus(kProjectNew, std::make_shared<FileMedia>(copyOf(clip)));
    nav = std::make_shared<ui::NavigationController>(home);
    window = std::make_shared<ui::Window>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    nav->pushViewController(editor, false);
    settle();
  }
  std::shared_ptr<ui::ViewController> home = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<FakePickerPresenter> picker = std::make_shared<FakePickerPresenter>();
  std::shared_ptr<FakeVideoExportManager> exporter;
  // The choice handed to the next fake exporter. Of the values used here, 2 is the one whose save
  // logs "Feature used".
  int quality = 1;
};

// The scene's buttons reach their actions by touch: play and pause, and save up to the
// quality choice.
TEST_F(EditorSave, TheScenesButtonsWorkByTouch) {
  picker->authorized = true;
  openPushed(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  nav->setNavigationBarHidden(true);  // as the app's navigation keeps it
  settle();
  // Gives the middle of a view in window coordinates, so a tap goes through hit testing and fails
  // if something covers the button.
  auto centreOf = [](const ui::View& v) { return v.convertPointToView(v.bounds().center(), nullptr); };
  window->tap(centreOf(*editor->btnPlayVideo));
  settle();
  EXPECT_TRUE(editor->boolPlayerPlaying);
  window->tap(centreOf(*editor->btnPlayVideo));
  settle();
  EXPECT_FALSE(editor->boolPlayerPlaying);
  window->tap(centreOf(*editor->btnSave));
  settle();
  EXPECT_EQ(last("Clicked")["button name"], "save");
  ASSERT_TRUE(exporter);
  // One presentation shows that the touch led as far as the quality choice, and did so once.
  EXPECT_EQ(exporter->presentedFor.size(), 1u);
}

TEST_F(EditorSave, SavedAtEachQualityPushesTheShareScreenAndReportsHdOnlyFor2160) {
  for (int q : {1, 2}) {
    SCOPED_TRACE(q);
    quality = q;
    picker->authorized = true;
    // The event log is shared by both passes, so it is emptied to make the counts below refer to
    // this save alone.
    events->entries.clear();
    openPushed(testsupport::colourBars("bars3.mp4", 160, 160, 3));
    editor->btnShareVideoPressed(editor.get());
    ASSERT_TRUE(exporter);
    ASSERT_EQ(exporter->presentedFor.size(), 1u);
    exporter->finishWith(SavingStatus::Saved);
    settle();
    EXPECT_EQ(count("Saved"), 1);
    EXPECT_EQ(count("Feature used"), q == 2 ? 1 : 0);
    // The cast yields null when some other controller is on top, which the assertion after it
    // turns into a clear failure.
    auto share = dynamic_cast<PeltoShareViewController*>(nav->topViewController());
    ASSERT_TRUE(share);
    EXPECT_EQ(share->urlSavedVideoAsset, exporter->assetURL);
    EXPECT_EQ(share->urlSavedVideoExportSession, exporter->sessionURL);
    EXPECT_FALSE(editor->videoExportManager);  // one manager per save
    // Takes the share screen and the editor off this stack, so the next pass can push the same
    // editor onto a new one.
    nav->popToRootViewController(false);
    settle();
  }
}

TEST_F(EditorSave, AFailedSaveRebuildsThePreviewAtPreviewSizeAfterTheSaveSize) {
  picker->authorized = true;
  openPushed(testsupport::colourBars("bars1080.mp4", 1920, 1080, 2));
  editor->btnShareVideoPressed(editor.get());
  auto facade = SNVLDataController::sharedInstance();
  // Taken after the save press, so a different player later on can only come from the way the save
  // ended.
  auto before = editor->avPlayer;
  exporter->finishWith(SavingStatus::Cancelled);  // init (save size) ... then a result that is not 3
  // The failed save leaves the shared data controller at the preview size. If the save size of
  // 1920 by 1080 stayed in force, the preview would go on rendering at full size.
  EXPECT_EQ(facade->getRenderSize(), (core::Size{1280, 720}));
  EXPECT_NE(editor->avPlayer, before);
  EXPECT_EQ(nav->topViewController(), editor.get());

  // Called directly because the failed save has already put the preview size back, hiding the size
  // used while saving.
  editor->initSavingProgress();
  EXPECT_EQ(facade->getRenderSize(), (core::Size{1920, 1080}));
}

// The press asks for access and stops there. A denial drops that request, and a second press
// followed by a grant gives exactly one presentation, so the denied press is not carried out
// later.
TEST_F(EditorSave, WithoutLibraryAccessNothingIsExportedUntilGranted) {
  openPushed(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  editor->btnShareVideoPressed(editor.get());
  EXPECT_EQ(picker->requests, 1);
  EXPECT_FALSE(exporter);
  picker->deny();
  EXPECT_FALSE(exporter);
  editor->btnShareVideoPressed(editor.get());
  picker->grant();
  ASSERT_TRUE(exporter);
  EXPECT_EQ(exporter->presentedFor.size(), 1u);
}

TEST_F(EditorSave, HomeFromTheShareScreenSavesPopsAndPostsWithoutCounting) {
  picker->authorized = true;
  openPushed(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  editor->btnShareVideoPressed(editor.get());
  exporter->finishWith(SavingStatus::Saved);
  settle();
  int homePosts = 0;
  auto token = core::NotificationCenter::defaultCenter().addObserver("kHomeButtonPressed", nullptr,
                                                                     [&](const core::Notification&) { ++homePosts; });
  // Counted after the save press, so the comparison below covers the step home and nothing before
  // it.
  const int clicks = count("Clicked");
  // The post, the unchanged click count and backPressed are checked before settle, so they have to
  // be in place when this call returns.
  editor->actionHomePressed();
  // The observer writes to a local variable by reference, so it is removed before that variable
  // goes out of scope.
  core::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(homePosts, 1);
  EXPECT_EQ(count("Clicked"), clicks);  // a nil sender sends no click
  EXPECT_EQ(core::UserDefaults::standard().integerForKey("USER_VIEWS_HOME_SCREEN"), 0);
  EXPECT_TRUE(editor->backPressed);
  settle();
  EXPECT_EQ(nav->topViewController(), home.get());
  // Saved: the project on disk knows its clip.
  EXPECT_TRUE(ProjectManager::shared()->activeProject()->getVideoProperty());

  // The next project's first play request is swallowed once.
  editor->playerPausePlay();
  EXPECT_FALSE(editor->boolPlayerPlaying);
  EXPECT_FALSE(editor->backPressed);
}

TEST_F(EditorSave, ResumeRunsOnceWithItsEventsAndTheLastProjectsEndSeekDoesNotRewindIt) {
  // A 20 s project B is saved, then a 0.1 s project A is scrolled: any seek in A is at its last
  // possible seek, which is zero, where every project starts.
  openPushed(testsupport::colourBars("bars20.mp4", 320, 180, 20));
  // Leaves project B for the home screen, which also stores it so that it can be reopened further
  // down.
  editor->btnNewVideoPressed(nullptr);
  settle();
  openPushed(testsupport::colourBars("bars01.mp4", 160, 160, 0.1));
  const double rowsY = editor->viewScrollAudioEditing->convertPointToView({0, 20}, nullptr).y;
  // The reel of a 0.1 s clip is only about 1.2 points long, so a drag of 30 points goes well past
  // its end.
  drag(*window, {300, rowsY}, {270, rowsY});
  core::Clock::current().advance(6);  // the bounce back settles
  settle();
  // These assertions guard the starting point: 0.1 s less the margin of 0.1 s is zero, and the
  // scroll must be over before the editor is left, otherwise the resume would be tested from
  // another state.
  ASSERT_EQ(editor->timeLastPossibleSeek.seconds(), 0);
  ASSERT_FALSE(editor->boolScrollingViewIsScrolling);
  editor->btnNewVideoPressed(nullptr);
  settle();

  // The home screen reopens the saved project.
  int positionPosts = 0;
  auto token = core::NotificationCenter::defaultCenter().addObserver(
      "kCurrentProjectPositionChanged", nullptr, [&](const core::Notification&) { ++positionPosts; });
  // A, opened last, comes first in the list, so index 1 is B.
  ProjectManager::shared()->editProject(ProjectManager::shared()->projectAtIndex(1));  // B
  events->entries.clear();
  // No media is passed, because a resumed project brings its own clip. The log was emptied just
  // before, so the counts below belong to the resume.
  editor->setProjectStatus(kProjectResume, nullptr);
  core::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(positionPosts, 1);
  nav->pushViewController(editor, false);
  settle();
  // A further start on a running project must add nothing, which the single "Project started"
  // below confirms.
  editor->startCurrentProject();
  EXPECT_EQ(editor->projectStatus, kProjectRunning);
  ASSERT_EQ(count("Project started"), 1);
  EXPECT_EQ(count("Media selected"), 0);
  auto started = last("Project started");
  EXPECT_EQ(started["new"], "no");
  EXPECT_EQ(started["orientation"], "square");
  EXPECT_EQ(started["duration"], "");
  ASSERT_TRUE(editor->avPlayer);
  EXPECT_EQ(editor->intImageCount, 5);

  // If A's last possible seek of zero still applied, B's starting position would count as the end
  // and this press would rewind instead of playing.
  editor->btnPlayVideoPressed(nullptr);  // the first play plays from the start
  EXPECT_TRUE(editor->boolPlayerPlaying);
}

// The share of the player's area, as the window draws it, that is not black.
double playerPictureShare(ui::Window& window, const PlayerView& player) {
  auto drawn = window.renderImage(1);
  const core::Rect area = player.convertRectToView(player.bounds(), nullptr);
  int lit = 0, all = 0;
  for (int y = int(area.minY()) + 1; y < int(area.maxY()) - 1; y += 2)
    for (int x = int(area.minX()) + 1; x < int(area.maxX()) - 1; x += 2) {
      auto c = drawn->pixel(x, y);
      lit += std::max({c.red, c.green, c.blue}) > 0.15;
      ++all;
    }
  return all ? double(lit) / all : std::nan("");
}

// The home screen keeps one editor: a saved project resumed in it after a first one comes in
// with the open transition, whose end hands the player area from the thumbnail to the player.
TEST_F(EditorSave, AResumedProjectOpenedWithTheTransitionDrawsItsClipInThePlayer) {
  openPushed(testsupport::colourBars("bars3.mp4", 320, 180, 3));
  // The share drawn by the new project is the yardstick for the resumed one. It must itself exceed
  // one half, or two nearly black pictures would match.
  const double newShare = playerPictureShare(*window, *editor->videoPlayer);
  ASSERT_GT(newShare, 0.5) << "the new project draws its clip";
  editor->btnNewVideoPressed(nullptr);
  settle();

  ProjectManager::shared()->editProject(ProjectManager::shared()->projectAtIndex(0));
  editor->setProjectStatus(kProjectResume, nullptr);
  // What the home screen's open animator does around the push.
  auto record = editor->getToTransitionView();
  EXPECT_TRUE(record && record->imgToTransition && record->imgViewTransition) << "where the thumbnail lands";
  if (record && record->imgViewTransition) {
    EXPECT_EQ(record->viewToHidden, editor->videoPlayer);
    const core::Rect player = editor->videoPlayer->frame(), landing = record->imgViewTransition->frame();
    EXPECT_NEAR(landing.size.width, player.size.width, 0.5) << "a wide clip fills the player's width";
    // The height follows from the clip's shape: a player 320 points wide would give a landing
    // height of 180.
    EXPECT_NEAR(landing.size.height, player.size.width * 180 / 320, 0.5);
    // The landing frame is expressed in the editor view's coordinates, so the player's centre is
    // converted from its superview to the same space.
    const core::Point centre =
        editor->videoPlayer->superview()->convertPointToView(editor->videoPlayer->center(), editor->view().get());
    EXPECT_NEAR(landing.center().x, centre.x, 0.5);
    EXPECT_NEAR(landing.center().y, centre.y, 0.5);
  }
  // The order matters: the player and top bar are hidden before the push and shown again by
  // actionAfterTransition, so the flying thumbnail is not drawn over a second picture.
  editor->actionBeforeTransition();
  EXPECT_TRUE(editor->videoPlayer->isHidden());
  EXPECT_EQ(editor->viewTopBar->alpha(), 0);
  nav->pushViewController(editor, false);
  settle();
  editor->actionAfterTransition();
  settle();

  EXPECT_EQ(editor->projectStatus, kProjectRunning);
  EXPECT_FALSE(editor->videoPlayer->isHidden());
  EXPECT_EQ(editor->viewTopBar->alpha(), 1);
  EXPECT_NEAR(playerPictureShare(*window, *editor->videoPlayer), newShare, 0.05) << "standing";
  editor->btnPlayVideoPressed(nullptr);
  core::Clock::current().advance(1.0);
  core::Clock::current().runUntilIdle();
  EXPECT_GT(editor->avPlayer->currentTime().seconds(), 0.5);
  EXPECT_NEAR(playerPictureShare(*window, *editor->videoPlayer), newShare, 0.05) << "playing";
  EXPECT_TRUE(window->writePNG("editor-resumed.png"));
}

TEST_F(EditorScreen, SettingsAlertsOpenTheSettingsPageOnlyForTheirSecondButton) {
  openNew(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  // Records the addresses it is asked to open, so the test can see whether the settings page was
  // requested.
  auto opener = std::make_shared<sys::RecordingURLOpener>();
  ui::Application::shared().setURLOpener(opener);
  editor->showAlbumPermissionAlert();
  auto shown = ui::AlertView::visibleAlerts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->title, "Permission Denied!");
  EXPECT_EQ(shown[0]->buttonTitleAtIndex(1), "Settings");
  shown[0]->dismissWithClickedButtonIndex(0, false);
  settle();
  EXPECT_TRUE(opener->opened.empty());

  // Both the tag and the button decide. Tags 1234 and 12321 open the settings page for button 1,
  // button 0 does not, and an alert with the unrelated tag 77 does nothing even for button 1.
  struct Case {
    int tag;
    long button;
    bool opens;
  } cases[] = {{1234, 1, true}, {12321, 1, true}, {1234, 0, false}, {77, 1, false}};
  for (const auto& c : cases) {
    opener->opened.clear();
    auto alert = ui::AlertView::make("t", "m", {}, "Cancel", {"Settings"});
    alert->tag = c.tag;
    editor->clickedButtonAtIndex(*alert, c.button);
    settle();
    EXPECT_EQ(opener->opened.size(), c.opens ? 1u : 0u) << c.tag << " " << c.button;
    if (c.opens && !opener->opened.empty()) EXPECT_EQ(opener->opened[0], ui::Application::OpenSettingsURLString);
  }
}

TEST_F(EditorScreen, FullScreenInAndOutPutsTheButtonBackAt10And5) {
  openNew(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  auto contents = editor->viewVPlayerContents;
  auto button = editor->btnFullScreen;
  // Measures the gap to the left and bottom edges after forcing layout, since a frame read earlier
  // could be stale. With contents 200 high and a button 30 high at y 165, the bottom gap is 200
  // less 195, or 5.
  auto buttonPlace = [&] {
    editor->view()->layoutIfNeeded();
    const auto f = button->frame();
    return core::Point{f.origin.x, contents->bounds().size.height - (f.origin.y + f.size.height)};
  };
  editor->btnFullScreenPressed(button.get());
  EXPECT_TRUE(editor->boolPlayerFullScreen);
  EXPECT_EQ(contents->superview(), editor->viewFullScreenVPlayerArea.get());
  EXPECT_EQ(buttonPlace(), (core::Point{10, 5}));
  EXPECT_EQ(contents->frame(), editor->viewFullScreenVPlayerArea->bounds());
  EXPECT_TRUE(editor->viewSeekTime->isHidden());
  EXPECT_FALSE(editor->viewActionPanel->isUserInteractionEnabled());
  // Lets the entering animation finish before the same button is pressed to leave.
  core::Clock::current().advance(0.6);

  editor->btnFullScreenPressed(button.get());
  EXPECT_TRUE(editor->boolPlayerFullScreen) << "until the leaving animation ends";
  core::Clock::current().advance(0.6);
  EXPECT_FALSE(editor->boolPlayerFullScreen);
  // Leaving moves the same contents view back into the main area, where it has to fill the bounds
  // again.
  EXPECT_EQ(contents->superview(), editor->viewMainVPlayerArea.get());
  EXPECT_EQ(contents->frame(), editor->viewMainVPlayerArea->bounds());
  EXPECT_EQ(buttonPlace(), (core::Point{10, 5}));
  EXPECT_FALSE(editor->viewSeekTime->isHidden());
  EXPECT_TRUE(editor->viewFullScreenVPlayerArea->isHidden());
  EXPECT_EQ(count("Clicked"), 2);
}

class EditorClipEditor : public EditorSave {
protected:
  // Each opening of the clip editor creates a new recorder and stores it in clipEditor. The
  // pointer stays null until then, which is how a test shows that an opening was refused.
  void SetUp() override {
    EditorSave::SetUp();
    ui::Storyboard::registerViewController(VideoEditViewController::kStoryboard, VideoEditViewController::kStoryboard,
                                           [this](ui::Storyboard&) {
                                             clipEditor = std::make_shared<RecordingVideoEditViewController>();
                                             return clipEditor;
                                           });
  }
  std::shared_ptr<RecordingVideoEditViewController> clipEditor;
};

TEST_F(EditorClipEditor, OpensWithItsSetUpInOrderAndDoneRebuildsAfterItsDelay) {
  openPushed(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  auto before = editor->avPlayer;
  editor->buttonFiltersPressed(nullptr);
  ASSERT_TRUE(clipEditor);
  // The whole list is compared, so a changed order or an additional call fails. Other tests rely
  // on the panel being the second entry, at index 1.
  EXPECT_EQ(clipEditor->calls,
            (std::vector<std::string>{"reinitRequiredThingsWithVideoPlayer:nil", "setInitialPannel:Filters",
                                      "resetRequriedThings", "setVEditControllerDelegate"}));
  settle();
  EXPECT_EQ(nav->presentedViewController(), clipEditor);
  EXPECT_FALSE(editor->videoPlayer->avPlayer) << "the editor's player is released while the clip editor plays";

  clipEditor->done();
  // The steps of 0.19 s and 0.02 s bracket the delay of 0.2 s between done and the rebuild: the
  // old player is still there before it, and a new one after it.
  core::Clock::current().advance(0.19);
  EXPECT_EQ(editor->avPlayer, before);
  core::Clock::current().advance(0.02);
  EXPECT_NE(editor->avPlayer, before);
  EXPECT_EQ(editor->viewVideoThumbneil->layer()->sublayers().size(), 1u);
  settle();
  EXPECT_FALSE(nav->presentedViewController());
}

TEST_F(EditorClipEditor, RefusedDuringAReelDragAndTheAiPanelClearsItsMarkerOnce) {
  openPushed(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  const double rowsY = editor->viewScrollAudioEditing->convertPointToView({0, 20}, nullptr).y;
  window->touchDown({300, rowsY});
  // Six moves of 5 points at 60 per second take the finger from 300 to 270 in 0.1 s, enough to
  // count as a drag. The touch stays down, so the first edit press falls in the middle of it.
  for (int i = 1; i <= 6; ++i) {
    core::Clock::current().advance(1.0 / 60);
    window->touchMove({300.0 - 5 * i, rowsY});
  }
  editor->btnEditVideoPressed(nullptr);
  EXPECT_FALSE(clipEditor);
  window->touchUp({270, rowsY});
  core::Clock::current().advance(0.05);
  editor->btnEditVideoPressed(nullptr);
  EXPECT_FALSE(clipEditor) << "still within 0.1 s of the drag's end";
  // Runs past the 0.1 s after the drag, so the next press is accepted.
  settle();

  EXPECT_FALSE(editor->aiEffectIndicator->isHidden());
  editor->buttonAIEffectsPressed(nullptr);
  ASSERT_TRUE(clipEditor);
  EXPECT_EQ(clipEditor->calls[1], "setInitialPannel:AIEffect");
  EXPECT_TRUE(editor->aiEffectIndicator->isHidden());
  // The stored flag records that the panel has been opened, along with the marker being hidden on
  // screen.
  EXPECT_TRUE(core::UserDefaults::standard().boolForKey("hasAIEffectPanelOpened"));
}

// The tutorial as the editor sets it up.
class FakeTutorial : public ui::ViewController, public TutorialScreen {
public:
  // Keeps what the editor passes in so that the test can compare it, and does nothing with it.
  void setStrSource(std::string s) override { source = std::move(s); }
  void setDelegate(std::weak_ptr<TutorialDelegate> d) override { delegate = std::move(d); }
  std::string source;
  std::weak_ptr<TutorialDelegate> delegate;
};

// The scene's buttons send their actions: a tap on each tool opens the clip editor on its panel,
// "?" the tutorial, Save starts the save flow, New goes back home.
TEST_F(EditorClipEditor, TheSceneButtonsSendTheirActions) {
  openPushed(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  nav->setNavigationBarHidden(true);  // as the app's navigation has it: the top bar is uncovered
  settle();
  picker->authorized = true;
  // Holds the touch for 0.05 s of virtual time, then lifts it. It does not settle, so callers can
  // check what happens at once and run the delayed work themselves.
  auto tap = [this](const std::shared_ptr<ui::Button>& button) {
    const core::Point centre = button->convertPointToView(button->bounds().center(), nullptr);
    window->touchDown(centre);
    core::Clock::current().advance(0.05);
    window->touchUp(centre);
  };
  const std::pair<std::shared_ptr<ui::Button>, const char*> tools[] = {
      {editor->btnEditVideo, "setInitialPannel:Trim"},
      {editor->btnFilters, "setInitialPannel:Filters"},
      {editor->btnAIEffects, "setInitialPannel:AIEffect"}};
  for (const auto& [button, panel] : tools) {
    // Cleared so that the assertion after the tap proves this button opened a clip editor, not the
    // one before it.
    clipEditor.reset();
    tap(button);
    ASSERT_TRUE(clipEditor) << panel;
    EXPECT_EQ(clipEditor->calls.at(1), panel);
    settle();
    // Closes the clip editor and lets its delayed rebuild finish, so the next tap reaches the
    // editor's own buttons.
    clipEditor->done();
    settle();
  }

  std::shared_ptr<FakeTutorial> tutorial;
  AppStoryboard::resetForTesting();
  ui::Storyboard::registerViewController("Main", TutorialScreen::kIdentifier, [&](ui::Storyboard&) {
    tutorial = std::make_shared<FakeTutorial>();
    return tutorial;
  });
  tap(editor->btnTutorial);
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->source, "Button");
  // The cast selects the TutorialDelegate part of the editor, so both sides compare addresses of
  // the same base.
  EXPECT_EQ(tutorial->delegate.lock().get(), static_cast<TutorialDelegate*>(editor.get()));
  settle();
  EXPECT_EQ(nav->presentedViewController(), tutorial);
  tutorial->dismissViewController(false);
  tutorial->delegate.reset();
  settle();

  tap(editor->btnPlayVideo);
  EXPECT_TRUE(editor->boolPlayerPlaying);
  tap(editor->btnPlayVideo);
  EXPECT_FALSE(editor->boolPlayerPlaying);

  tap(editor->btnSave);
  settle();
  settle();  // a rebuilt composition first: the save flow comes 1 s after the tap
  ASSERT_TRUE(exporter);
  EXPECT_EQ(exporter->presentedFor, std::vector<ui::ViewController*>{editor.get()});

  tap(editor->btnNewVideo);
  settle();
  // Only the home controller is left on the stack.
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  // The taps on the tools, the tutorial and the play button log no "Clicked" event.
  EXPECT_EQ(count("Clicked"), 2) << "save and new";
}

TEST_F(EditorClipEditor, AReturnWithAnEmptyTimelineChangesNothing) {
  openPushed(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  auto before = editor->avPlayer;
  // A copy of the list, so it keeps the old layers for the comparison. Equal lists mean the same
  // layer objects in the same order, not merely as many of them.
  const auto layers = editor->viewVideoThumbneil->layer()->sublayers();
  // Empties the timeline behind the editor's back, then calls the update directly, as on a return
  // from the clip editor. With nothing to compose, the player and thumbnails already shown are
  // kept.
  reelforge::DataController::sharedInstance()->removeAllMediaProperty();
  editor->updateVideoComposition();
  EXPECT_EQ(editor->avPlayer, before);
  EXPECT_EQ(editor->viewVideoThumbneil->layer()->sublayers(), layers);
}

TEST_F(EditorClipEditor, TheEditToolButtonOpensTheTrimPanel) {
  openPushed(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  auto tool = editor->viewVEditToolContainer;
  // Aims at the middle of the container, not at a button found by name, so whatever lies there has
  // to receive the touch and open the trim panel.
  const auto at = tool->convertPointToView({tool->bounds().size.width / 2, tool->bounds().size.height / 2}, nullptr);
  window->touchDown(at);
  window->touchUp(at);
  ASSERT_TRUE(clipEditor);
  EXPECT_EQ(clipEditor->calls[1], "setInitialPannel:Trim");
}

}  // namespace
}  // namespace sonvelle
