// Music on the editor with a 10 s clip (reel L = 120 pt, one second m = 12 pt), generated
// tones, the virtual clock and injected touches.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/editor/audio_editing_view_controller.h"
#include "app/editor/editor_test_fixture.h"
#include "app/editor/music_screen_contract.h"
#include "platform/core/user_defaults.h"
#include "platform/media/composition.h"
#include "reelforge/model/video_composition_property.h"
#include "platform/media/tone_capture_device.h"
#include "platform/sys/audio_session.h"
#include "platform/ui/alert.h"
#include "platform/ui/color.h"
#include "platform/ui/navigation_controller.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/probe.h"

namespace sonvelle {
namespace {

using namespace music_rows;

class EditorMusic : public EditorScreenFixture {
protected:
  void SetUp() override {
    EditorScreenFixture::SetUp();
    FakeMusicViewController::registerScene();
    session = std::make_shared<sys::RecordingAudioSessionBackend>();
    // The audio session is one shared object, so it is reset before this test's backend goes in;
    // otherwise state from an earlier test would carry over.
    sys::AudioSession::sharedInstance().resetForTesting();
    sys::AudioSession::sharedInstance().setBackend(session);
    media::AudioRecorder::setCaptureDeviceFactory([] { return std::make_shared<media::ToneCaptureDevice>(); });
    openNew(testsupport::colourBars("bars10.mp4", 320, 180, 10));
    // The literal positions below rest on this length: 120 pt for 10 s is 12 pt a second. A fatal
    // failure in SetUp makes GoogleTest skip the test body, so no test runs on another scale.
    ASSERT_DOUBLE_EQ(editor->flVideoThumbLength, 120);
  }
  void TearDown() override {
    // The base fixture is torn down first, while the recording session and the tone device are
    // still installed; the process-wide settings are put back after it.
    EditorScreenFixture::TearDown();
    sys::AudioSession::sharedInstance().resetForTesting();
    media::AudioRecorder::setCaptureDeviceFactory(nullptr);
  }
  // The name comes from std::to_string, which prints six decimals: 3 seconds gives
  // "tone3.000000.m4a". The URL points at a copy of the generated tone, not at the shared fixture
  // file.
  core::URL track(double seconds, int hz = 440) {
    return core::URL::fileURL(copyOf(testsupport::tone("tone" + std::to_string(seconds) + ".m4a", seconds, hz)));
  }
  // The pointer leads to the live record, so a test can write a field through it and then ask the
  // editor to recompute. Fields derived from the position change only once such an update has run.
  std::shared_ptr<reelforge::MusicProperty> record(int i) {
    return reelforge::DataController::sharedInstance()->getMusicPropertyOfIndex(i);
  }
  int records() { return reelforge::DataController::sharedInstance()->getMusicPropertyCount(); }
  // Row i's container: tag i among the direct children, holding the wave (untagged views, such
  // as the strips behind the rows, carry tag 0 as well).
  std::shared_ptr<ui::View> row(int i) {
    // The tag alone is not enough: for i = 0 an untagged view would match too, so the wave inside
    // is what identifies a row. The result is null when there is no such row, which the deletion
    // test uses.
    for (auto& v : editor->viewScrollAudioEditing->subviews())
      if (v->tag() == i && v->subviewWithTag(kWaveTag)) return v;
    return nullptr;
  }
  // A point on row i's bar, in window points.
  core::Point onRow(int i, double intoBar = 10) {
    // The row must exist, since the result of row() is used unchecked. The bar starts
    // kRowGrabMargin into the container, so intoBar counts from the bar's own left edge.
    auto r = row(i);
    return r->convertPointToView({kRowGrabMargin + intoBar, 20}, nullptr);
  }
  // The cast gives null both when nothing is presented and when something else is, so a false
  // result means only that the trim screen is not on top.
  std::shared_ptr<AudioEditingViewController> presentedTrim() {
    auto p = editor->presentedViewController();
    return std::dynamic_pointer_cast<AudioEditingViewController>(p);
  }
  std::shared_ptr<sys::RecordingAudioSessionBackend> session;
};

TEST_F(EditorMusic, MusicScreenAnswersAddNamedPlacedTracksAndOneEventEach) {
  // At 12 pt a second, 48 pt is 4 s. The new track has to start there, and its timeAppear is then
  // 4 x 30 = 120 at timescale 30.
  editor->viewScrollAudioEditing->setContentOffset({48, 0});  // the playhead at 4 s
  editor->btnAddMusicPressed(editor->btnAddMusic.get());
  settle();
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(editor->presentedViewController());
  ASSERT_TRUE(nav);
  EXPECT_TRUE(editor->needShowFirstOnBoard);
  auto screen = std::dynamic_pointer_cast<FakeMusicViewController>(nav->viewControllers().front());
  ASSERT_TRUE(screen);
  // The name holds ".mp3" twice to show that each occurrence is removed, not just the one at the
  // end: "a.mp3b.mp3" becomes "ab".
  screen->chooseCatalogueTrack("a.mp3b.mp3", "Happy Songs", track(3));
  settle();
  EXPECT_FALSE(editor->presentedViewController()) << "the screen dismissed itself";
  EXPECT_FALSE(editor->needShowFirstOnBoard);
  ASSERT_EQ(records(), 1);
  auto r = record(0);
  EXPECT_EQ(r->strMusicName, std::optional<std::string>("ab"));
  EXPECT_EQ(r->intAudioType, 2);
  EXPECT_EQ(r->flWaveViewPositionX, 48);
  EXPECT_EQ(r->timeAppear.value, 120) << "updated by the build the answer runs";
  EXPECT_EQ(r->timeAppear.timescale, 30);
  EXPECT_EQ(r->timeWaveInNegative.value, 0);
  EXPECT_FALSE(editor->boolComposeNewComposition);
  ASSERT_EQ(count("Music imported"), 1);
  auto imported = last("Music imported");
  EXPECT_EQ(imported["source"], "tracks");
  EXPECT_EQ(imported["category"], "Happy Songs");
  EXPECT_EQ(imported["NAME"], "ab");

  // A library song without a title; a built-in track by index.
  editor->selectedLibraryMusicUrl(track(2));
  EXPECT_EQ(record(1)->strMusicName, std::optional<std::string>("Unknown"));
  EXPECT_EQ(last("Music imported")["source"], "music");
  EXPECT_EQ(last("Music imported")["category"], "n/a");

  // Dragged 60 pt left of the clip: starts at once and skips 5 s.
  record(0)->flWaveViewPositionX = -60;
  // The record was changed directly, so the derived times are stale until this call. -60 pt is -5
  // s: the start is held at 0, and the 5 s cut off go into timeWaveInNegative as 5 x 30 = 150.
  editor->updateMusicProperty();
  EXPECT_EQ(record(0)->timeAppear.value, 0);
  EXPECT_EQ(record(0)->timeWaveInNegative.value, 150);
}

// Covers the refused microphone: the music screen has to go away before the alert shows, and
// cancelling the alert must leave the project without a track.
TEST_F(EditorMusic, RecordRequestDismissesTheScreenThenAsksForTheMicrophone) {
  editor->btnAddMusicPressed(nullptr);
  settle();
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(editor->presentedViewController());
  ASSERT_TRUE(nav);
  auto screen = std::dynamic_pointer_cast<FakeMusicViewController>(nav->viewControllers().front());
  // Set before the request, because the answer decides whether the editor goes on to record or
  // shows the alert.
  session->microphoneAvailable = false;
  screen->pressRecord();
  settle();
  // Asks only that the navigation controller is gone, not that nothing is presented, because the
  // microphone alert is on screen by now.
  EXPECT_FALSE(std::dynamic_pointer_cast<ui::NavigationController>(editor->presentedViewController()));
  EXPECT_EQ(count("Clicked"), 0) << "a nil sender sends no click";
  auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->tag, ViewController::kMicrophoneAlertTag);
  EXPECT_EQ(alerts[0]->message,
            "Microphone access is required.Please go to \"Settings > Sonvelle\" to enable microphone");
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "Cancel");
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1), "Settings");
  alerts[0]->dismissWithClickedButtonIndex(0, false);
  EXPECT_EQ(records(), 0);
}

