#include "app/clip-editor/video_edit_screen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/clip-editor/filter_catalogue.h"
#include "app/clip-editor/filter_images.h"
#include "app/services/analytics_client.h"
#include "app/services/event_tracker.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/core/user_defaults.h"
#include "app/services/player_frame_source.h"
#include "platform/media/audio_output.h"
#include "platform/media/shared_audio_output.h"
#include "platform/ui/test_support.h"
#include "testsupport/main_queue_wait.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

class RecordingEditor : public VideoEditViewControllerDelegate {
public:
  void didFinshApplyingFilter(bool all) override { calls.push_back(all ? "applied:all" : "applied:one"); }
  void filterCanceled() override { calls.push_back("filterCanceled"); }
  void updateVideoComposition() override { calls.push_back("updateVideoComposition"); }
  void hideAIEffectIndicatorView() override { calls.push_back("hideAIEffectIndicatorView"); }
  std::vector<std::string> calls;
};

class VideoEditScreenTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    savedHome_ = core::Paths::home();
    core::Paths::setHome(home_.str());
    media::SharedAudioOutput::shared().resetForTesting();
    media::SharedAudioOutput::shared().setOutput(std::make_shared<media::NullAudioOutput>());
    EventTracker::setClient(analytics_);
    FilterCatalogue::setShared(std::make_shared<FakeFilterCatalogue>());
    SNVLDataController::resetForTesting();
    dc_ = SNVLDataController::sharedInstance()->getDataController();
    dc_->removeAllMediaProperty();
    wickbase::MRWInternetConnection::sharedInstance().setAlertHandler(
        [this](const std::string& message, int) { alerts_.push_back(message); });
    VideoEditScreen::registerScreen();
  }
  void TearDown() override {
    screen_.reset();
    UITest::TearDown();
    dc_->removeAllMediaProperty();
    wickbase::MRWInternetConnection::sharedInstance().setAlertHandler(nullptr);
    FilterCatalogue::setShared(nullptr);
    EventTracker::setClient(nullptr);
    SNVLDataController::resetForTesting();
    core::Paths::setHome(savedHome_);
  }

  reelforge::VideoPropertyPtr addClip(double seconds) {
    std::string path =
        testsupport::patternClip("clip" + std::to_string(int(seconds * 10)) + ".mp4", seconds, 440, "160x90");
    EXPECT_FALSE(path.empty());
    dc_->removeAllMediaProperty();
    dc_->addVideoProperty(core::URL::fileURL(path), false);
    dc_->setSelectedMediaCellIndex(0);
    auto facade = SNVLDataController::sharedInstance();
    auto clip = facade->getActiveVideoProperty();
    facade->updateThumbImageFor(clip);
    return clip;
  }
  // Opens the editor as the main editor does.
  std::shared_ptr<VideoEditScreen> open(const std::string& panel) {
    auto host = std::make_shared<ui::ViewController>();
    makeWindow(host);
    auto sb = ui::Storyboard::storyboardWithName(VideoEditViewController::kStoryboard);
    screen_ = std::dynamic_pointer_cast<VideoEditScreen>(
        sb->instantiateViewControllerWithIdentifier(VideoEditViewController::kStoryboard));
    EXPECT_TRUE(screen_);
    screen_->view()->setFrame(host->view()->bounds());
    screen_->reinitRequiredThingsWithVideoPlayer(nullptr);
    screen_->setInitialPannel(panel);
    screen_->resetRequriedThings();
    screen_->setVEditControllerDelegate(editor_);
    host->presentViewController(screen_, false);
    idle();
    advance(1.0);
    idle();
    return screen_;
  }
  bool shown(const std::shared_ptr<ui::View>& panel) {
    return panel->frame() == screen_->viewEditPanelContainer()->bounds();
  }
  void snapshot(const std::string& name) {
    auto image = window->snapshotImage();
    ASSERT_TRUE(image);
    auto png = image->pngData();
    std::string dir = SONVELLE_BUNDLE_DIR "/../clip-editor-snapshots";
    if (const char* out = std::getenv("SONVELLE_SNAPSHOT_DIR")) dir = out;
    fs::create_directories(dir);
    ASSERT_TRUE(core::writeFileAtomically(dir + "/clip-editor-" + name + ".png",
                                          std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
  }
  // The tracker sends blanks as "_".
  std::vector<std::string> featureEvents() const {
    std::vector<std::string> out;
    for (const auto& e : analytics_->events)
      if (e.name == "Feature_used" && e.parameters) out.push_back(e.parameters->at("feature_name"));
    return out;
  }

  testsupport::TempDir home_{"clip-editor-home"};
  std::string savedHome_;
  std::shared_ptr<reelforge::DataController> dc_;
  std::shared_ptr<RecordingAnalyticsClient> analytics_ = std::make_shared<RecordingAnalyticsClient>();
  std::shared_ptr<RecordingEditor> editor_ = std::make_shared<RecordingEditor>();
  std::shared_ptr<VideoEditScreen> screen_;
  std::vector<std::string> alerts_;
};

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
  EXPECT_TRUE(testsupport::drainMainQueueUntil([&] {
    const auto& pictures = reel->layer()->sublayers();
    return !pictures.empty() &&
           std::all_of(pictures.begin(), pictures.end(), [](const auto& l) { return l->opacity() == 1.0; });
  }));
  snapshot("trim");
  screen_->vEditToolContainer->btnToolPressed(screen_->vEditToolContainer->btnToolVolume);
  advance(0.5);
  EXPECT_TRUE(shown(screen_->viewVolumePanel));
  snapshot("volume");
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
  trim->panHandle(true, ui::GestureRecognizerState::Changed, 0.2 * g.bound);
  screen_->vEditToolContainer->btnToolPressed(screen_->vEditToolContainer->btnToolVolume);
  advance(0.5);
  auto volume = screen_->vEditToolContainer->volumePanel;
  ASSERT_TRUE(volume);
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
  auto before = clip->copy();
  std::vector<reelforge::Image> lookups;
  reelforge::DataController::setRenderResourceHooks(
      {.setLookUpImage = [&](const reelforge::Image& image) { lookups.push_back(image); }});
  open("Trim");
  screen_->setPrevFilterImage(imageFromPixelBuffer(lookup));
  auto trim = screen_->vEditToolContainer->trimControllerView;
  trim->panHandle(true, ui::GestureRecognizerState::Changed, 0.3 * trim->geometry().bound);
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
  ASSERT_GE(lookups.size(), 2u);
  EXPECT_FALSE(lookups[lookups.size() - 2]);  // the glitch tap cleared it
  ASSERT_TRUE(lookups.back());
  EXPECT_EQ(lookups.back()->baseAddress()[0], 10);
  EXPECT_TRUE(featureEvents().empty());
}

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
  ASSERT_EQ(silent->inputParameters.size(), mix->inputParameters.size());
  for (const auto& p : silent->inputParameters) EXPECT_EQ(p->volumeAtSeconds(1), 0.0f);
}

}  // namespace
}  // namespace sonvelle
