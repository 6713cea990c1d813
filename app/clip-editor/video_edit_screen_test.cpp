/*
 * Drives the clip editor through its own entry points on a fixture that steps animation time by
 * hand and records alerts, calls to the main editor and feature events. Each test adds a clip,
 * opens the editor on a named tool, then taps, drags or cancels and compares the live clip record
 * with what was expected. Edits reach the record only when a tool is left or the editor is closed,
 * so the order of taps and time steps is part of what is tested.
 */
#include "app/clip-editor/video_edit_screen_fixture.h"

#include <algorithm>
#include <filesystem>

#include "app/clip-editor/filter_catalogue.h"
#include "app/clip-editor/filter_images.h"
#include "platform/core/user_defaults.h"
#include "testsupport/main_queue_wait.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

class VideoEditScreenTest : public VideoEditScreenFixture {};

// The 2 second clip must give exactly one alert: the bar first picks its default tool silently,
// and only the explicit request for Trim validates with a message. Filters then stays selected,
// because that request returns before it changes anything.
TEST_F(VideoEditScreenTest, TrimOpensOnLongClipsAndFallsBackToFiltersOnShortOnes) {
  addClip(2.0);
  open("Trim");
  EXPECT_TRUE(shown(screen_->filterView));
  EXPECT_TRUE(screen_->vEditToolContainer->btnToolFilters->isSelected());
  EXPECT_EQ(alerts_, std::vector<std::string>{"Less than 3 seconds video cannot be trimmed"});
  snapshot("filters-short-clip");

  alerts_.clear();
  addClip(10.0);
  open("Trim");
  EXPECT_TRUE(shown(screen_->viewTrimPanel));
  EXPECT_TRUE(screen_->vEditToolContainer->btnToolTrim->isSelected());
  EXPECT_TRUE(alerts_.empty());
  // The reel's pictures fade in as the generator hands them over.
  auto reel = screen_->vEditToolContainer->trimControllerView->viewTrimmer;
  // The empty check matters because all_of is true for an empty range, so the wait would end
  // before the first picture arrived.
  EXPECT_TRUE(testsupport::drainMainQueueUntil([&] {
    const auto& pictures = reel->layer()->sublayers();
    return !pictures.empty() &&
           std::all_of(pictures.begin(), pictures.end(), [](const auto& l) { return l->opacity() == 1.0; });
  }));
  snapshot("trim");
  // Panels slide in over 0.2 seconds, so stepping 0.5 seconds lets the animation and its
  // completion finish before the frames are checked.
  screen_->vEditToolContainer->btnToolPressed(screen_->vEditToolContainer->btnToolVolume);
  advance(0.5);
  EXPECT_TRUE(shown(screen_->viewVolumePanel));
  snapshot("volume");
  // With a mask already (no export here).
  auto facade = SNVLDataController::sharedInstance();
  facade->setMaskUrl(*facade->getActiveVideoProperty()->url);
  screen_->vEditToolContainer->btnToolPressed(screen_->vEditToolContainer->btnToolAiEffect);
  advance(0.5);
  EXPECT_TRUE(shown(screen_->viewAIEffect));
  EXPECT_EQ(editor_->calls, std::vector<std::string>{"hideAIEffectIndicatorView"});
  EXPECT_TRUE(screen_->aiEffectIndicator->isHidden());
}

TEST_F(VideoEditScreenTest, DoneKeepsTrimVolumeAndFilterAndAsksForANewComposition) {
  auto clip = addClip(10.0);
  open("Trim");
  auto trim = screen_->vEditToolContainer->trimControllerView;
  ASSERT_TRUE(trim);
  const auto& g = trim->geometry();
  // Moving the left handle by a fifth of the bound on a 10 second clip should give a start of 2
  // seconds, which is checked once the tool has been switched.
  trim->panHandle(true, ui::GestureRecognizerState::Changed, 0.2 * g.bound);
  screen_->vEditToolContainer->btnToolPressed(screen_->vEditToolContainer->btnToolVolume);
  advance(0.5);
  auto volume = screen_->vEditToolContainer->volumePanel;
  ASSERT_TRUE(volume);
  // The handler is called directly after the value is set. It moves the marker and the preview
  // sound but not the clip, whose volume is written by the next tool switch.
  volume->slVolume->setValue(0.35);
  volume->slVolumeChanges();
  screen_->vEditToolContainer->btnToolPressed(screen_->vEditToolContainer->btnToolFilters);
  advance(0.5);
  EXPECT_NEAR(clip->timeStart.seconds(), 2.0, 0.01);  // applied before the switch
  EXPECT_FLOAT_EQ(clip->flVolume, 0.35f);
  screen_->categorySelected(5);
  advance(1.0);
  screen_->filterImage(nullptr);
  screen_->filterSelected(0);
  EXPECT_EQ(clip->intFilterCategory, 5);
  snapshot("filters");

  screen_->btnDonePressed();
  // The two steps bracket the delay: nothing has been sent after 0.19 seconds, and by 0.21 seconds
  // the request for a new composition has gone out once.
  advance(0.19);
  EXPECT_TRUE(editor_->calls.empty());
  advance(0.02);
  EXPECT_EQ(editor_->calls, std::vector<std::string>{"updateVideoComposition"});
  EXPECT_TRUE(clip->isCurrentVersion);
  EXPECT_TRUE(clip->boolTrimmed);
  EXPECT_EQ(featureEvents(), (std::vector<std::string>{"trimmed", "volume_changed"}));
}