// checkMusicProperty moves the records at once but leaves the rebuild to the next turn of the run
// loop. The test checks both halves and then that a second call with nothing to move costs no
// rebuild.
TEST_F(EditorMusic, AShorterClipPullsLateTracksBackWithOneRebuild) {
  editor->selectedMusicOfCategoryAtPath("late", "c", track(3));
  record(0)->flWaveViewPositionX = 96;  // starts at 8 s
  editor->changeMusicViews();
  settle();
  // The clip was trimmed to 5 s: reel 60 pt.
  editor->flVideoThumbLength = 60;
  editor->flTotalDuration = 5;
  auto before = editor->avItem;  // every build makes a new player item
  editor->checkMusicProperty();
  // 48 pt is 12 pt, one second, before the new end at 60 pt, and stands for 4 s, hence 120 at
  // timescale 30.
  EXPECT_EQ(record(0)->flWaveViewPositionX, 48);
  EXPECT_EQ(record(0)->timeAppear.value, 120);
  EXPECT_EQ(editor->avItem, before) << "deferred to the next turn";
  core::Clock::current().runUntilIdle();
  EXPECT_NE(editor->avItem, before);
  EXPECT_EQ(row(0)->frame().origin.x, editor->getVideoThumbnailLeftInset() + 48 - kRowGrabMargin);

  before = editor->avItem;
  editor->checkMusicProperty();  // nothing moves: nothing scheduled
  core::Clock::current().runUntilIdle();
  EXPECT_EQ(editor->avItem, before);
}

