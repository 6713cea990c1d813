// The AI tool of the clip editor: ranges recorded from holds with a real player on the virtual
// clock, the trim end closing a hold, reset, and the timeline's questions.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/clip-editor/ai_effects_data_manager.h"
#include "app/clip-editor/video_edit_screen_fixture.h"
#include "platform/core/notification_center.h"
#include "platform/media/player.h"
#include "platform/media/video_composition.h"
#include "platform/ui/application.h"
#include "testsupport/main_queue_wait.h"

namespace sonvelle {
namespace {

// Tests reach the tool in two ways: openAITool() starts with a mask in place, so
// prepareForAIEffect returns at once, while chooseAIToolWithoutMask() lets the export start. Holds
// are made by calling the screen's selection methods directly, and the results are read back from
// the shared controller's ranges.
class AIEffectToolTest : public AIEffectToolFixture {
protected:
  void TearDown() override {
    // chooseAIToolWithoutMask() replaces this factory; putting the default back keeps the
    // replacement from reaching later tests.
    dc_->setVideoCompositorFactory(reelforge::DataController::defaultVideoCompositorFactory());
    AIEffectToolFixture::TearDown();
  }

  // A 10 s clip that has its mask already, opened on the AI tool.
  void openAITool() {
    auto clip = addClip(10.0);
    // The clip's own file serves as the mask and is set before the tool is chosen:
    // prepareForAIEffect tests only whether a mask URL is present.
    SNVLDataController::sharedInstance()->setMaskUrl(*clip->url);
    open("Trim");
    screen_->vEditToolContainer->btnToolPressed(screen_->vEditToolContainer->btnToolAiEffect);
    advance(0.5);
    idle();
    ASSERT_TRUE(screen_->isAIEffectToolSelected());
  }
  void seek(double seconds) {
    screen_->videoplayer()->seekTime(core::Time::makeWithSeconds(seconds, 600));
    idle();
  }
  double playerSeconds() const { return screen_->videoplayer()->getCurrentTime().seconds(); }
  bool playing() const {
    auto player = screen_->videoplayer()->avPlayer;
    // Both the active flag and a non-zero rate are required, so a player that is marked active but
    // stands still counts as not playing.
    return screen_->videoplayer()->isPlayerActive && player && player->rate() != 0;
  }
  static std::vector<reelforge::AIFilterTimeRange> ranges() {
    return SNVLDataController::sharedInstance()->getDataController()->getAIFilterTimeRanges();
  }
  std::shared_ptr<TimelineView> timeline() const { return screen_->aiEffectPanel->timeline.lock(); }
  std::shared_ptr<EffectCollectionView> picker() const { return screen_->aiEffectPanel->effectCV.lock(); }