TEST_F(VideoEditScreenTest, CancelPutsTheClipAndTheLookupImageBack) {
  auto clip = addClip(10.0);
  clip->intFilterCategory = 2;
  clip->intFilter = 3;
  clip->isFilterApplied = true;
  auto lookup = media::PixelBuffer::create(4, 4);
  lookup->fill(10, 20, 30, 255);
  // Copied before the editor opens, so the expected values do not depend on the snapshot the tool
  // bar takes for itself.
  auto before = clip->copy();
  std::vector<reelforge::Image> lookups;
  // The hook holds a reference to the local vector, so the hooks are cleared again before the test
  // ends.
  reelforge::DataController::setRenderResourceHooks(
      {.setLookUpImage = [&](const reelforge::Image& image) { lookups.push_back(image); }});
  open("Trim");
  screen_->setPrevFilterImage(imageFromPixelBuffer(lookup));
  auto trim = screen_->vEditToolContainer->trimControllerView;
  trim->panHandle(true, ui::GestureRecognizerState::Changed, 0.3 * trim->geometry().bound);
  // Writes the dragged trim into the clip now, so that cancelling has a real change to undo.
  trim->doneActionWithTimeAdjusted(true);
  screen_->categorySelected(1);  // Glitch shown
  advance(1.0);
  screen_->filterImage(nullptr);
  screen_->filterSelected(4);
  EXPECT_TRUE(clip->isGlitchApplied);

  screen_->btnHomePressed();
  advance(0.21);
  EXPECT_EQ(editor_->calls, std::vector<std::string>{"updateVideoComposition"});
  auto pre = std::dynamic_pointer_cast<reelforge::VideoProperty>(before);
  EXPECT_EQ(clip->intFilterCategory, 2);
  EXPECT_EQ(clip->intFilter, 3);
  EXPECT_TRUE(clip->isFilterApplied);
  EXPECT_FALSE(clip->isGlitchApplied);
  EXPECT_EQ(clip->timeStart, pre->timeStart);
  EXPECT_EQ(clip->timeEnd, pre->timeEnd);
  EXPECT_EQ(clip->boolTrimmed, pre->boolTrimmed);
  // The record keeps its lookup filter, so its image is in force again even though Glitch was shown.
  reelforge::DataController::setRenderResourceHooks({});
  // Two entries are read from the end; with fewer, the unsigned subtraction below would wrap
  // round.
  ASSERT_GE(lookups.size(), 2u);
  EXPECT_FALSE(lookups[lookups.size() - 2]);  // the glitch tap cleared it
  ASSERT_TRUE(lookups.back());
  // 10 is the first byte of the colour the lookup buffer was filled with, which proves that this
  // very image came back.
  EXPECT_EQ(lookups.back()->baseAddress()[0], 10);
  EXPECT_TRUE(featureEvents().empty());
}

// Trim is 5 to 12 seconds of a 20 second asset. The preview item must still last 20 seconds, and
// opening the editor must not touch the stored range.
TEST_F(VideoEditScreenTest, ThePreviewPlaysTheWholeAssetAndKeepsTheTrim) {
  auto clip = addClip(20.0);
  clip->timeStart = core::Time::make(5, 1);
  clip->timeEnd = core::Time::make(12, 1);
  clip->timeDuration = core::Time::make(7, 1);
  clip->boolTrimmed = true;
  clip->boolHasAudioTrack = true;
  open("Filters");
  auto item = screen_->videoplayer()->avPlayerItem;
  ASSERT_TRUE(item);
  EXPECT_NEAR(item->duration().seconds(), 20.0, 0.1);
  EXPECT_EQ(clip->timeStart, core::Time::make(5, 1));
  EXPECT_EQ(clip->timeEnd, core::Time::make(12, 1));
  auto mix = item->audioMix();
  ASSERT_TRUE(mix);
  ASSERT_FALSE(mix->inputParameters.empty());
  EXPECT_EQ(mix->inputParameters[0]->volumeAtSeconds(1), 1.0f);

  // Without sound every track of the mix is silent.
  auto silent = previewAudioMix(*item->asset(), false, false);
  // Equal sizes, with the earlier check that the first mix is not empty, keep the loop below from
  // passing without testing a track.
  ASSERT_EQ(silent->inputParameters.size(), mix->inputParameters.size());
  for (const auto& p : silent->inputParameters) EXPECT_EQ(p->volumeAtSeconds(1), 0.0f);
}

}  // namespace
}  // namespace sonvelle