// Rows are stacked 70 pt apart from y = 30, so row i stands at 30 + 70i with its time label 30 pt
// above it. The row's container is wider than its bar on both sides, which is why the frame widths
// here exceed the wave's length.
TEST_F(EditorMusic, RowsGeometryLoopPatternAndScrollDownWithPulses) {
  const double P = editor->getVideoThumbnailLeftInset();
  auto audio = editor->viewScrollAudioEditing;
  editor->selectedMusicOfCategoryAtPath("one", "c", track(3));
  EXPECT_EQ(row(0)->frame().size.width, 300) << "a new row: max(36, 100) + 200";
  EXPECT_EQ(row(0)->frame().origin.x, P - kRowGrabMargin);
  EXPECT_EQ(record(0)->flWaveViewLength, 36);
  auto label = std::dynamic_pointer_cast<ui::Label>(audio->subviewWithTag(kTimeLabelTag));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "00:00");
  EXPECT_EQ(label->frame().origin.y, 0);

  // A rebuild sizes rows by another rule than adding does: the same 36 pt wave gives 300 wide when
  // added and 286 after this call. Checks on the width must therefore know which of the two ran
  // last.
  editor->changeMusicViews();
  EXPECT_EQ(row(0)->frame().size.width, 286) << "rebuilt: 36 + 50 + 200";
  ASSERT_TRUE(row(0)->subviewWithTag(kWaveTag));
  EXPECT_EQ(row(0)->subviewWithTag(kWaveTag)->frame().origin.x, 100);
  EXPECT_FALSE(audio->subviewWithTag(kLoopPatternTagBase)) << "no loop, no pattern";

  // Looped: 3 s at 0 (pattern from 36 pt, 60 wide); a 5 s piece at 55 pt (ends 5 pt before the
  // end: no whole tile left); icons of a 40 pt and a 60 pt wave.
  editor->selectedMusicOfCategoryAtPath("two", "c", track(6));
  editor->selectedMusicOfCategoryAtPath("three", "c", track(4));
  record(0)->boolLoop = true;
  record(1)->boolLoop = true;
  record(1)->timeEnd = core::Time::make(150, 30);
  // timeEnd of 150/30 makes the piece 5 s, or 60 pt, so it covers 55 to 115 of the 120 pt reel.
  // The pattern view still exists for such a row, but with width 0.
  record(1)->flWaveViewPositionX = 55;
  record(2)->boolLoop = true;
  // 100/30 is 3.33 s, which at 12 pt a second makes the 40 pt wave.
  record(2)->timeEnd = core::Time::make(100, 30);
  editor->changeMusicViews();
  auto pattern0 = audio->subviewWithTag(kLoopPatternTagBase);
  ASSERT_TRUE(pattern0);
  EXPECT_EQ(pattern0->frame(), core::Rect::make(P + 36, 30, 60, 40));
  EXPECT_FLOAT_EQ(pattern0->layer()->opacity(), 0.1f);
  ASSERT_TRUE(audio->subviewWithTag(kLoopPatternTagBase + 1));
  EXPECT_EQ(audio->subviewWithTag(kLoopPatternTagBase + 1)->frame().size.width, 0);
  // Finds the loop icon as the first image view directly inside the row; -1 stands for none, a
  // place no expected icon has.
  auto iconX = [&](int i) {
    for (auto& v : row(i)->subviews())
      if (std::dynamic_pointer_cast<ui::ImageView>(v)) return v->frame().origin.x;
    return -1.0;
  };
  // The wave starts at 100 inside the row. The 40 pt wave ends at 140 and has its icon 5 pt after
  // that; the 60 pt wave ends at 160 and has its icon 30 pt before that.
  EXPECT_EQ(iconX(2), 145);
  EXPECT_EQ(iconX(1), 130);
  // Row 2 is at 30 + 2 x 70 = 170, and the content ends 70 pt lower, at 240, exactly where a
  // fourth row would begin.
  EXPECT_EQ(row(2)->frame().origin.y, 170);
  EXPECT_EQ(audio->contentSize().height, 240);

  // A fourth row: below the visible area, so the rows scroll down after 1 s and the row pulses
  // while the app ignores touches.
  auto& app = ui::Application::shared();
  editor->selectedMusicOfCategoryAtPath("four", "c", track(3));
  EXPECT_EQ(row(3)->frame().origin.y, 240);
  // Counts the labels of row 3 by position, 30 pt above the row's 240. Their tags are not used, so
  // another label placed at that height would be counted as well.
  int labelsAt210 = 0;
  for (auto& v : audio->subviews())
    labelsAt210 += std::dynamic_pointer_cast<ui::Label>(v) && v->frame().origin.y == 210;
  EXPECT_EQ(labelsAt210, 2);
  EXPECT_TRUE(app.isIgnoringInteractionEvents());
  auto& clock = core::Clock::current();
  clock.advance(1.0);
  clock.advance(1.0);
  // Four rows make the content 30 + 4 x 70 = 310 high; less the visible height, that is the offset
  // at which the last row sits at the bottom edge.
  EXPECT_EQ(audio->contentOffset().y, 310 - audio->frame().size.height);
  clock.advance(0.1);
  EXPECT_TRUE(app.isIgnoringInteractionEvents());
  EXPECT_DOUBLE_EQ(editor->viewFalse->transform().a, 1.2) << "the first pulse";
  EXPECT_EQ(editor->viewFalse, row(3));
  // The clock is moved in short steps so that the pulses can follow one another. Both the
  // transform and the ignore-touches counter must be back at rest; a begin without its end would
  // leave the app deaf to touches.
  for (int i = 0; i < 3; ++i) clock.advance(0.2);
  EXPECT_TRUE(editor->viewFalse->transform().isIdentity());
  EXPECT_FALSE(app.isIgnoringInteractionEvents()) << "the counter is back to 0";
}