  // A 4 s clip without a mask, shown at 1.5 s, then the AI tool chosen: the export starts.
  void chooseAIToolWithoutMask() {
    dc_->setVideoCompositorFactory([] { return std::make_shared<media::PassthroughCompositor>(); });
    dc_->setDynamicRenderSize({160, 90});  // the main editor's part
    addClip(4.0);
    open("Trim");
    seek(1.5);
    screen_->vEditToolContainer->btnToolPressed(screen_->vEditToolContainer->btnToolAiEffect);
  }
  // The completion resets humanGenerator on the main queue, so an empty pointer means that block
  // has begun its work.
  bool exportEnded() {
    return testsupport::drainMainQueueUntil([&] { return !screen_->humanGenerator; }, 50);
  }
};

TEST_F(AIEffectToolTest, AHoldRecordsItsRangeWhileThePlayerPlays) {
  openAITool();
  EXPECT_FALSE(screen_->humanGenerator) << "a clip with a mask starts no export";
  // One timeline and one picker, each set up once.
  EXPECT_EQ(screen_->aiEffectPanel->view->subviews().size(), 2u);
  EXPECT_EQ(timeline()->subviews().size(), 1u);
  EXPECT_EQ(picker()->subviews().size(), 1u);
  seek(2.0);
  screen_->startFilterSelectionWithIntIndex(3);
  EXPECT_TRUE(playing());
  // The hold starts at 2.0 s and the clock moves 3.5 s, so the release is expected at 5.5 s.
  advance(3.5);
  idle();
  screen_->endFilterSelectionWithIntIndex(3);
  EXPECT_FALSE(playing());
  auto list = ranges();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NEAR(list[0].start.seconds(), 2.0, 1e-3);
  EXPECT_NEAR(list[0].end.seconds(), 5.5, 1e-3);
  EXPECT_EQ(list[0].effect, 3);
  EXPECT_EQ(list[0].category, 1);
  // An invalid start time is how the screen marks that no hold is open.
  EXPECT_FALSE(screen_->selectionStartTime.isValid());
  ASSERT_EQ(timeline()->colorLayers().size(), 1u);
  snapshot("ai-effect-panel");

  // Released at a time before the press (a seek during the hold): an empty range.
  seek(4.0);
  screen_->startFilterSelectionWithIntIndex(7);
  // The playhead at release is 3.0 s, before the press at 4.0 s; the larger of the two is stored
  // as the end, giving 4.0 to 4.0.
  seek(3.0);
  screen_->endFilterSelectionWithIntIndex(7);
  list = ranges();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NEAR(list[1].start.seconds(), 4.0, 1e-3);
  EXPECT_NEAR(list[1].end.seconds(), 4.0, 1e-3);

  // A release with no hold open only pauses.
  screen_->endFilterSelectionWithIntIndex(7);
  EXPECT_EQ(ranges().size(), 2u);
}

TEST_F(AIEffectToolTest, PlayingToTheTrimEndClosesTheHoldThereAndRewinds) {
  openAITool();
  // The trim is 1.0 to 6.0 s of a 10 s clip, so the hold must close at 6.0 and the playhead must
  // return to 1.0.
  SNVLDataController::sharedInstance()->setVideoTime(1.0, 6.0);
  seek(2.0);
  screen_->startFilterSelectionWithIntIndex(5);
  // From 2.0 to 6.0 s takes about 40 steps of 0.1 s; the limit of 50 ends the loop if the player
  // does not stop.
  for (int i = 0; i < 50 && playing(); ++i) {
    advance(0.1);
    idle();
  }
  EXPECT_FALSE(playing());
  auto list = ranges();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NEAR(list[0].start.seconds(), 2.0, 1e-3);
  EXPECT_NEAR(list[0].end.seconds(), 6.0, 1e-3);
  // The end comes from getCMTimeWithSeconds, which takes the asset's timescale when it is usable.
  EXPECT_EQ(list[0].end.timescale, screen_->curVideoProperty->avVideoAsset->duration().timescale);
  EXPECT_NEAR(playerSeconds(), 1.0, 1e-3);
  EXPECT_DOUBLE_EQ(screen_->lastflPlayerTimeOfScroll, 1.0);
  EXPECT_FALSE(screen_->selectionStartTime.isValid());
  // The picker's release after that changes no range.
  screen_->endFilterSelectionWithIntIndex(5);
  EXPECT_EQ(ranges().size(), 1u);
}

TEST_F(AIEffectToolTest, ProgressTicksFollowOnlyTheAIToolAndNotBeforeTheScrubbedTime) {
  openAITool();
  auto line = timeline();
  // A manual sync stores the scrubbed time without moving the pointer, so the later tick at 3.0 s
  // falls below the 4.0 s threshold.
  screen_->syncPlayerProgress(4.0, true);  // a scrub while paused
  EXPECT_DOUBLE_EQ(screen_->lastflPlayerTimeOfScroll, 4.0);
  double before = line->pointerPosition();
  screen_->syncPlayerProgress(3.0, false);
  EXPECT_DOUBLE_EQ(line->pointerPosition(), before) << "a tick before the scrubbed time is ignored";
  screen_->syncPlayerProgress(12.0, true);
  EXPECT_DOUBLE_EQ(screen_->lastflPlayerTimeOfScroll, 10.0) << "never past the trim end";

  // With Filters selected, syncPlayerProgress returns at its first check, so a tick at 10.5 s,
  // past the 10 s end, must leave the hold open.
  screen_->vEditToolContainer->btnToolPressed(screen_->vEditToolContainer->btnToolFilters);
  advance(0.5);
  idle();
  seek(3.0);
  screen_->startFilterSelectionWithIntIndex(2);
  screen_->syncPlayerProgress(10.5, false);
  EXPECT_TRUE(screen_->selectionStartTime.isValid()) << "the end steps belong to the AI tool";
  screen_->endFilterSelectionWithIntIndex(2);
}

TEST_F(AIEffectToolTest, ResetEmptiesTheModelAndTheTimeline) {
  openAITool();
  seek(1.0);
  screen_->startFilterSelectionWithIntIndex(4);
  advance(1.0);
  idle();
  screen_->endFilterSelectionWithIntIndex(4);
  ASSERT_EQ(ranges().size(), 1u);
  auto reset = picker()->resetButton.lock();
  EXPECT_TRUE(reset->isEnabled()) << "the first band enables reset";
  // The time before the reset is the reference: redrawing a paused frame must not move the
  // playhead.
  double shown = playerSeconds();
  picker()->resetAppliedEffects();
  idle();
  EXPECT_TRUE(ranges().empty());
  EXPECT_TRUE(timeline()->colorLayers().empty());
  EXPECT_FALSE(reset->isEnabled());
  EXPECT_NEAR(playerSeconds(), shown, 1e-3) << "the paused frame is drawn again where it was";
}

TEST_F(AIEffectToolTest, TheTimelineQuestions) {
  openAITool();
  seek(2.5);
  core::Time answered = core::Time::invalid();
  screen_->getPlayerCurrentTimeWithCompletion([&](core::Time t) { answered = t; });
  EXPECT_NEAR(answered.seconds(), 2.5, 1e-3);
  screen_->isVideoTrimmed = true;
  std::vector<bool> trimmed;
  for (int i = 0; i < 2; ++i) screen_->isVideoTrimmedWithCompletion([&](bool t) { trimmed.push_back(t); });
  EXPECT_EQ(trimmed, (std::vector<bool>{true, false})) << "answered once, then cleared";
  screen_->setPlayerSeekTimeToTime(core::Time::makeWithSeconds(7.0, 600));
  idle();
  EXPECT_NEAR(playerSeconds(), 7.0, 1e-3);
}

TEST_F(AIEffectToolTest, TheToolOnAClipWithoutAMaskExportsOneFirst) {
  chooseAIToolWithoutMask();
  ASSERT_TRUE(screen_->humanGenerator);
  EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
  // prepareForAIEffect stores the playhead before it removes the item, so the 1.5 s are kept
  // although no item is left.
  EXPECT_NEAR(VideoEditScreen::maskResumeTime().seconds(), 1.5, 1e-3);
  EXPECT_FALSE(screen_->videoplayer()->avPlayerItem) << "nothing plays during the export";
  ASSERT_TRUE(exportEnded());
  idle();
  auto mask = dc_->getHUmanMaskVideoUrl();
  ASSERT_TRUE(mask);
  EXPECT_TRUE(std::filesystem::exists(mask->path()));
  // The facade is expected to give just the last path component, while the data controller holds
  // the full URL.
  EXPECT_EQ(SNVLDataController::sharedInstance()->getMaskUrl(), mask->lastPathComponent());
  EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
  EXPECT_TRUE(picker()->isMaskGenerated) << "the previews start";
  EXPECT_TRUE(screen_->isAIEffectToolSelected());
  EXPECT_TRUE(screen_->videoplayer()->avPlayerItem) << "the player is rebuilt";
  EXPECT_NEAR(playerSeconds(), 1.5, 1e-3) << "at the time it showed before";
}

TEST_F(AIEffectToolTest, LeavingTheAppCancelsTheExportAndShowsTrim) {
  chooseAIToolWithoutMask();
  ASSERT_TRUE(screen_->humanGenerator);
  // The notification reaches appWillResignActive through the observer added in initializeViews,
  // and that cancels the running generator.
  core::NotificationCenter::defaultCenter().post(ui::ApplicationWillResignActiveNotification);
  ASSERT_TRUE(exportEnded());
  idle();
  advance(0.5);
  idle();
  // With no mask stored, setViewsAfterMaskGeneration takes its Trim branch.
  EXPECT_FALSE(dc_->getHUmanMaskVideoUrl());
  EXPECT_FALSE(picker()->isMaskGenerated);
  EXPECT_TRUE(screen_->vEditToolContainer->btnToolTrim->isSelected());
  EXPECT_FALSE(ui::Application::shared().isIdleTimerDisabled());
  EXPECT_TRUE(screen_->videoplayer()->avPlayerItem) << "the player is rebuilt";
}

}  // namespace
}  // namespace sonvelle