TEST_F(EditorMusic, TouchesOnRowsDragScrollPressAndTap) {
  const double P = editor->getVideoThumbnailLeftInset();
  for (int i = 0; i < 3; ++i) editor->selectedMusicOfCategoryAtPath("t", "c", track(3));
  // Adding rows makes the app ignore touches until the scroll and pulses are over. Without this
  // wait, and the assertion after it, the injected drags would be dropped and the later checks
  // would fail for the wrong reason.
  for (int i = 0; i < 3; ++i) settle();  // the scroll-down and the pulses
  ASSERT_FALSE(ui::Application::shared().isIgnoringInteractionEvents());
  auto audio = editor->viewScrollAudioEditing;
  audio->setContentOffset({0, 0});
  settle();
  ASSERT_EQ(editor->rowDrag.flPositionX, 0);

  // Mostly horizontal: the row moves (the first 10 pt start the pan), the area does not scroll.
  auto from = onRow(0);
  drag(*window, from, {from.x + 40, from.y + 3});
  settle();
  // Of the 40 pt dragged, about 10 go into starting the pan, so the row moves by about 30.
  EXPECT_NEAR(record(0)->flWaveViewPositionX, 30, 2);
  EXPECT_EQ(row(0)->frame().origin.x, P + record(0)->flWaveViewPositionX - kRowGrabMargin);
  EXPECT_EQ(audio->contentOffset().y, 0);
  // The drag leaves this flag set, whereas adding a track ends with it clear because the
  // composition was built then.
  EXPECT_TRUE(editor->boolComposeNewComposition);
  EXPECT_EQ(row(0)->subviewWithTag(kWaveTag)->layer()->opacity(), 1) << "restored at the end";
  EXPECT_TRUE(editor->viewVideoThumbneil->isUserInteractionEnabled());
  EXPECT_EQ(last("Feature used")["feature name"], "audio position changed");

  // Mostly vertical: the area scrolls, the row stays.
  const double x0 = record(1)->flWaveViewPositionX;
  from = onRow(1);
  drag(*window, from, {from.x + 2, from.y - 50});
  settle();
  EXPECT_EQ(record(1)->flWaveViewPositionX, x0);
  EXPECT_GT(audio->contentOffset().y, 0);
  audio->setContentOffset({0, 0});
  settle();

  // A press held 0.6 s dims and restores the bar and opens nothing.
  from = onRow(1);
  window->touchDown(from);
  // 0.65 s is just past the 0.6 s hold, so the bar has to be dimmed while the finger is still
  // down; lifting it must not count as a tap.
  core::Clock::current().advance(0.65);
  EXPECT_FLOAT_EQ(row(1)->subviewWithTag(kWaveTag)->layer()->opacity(), 0.5f);
  window->touchUp(from);
  settle();
  EXPECT_FLOAT_EQ(row(1)->subviewWithTag(kWaveTag)->layer()->opacity(), 1.0f);
  EXPECT_FALSE(editor->presentedViewController());

  // A cancelled pan ends like a finished one.
  from = onRow(0);
  window->touchDown(from);
  // Six moves of 5 pt make 30 pt, about 20 of them after the pan has started. Added to the earlier
  // 30 or so, that puts the row near 50 pt, clear of the 40 checked below.
  for (int i = 1; i <= 6; ++i) {
    core::Clock::current().advance(1.0 / 60);
    window->touchMove({from.x + 5 * i, from.y});
  }
  EXPECT_FALSE(editor->viewVideoThumbneil->isUserInteractionEnabled());
  window->touchCancel();
  settle();
  EXPECT_EQ(row(0)->subviewWithTag(kWaveTag)->layer()->opacity(), 1);
  EXPECT_TRUE(editor->viewVideoThumbneil->isUserInteractionEnabled());
  EXPECT_GT(record(0)->flWaveViewPositionX, 40);
  // The position reached so far is kept after a cancel, not rolled back: the record, the drag
  // state and the row's frame must agree.
  EXPECT_EQ(record(0)->flWaveViewPositionX, editor->rowDrag.flPositionX);
  EXPECT_EQ(row(0)->frame().origin.x, P + record(0)->flWaveViewPositionX - kRowGrabMargin);

  // A still touch opens the trim screen for that row; a second request while it is open is dropped.
  from = onRow(1);
  window->touchDown(from);
  core::Clock::current().advance(0.1);
  window->touchUp(from);
  settle();
  auto trim = presentedTrim();
  ASSERT_TRUE(trim);
  EXPECT_EQ(trim->intSelectedMusicNo, 1);
  EXPECT_EQ(editor->intTargetView, 1);
  // Asks for row 0 while row 1's screen is open. If intTargetView changed to 0 here, Done or
  // Delete on the open screen would be applied to the wrong record.
  editor->showAudioEditingViewControllerForAudio(*row(0));
  EXPECT_EQ(editor->intTargetView, 1);
  EXPECT_EQ(presentedTrim(), trim);
}

// For a person to look at (the test's working folder, build/app/editor under ctest).
// The editor is a dark screen: its named colours are drawn in their dark form.
TEST_F(EditorMusic, SnapshotsOfTwoRowsOneLoopedAndOfTheTrimScreen) {
  // The interface style is shared by the whole process, so the old one is kept and put back after
  // the pictures are written.
  const auto style = ui::currentUserInterfaceStyle();
  ui::setCurrentUserInterfaceStyle(ui::UserInterfaceStyle::Dark);
  editor->selectedMusicOfCategoryAtPath("Sunny Day.mp3", "Happy Songs", track(3, 330));
  editor->viewScrollAudioEditing->setContentOffset({24, 0});
  editor->selectedMusicOfCategoryAtPath("Evening", "Calm", track(4, 660));
  record(0)->boolLoop = true;
  editor->changeMusicViews();
  auto rendered = [&] {  // the waves render once laid out, then fade in
    for (int i = 0; i < 3; ++i) {
      window->layoutIfNeeded();
      settle();
    }
  };
  rendered();
  EXPECT_TRUE(window->writePNG("editor-music-rows.png"));

  editor->showAudioEditingViewControllerForAudio(*row(1));
  rendered();
  ASSERT_TRUE(presentedTrim());
  EXPECT_TRUE(window->writePNG("editor-audio-trim.png"));
  ui::setCurrentUserInterfaceStyle(style);
}

// ---- The trim screen ----

class TrimScreen : public EditorMusic {
protected:
  std::shared_ptr<AudioEditingViewController> open(int i) {
    editor->showAudioEditingViewControllerForAudio(*row(i));
    settle();
    return presentedTrim();
  }
  // Drags a handle by dx in window points, with a rest before lifting.
  // (The first 10 pt start the pan; each step is one move.)
  void dragHandle(const std::shared_ptr<ui::View>& handle, double dx, int steps = 12) {
    auto c = handle->superview()->convertPointToView(handle->center(), nullptr);
    drag(*window, c, {c.x + dx, c.y}, steps);
    settle();
  }
  // Counts by the event's "screen name" attribute, so that uses reported from the editor itself do
  // not mix with those of the trim screen.
  int featureUsed(const std::string& screen) const {
    int n = 0;
    for (auto& e : events->entries) n += e.name == "Feature used" && e.attributes.at("screen name") == screen;
    return n;
  }
};

TEST_F(TrimScreen, HandlesStoreTimesAtTimescale30AndStayMoreThanASecondApart) {
  editor->selectedMusicOfCategoryAtPath("long", "c", track(150));
  auto trim = open(0);
  ASSERT_TRUE(trim);
  EXPECT_EQ(trim->viewTrimmer->frame(), core::Rect::make(40, 140, 300, 70));
  // 300 pt for 150 s is 2 pt a second, so the smallest gap of 2 pt is one second.
  EXPECT_DOUBLE_EQ(trim->flMinGap, 2);
  EXPECT_EQ(trim->lblEndTime->text(), "02:30");

  dragHandle(trim->viewLeftBar, 70);
  EXPECT_NEAR(trim->flLeftPosition, 100, 2);
  // The strip starts at 40, so a handle at 100 stands for (100 - 40) / 2 = 30 s. The tolerance is
  // one tick of timescale 30, as the stored time is rounded to it.
  EXPECT_NEAR(trim->timeStart.seconds(), (trim->flLeftPosition - 40) / 2, 1.0 / 30);
  dragHandle(trim->viewLeftBar, -100);  // past the strip's left edge
  EXPECT_EQ(trim->flLeftPosition, 40);
  EXPECT_EQ(trim->timeStart.value, 0) << "0.01 s rounds to 0/30";
  EXPECT_EQ(trim->timeStart.timescale, 30);
  EXPECT_EQ(trim->lblStartTime->text(), "00:00");

  dragHandle(trim->viewRightBar, 50);  // past the right edge
  EXPECT_EQ(trim->flRightPosition, 340);
  EXPECT_EQ(trim->timeEnd.value, 4500) << "149.99 s rounds to 4500/30";

  dragHandle(trim->viewRightBar, -330, 110);  // onto the left handle, 3 pt a step
  // A move that would bring the handles too close is refused whole, not shortened. With 3 pt a
  // step the handle can therefore stop up to one step above the 2 pt limit, so the gap ends above
  // 2 and at most 5.
  EXPECT_GT(trim->flRightPosition - trim->flLeftPosition, 2);
  EXPECT_LE(trim->flRightPosition - trim->flLeftPosition, 5);

  trim->btnDonePressed(nullptr);
  settle();
  EXPECT_FALSE(presentedTrim());
  auto r = record(0);
  EXPECT_TRUE(r->boolTrimmed);
  EXPECT_EQ(r->timeStart.value, 0);
  EXPECT_EQ(r->flLeftPosition, 40);
  EXPECT_EQ(r->flRightPosition, trim->flEndX);
  EXPECT_EQ(last("Feature used")["feature name"], "trimmed");
  EXPECT_NEAR(row(0)->subviewWithTag(kWaveTag)->frame().size.width, (r->timeEnd - r->timeStart).seconds() * 12, 1e-6)
      << "the rows were rebuilt";

  // Reopened: the handles stand at the stored places.
  auto again = open(0);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->viewRightBar->center().x, r->flRightPosition);
  again->btnBackPressed(nullptr);
  settle();
}

// Done stores even untouched handles, as the ends of the strip, and marks the record trimmed. Back
// drops every change, so the screen must work on its own values and write the record only on Done.
TEST_F(TrimScreen, UntouchedDoneStoresTheStripEndsAndBackChangesNothing) {
  editor->selectedMusicOfCategoryAtPath("six", "c", track(6));
  auto trim = open(0);
  ASSERT_TRUE(trim);
  trim->btnDonePressed(nullptr);
  settle();
  auto r = record(0);
  EXPECT_TRUE(r->boolTrimmed);
  EXPECT_EQ(r->timeStart.seconds(), 0);
  EXPECT_NEAR(r->timeEnd.seconds(), 6, 0.05);
  EXPECT_EQ(r->flLeftPosition, 40);
  EXPECT_EQ(r->flRightPosition, 340);
  EXPECT_EQ(featureUsed("audio edit"), 0) << "nothing changed, nothing switched on";

  trim = open(0);
  ASSERT_TRUE(trim);
  dragHandle(trim->viewLeftBar, 100);
  // Start time, loop and volume are all changed before Back, so that each of them is shown to stay
  // out of the record.
  trim->swtMusicLoopChangeValue(nullptr);
  trim->btnVolumeHighLowPressed(*trim->btnVolumeLow);
  EXPECT_EQ(trim->slVolume->value(), 0);
  const auto kept = r->timeEnd;
  trim->btnBackPressed(nullptr);
  settle();
  EXPECT_EQ(r->timeStart.seconds(), 0);
  EXPECT_EQ(r->timeEnd, kept);
  EXPECT_FALSE(r->boolLoop);
  EXPECT_EQ(r->flVolume, 1.0);
  EXPECT_EQ(featureUsed("audio edit"), 0);
  EXPECT_TRUE(editor->audiEditingController.expired());
}

TEST_F(TrimScreen, PreviewStopsAtTheRightHandleAndRestartsAtTheStart) {
  editor->selectedMusicOfCategoryAtPath("six", "c", track(6));
  auto trim = open(0);
  ASSERT_TRUE(trim);
  // About 150 of the 160 pt move the handle, from 340 to 190. At 50 pt a second that is (190 - 40)
  // / 50 = 3 s.
  dragHandle(trim->viewRightBar, -160);  // the piece is 0 s to 3 s
  EXPECT_NEAR(trim->timeEnd.seconds(), 3, 0.1);
  trim->btnPlayMusicPressed(trim->btnPlayMusic.get());
  // Despite its name, boolPlayerPaused is true while the preview plays and false once it has
  // stopped. Code that reads it must go by this meaning.
  EXPECT_TRUE(trim->boolPlayerPaused) << "playing";
  EXPECT_EQ(last("Feature used")["feature name"], "audio played");
  auto& clock = core::Clock::current();
  // 3.4 s in steps of 10 ms passes the 3 s end, with steps fine enough to stop close to it. The 2
  // pt allowed past the handle are 0.04 s on this strip.
  for (int i = 0; i < 340; ++i) clock.advance(0.01);
  clock.runUntilIdle();
  EXPECT_FALSE(trim->boolPlayerPaused) << "stopped at the piece's end";
  EXPECT_TRUE(trim->boolNeedplayerPlayPause);
  EXPECT_EQ(trim->avPlayer->rate(), 0);
  EXPECT_GE(trim->viewSeekProgress->frame().maxX(), trim->viewRightBar->center().x);
  EXPECT_LT(trim->viewSeekProgress->frame().maxX(), trim->viewRightBar->center().x + 2);

  trim->btnPlayMusicPressed(nullptr);
  clock.runUntilIdle();
  EXPECT_TRUE(trim->boolPlayerPaused);
  // The flag set when the piece ran out is used up by the next press, which starts again from the
  // piece's beginning instead of going on from the right handle.
  EXPECT_FALSE(trim->boolNeedplayerPlayPause);
  EXPECT_LT(trim->avPlayer->currentTime().seconds(), 0.1) << "from the piece's start";
  EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
  trim->btnBackPressed(nullptr);
  settle();
  EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
}

TEST_F(TrimScreen, DeleteAsksThenTheEditorRemovesTheRecordAndARecordingsFile) {
  const auto folder = std::filesystem::path(core::Paths::documents()) / "SNVL";
  std::filesystem::create_directories(folder);
  const auto file = folder / "SNVLMusic_7.m4a";
  std::filesystem::copy_file(testsupport::tone("tone3.m4a", 3, 440), file);
  // Type 0 marks a recording. Without a name it is numbered within the project, so it becomes
  // "Recorded_1" although the file's own number is 7.
  editor->setMusicProperty(core::URL::fileURL(file.string()), 0, std::nullopt);
  editor->selectedMusicOfCategoryAtPath("kept", "c", track(3));
  ASSERT_EQ(records(), 2);
  EXPECT_EQ(record(0)->strMusicName, std::optional<std::string>("Recorded_1"));

  auto trim = open(0);
  ASSERT_TRUE(trim);
  trim->btnDeletePressed(nullptr);
  auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->tag, AudioEditingViewController::kDeleteAlertTag);
  EXPECT_EQ(alerts[0]->message, "Do you really want to delete?");
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "No");
  // Button 0 is No and button 1 deletes. The first tap shows that asking alone removes neither the
  // record nor the file.
  alerts[0]->controller()->tapAction(0);
  settle();
  EXPECT_EQ(records(), 2) << "No leaves everything";
  trim->btnDeletePressed(nullptr);
  alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  alerts[0]->controller()->tapAction(1);
  settle();
  ASSERT_EQ(records(), 1);
  EXPECT_EQ(record(0)->strMusicName, std::optional<std::string>("kept"));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(last("Feature used")["feature name"], "audio deleted");
  EXPECT_FALSE(row(1)) << "one row left after the rebuild";
  EXPECT_TRUE(row(0));

  // A delete with the target outside the records removes nothing and still rebuilds.
  editor->intTargetView = 5;
  auto before = editor->avItem;
  // The second argument asks for deletion, and the record to remove is picked by intTargetView,
  // not by the one passed in. Index 5 is out of range, so nothing is removed, yet a new player
  // item still appears.
  editor->setTrimmedAudioProperty(record(0), true);
  settle();
  EXPECT_EQ(records(), 1);
  EXPECT_NE(editor->avItem, before);
}

// With no duration there is no scale between points and seconds, and dividing by it would give
// infinite or NaN frames. Rows must stay finite, and a handle that cannot be turned into a time
// has to return to its place.
TEST_F(TrimScreen, AFileWithoutDurationGivesNoNaNAndTakesEveryHandleMoveBack) {
  const auto broken = home.file("broken.m4a");
  {
    std::ofstream out(broken);
    out << "not a sound";
  }
  editor->selectedMusicOfCategoryAtPath("broken", "c", core::URL::fileURL(broken));
  ASSERT_EQ(records(), 1);
  auto wave = row(0)->subviewWithTag(kWaveTag);
  EXPECT_EQ(wave->frame().size.width, 0);
  editor->changeMusicViews();
  EXPECT_TRUE(std::isfinite(row(0)->frame().origin.x));
  EXPECT_TRUE(std::isfinite(row(0)->frame().size.width));

  auto trim = open(0);
  ASSERT_TRUE(trim);
  dragHandle(trim->viewLeftBar, 80);
  dragHandle(trim->viewRightBar, -80);
  EXPECT_EQ(trim->flLeftPosition, 40);
  EXPECT_EQ(trim->flRightPosition, 340);
  const auto line = trim->viewSeekProgress->frame();
  EXPECT_TRUE(std::isfinite(line.origin.x) && std::isfinite(line.size.width));
  trim->btnPlayMusicPressed(nullptr);
  for (int i = 0; i < 30; ++i) core::Clock::current().advance(0.01);
  EXPECT_EQ(trim->viewSeekProgress->frame(), line) << "the progress line stays still";
  trim->btnDonePressed(nullptr);  // Done still works
  settle();
  EXPECT_TRUE(record(0)->boolTrimmed);
}

// ---- Voice recording ----

class VoiceRecording : public EditorMusic {
protected:
  // Asks for the microphone and waits for the answer (it comes from a background queue).
  void askUntilCountingDown() {
    editor->loadRecording();
    auto& clock = core::Clock::current();
    // The virtual clock does not wait for real threads, so the loop alternates between running due
    // work and yielding until the answer arrives. The limit of 1000 turns makes a missing answer a
    // failure instead of a hang.
    for (int i = 0; i < 1000 && editor->viewCountDown->isHidden(); ++i) {
      clock.runUntilIdle();
      std::this_thread::yield();
    }
    // ASSERT leaves only this helper, which must return void for it, and not the calling test.
    // Tests that need a running recorder therefore check isRecording() themselves.
    ASSERT_FALSE(editor->viewCountDown->isHidden());
  }
  // Permission, the 1.5 s count-down and the start on the next turn.
  void startRecording() {
    askUntilCountingDown();
    auto& clock = core::Clock::current();
    // Three steps of 0.5 s use up the 1.5 s count-down; the small step and the idle run after them
    // let the start happen, since it is put off to the next turn.
    for (int i = 0; i < 3; ++i) clock.advance(0.5);
    clock.advance(0.01);
    clock.runUntilIdle();
  }
  // This hides EditorMusic::record(int), and an int argument converts to seconds. Inside these
  // tests a stored record must be fetched as EditorMusic::record(i); a plain record(2) lets two
  // seconds pass.
  void record(double seconds) {
    auto& clock = core::Clock::current();
    for (double t = 0; t < seconds; t += 0.05) clock.advance(0.05);
  }
  void stop() {
    editor->btnRecordingPressed(editor->btnRecordPause.get());
    settle();
  }
};

TEST_F(VoiceRecording, TwoRecordingsBecomeNumberedTracksUnderTheRows) {
  auto& defaults = core::UserDefaults::standard();
  // File numbers go on from this stored total while track names count within the project: after 4,
  // the files are 5 and 6, but the first track is still "Recorded_1".
  defaults.setInteger("TOTAL_RECORD_MUSIC", 4);  // recordings of earlier projects
  editor->selectedMusicOfCategoryAtPath("a", "c", track(3));
  editor->selectedMusicOfCategoryAtPath("b", "c", track(3));
  // The playhead at 2 s, as a scroll would leave it.
  editor->viewScrollAudioEditing->setContentOffset({24, 0});
  editor->avPlayer->seekToTime(core::Time::make(60, 30), core::Time::zero(), core::Time::zero());
  editor->timeLastSeek = core::Time::make(60, 30);
  settle();

  startRecording();
  ASSERT_TRUE(editor->isRecording());
  EXPECT_EQ(editor->avPlayer->volume(), 0) << "the video is muted";
  EXPECT_TRUE(editor->boolPlayerPlaying);
  // With two rows above, the recording takes the place of a third: 30 + 2 x 70 = 170, its time
  // label 30 pt higher, the content 240 high.
  EXPECT_EQ(editor->viewAudioRecording->frame().origin.y, 170);
  EXPECT_EQ(editor->lblRecordingTime->frame().origin.y, 140);
  EXPECT_EQ(editor->viewScrollAudioEditing->contentSize().height, 240);
  EXPECT_EQ(editor->btnAddMusic->alpha(), 0.5);
  EXPECT_FALSE(editor->btnAddMusic->isUserInteractionEnabled());
  const int clicks = count("Clicked");
  editor->btnAddMusicPressed(editor->btnAddMusic.get());
  EXPECT_EQ(count("Clicked"), clicks) << "adding while recording does nothing";
  EXPECT_FALSE(editor->presentedViewController());
  record(2);
  EXPECT_FALSE(editor->btnRecordPause->isHidden());
  EXPECT_GT(editor->viewAudioRecording->frame().size.width, 20);

  stop();
  EXPECT_FALSE(editor->isRecording());
  ASSERT_EQ(records(), 3);
  auto r = EditorMusic::record(2);
  EXPECT_EQ(r->intAudioType, 0);
  EXPECT_EQ(r->flWaveViewPositionX, 24) << "where the recording started";
  EXPECT_EQ(r->strMusicName, std::optional<std::string>("Recorded_1"));
  const auto first = std::filesystem::path(core::Paths::documents()) / "SNVL" / "SNVLMusic_5.m4a";
  ASSERT_TRUE(r->url);
  EXPECT_EQ(r->url->path(), first.string());
  EXPECT_EQ(editor->avPlayer->volume(), 1.0);
  EXPECT_EQ(editor->btnAddMusic->alpha(), 1.0);
  EXPECT_EQ(editor->viewScrollAudioEditing->contentOffset().x, 24);
  EXPECT_EQ(last("Music imported")["source"], "record");
  EXPECT_EQ(last("Feature used")["feature name"], "record used");
  auto entries = testsupport::probeEntries(first.string(), "stream=codec_name,sample_rate,channels", "a:0");
  EXPECT_NE(entries.find("codec_name=aac"), std::string::npos) << entries;
  EXPECT_NE(entries.find("sample_rate=44100"), std::string::npos);
  EXPECT_NE(entries.find("channels=2"), std::string::npos);
  EXPECT_NEAR(testsupport::probeDuration(first.string(), "a:0"), 2.0, 0.3);

  // The rebuilt composition has the recording's sound from the record's start (2 s).
  EXPECT_EQ(r->timeAppear.value, 60) << "24 pt is 2 s";
  ASSERT_TRUE(editor->vcp && editor->vcp->avComposition);
  auto audioTracks = editor->vcp->avComposition->tracksWithMediaType(media::MediaType::Audio);
  ASSERT_FALSE(audioTracks.empty());
  // The recording is the last record, so its sound is looked for in the last audio track of the
  // composition.
  auto voice = std::dynamic_pointer_cast<media::MutableCompositionTrack>(audioTracks.back());
  ASSERT_TRUE(voice);
  const media::CompositionTrackSegment* sounding = nullptr;
  // The silence before the recording is an empty segment, so the first one that is not empty shows
  // where the voice starts: 24 pt, or 2 s.
  for (const auto& segment : voice->segments())
    if (!segment.isEmpty && !sounding) sounding = &segment;
  ASSERT_TRUE(sounding);
  EXPECT_NEAR(sounding->target.start.seconds(), 2, 1.0 / 30);
  EXPECT_NEAR(sounding->target.duration.seconds(), 2, 0.3);

  startRecording();
  record(1);
  stop();
  EXPECT_EQ(EditorMusic::record(3)->url->path(),
            (std::filesystem::path(core::Paths::documents()) / "SNVL" / "SNVLMusic_6.m4a").string());
  EXPECT_EQ(defaults.integerForKey("TOTAL_RECORD_MUSIC"), 6);
}

TEST_F(VoiceRecording, TheVideosEndStopsAndAddsItResigningDuringTheCountDownRecordsNothing) {
  ui::Application::shared().becomeActive();
  askUntilCountingDown();
  auto& clock = core::Clock::current();
  clock.advance(0.5);
  // Leaves the app 0.5 s into the count-down. The 2 s that follow are longer than the whole 1.5 s,
  // so a count-down still running would have started a recorder by then.
  ui::Application::shared().resignActive();
  for (int i = 0; i < 4; ++i) clock.advance(0.5);
  clock.runUntilIdle();
  EXPECT_FALSE(editor->isRecording());
  EXPECT_FALSE(editor->avRecorder);
  ui::Application::shared().becomeActive();

  startRecording();
  ASSERT_TRUE(editor->isRecording());
  // Runs half a second past the clip's end and never calls stop(), so only the end of the video
  // can have ended the recording and added the track.
  record(10.5);  // the clip ends at 10 s
  settle();
  EXPECT_FALSE(editor->isRecording());
  ASSERT_EQ(records(), 1);
  EXPECT_EQ(EditorMusic::record(0)->flWaveViewPositionX, 0);
}

}  // namespace
}  // namespace sonvelle
