/*
 * Runs the real editor screen inside a test window, with its surroundings swapped for ones a test
 * can control: a temporary home folder, silent audio, a fake filter catalogue and a recording
 * analytics client. A test first calls addClip(), which makes the new clip the active one, then
 * open(), and afterwards inspects the returned screen, the delegate calls, the alerts or the
 * feature events. Much of what SetUp() replaces is shared by the whole process, so TearDown() has
 * to undo it or the next test would inherit it. The second fixture layers the AI effects manager
 * on top in the same way.
 */
#pragma once

// The clip editor opened as the main editor opens it, over a generated clip, with a recording
// main editor and analytics client.
#include <gtest/gtest.h>

#include "app/clip-editor/ai_effects_data_manager.h"
#include "app/clip-editor/video_edit_screen.h"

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
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

// Turns delegate calls into short strings in the order they arrive, so one comparison checks both
// which calls came and their sequence. The list is not cleared between openings within a test.
class RecordingMainEditor : public VideoEditViewControllerDelegate {
public:
  void didFinshApplyingFilter(bool all) override { calls.push_back(all ? "applied:all" : "applied:one"); }
  void filterCanceled() override { calls.push_back("filterCanceled"); }
  void updateVideoComposition() override { calls.push_back("updateVideoComposition"); }
  void hideAIEffectIndicatorView() override { calls.push_back("hideAIEffectIndicatorView"); }
  std::vector<std::string> calls;
};

class VideoEditScreenFixture : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    // Read before the override below, since this is the value that TearDown() restores.
    savedHome_ = core::Paths::home();
    core::Paths::setHome(home_.str());
    // The reset comes before the silent output is installed; the other way round, it could discard
    // the output just set.
    media::SharedAudioOutput::shared().resetForTesting();
    media::SharedAudioOutput::shared().setOutput(std::make_shared<media::NullAudioOutput>());
    EventTracker::setClient(analytics_);
    FilterCatalogue::setShared(std::make_shared<FakeFilterCatalogue>());
    SNVLDataController::resetForTesting();
    // Fetched after the reset above, so that dc_ is the controller the screen will also reach and
    // not one left from an earlier test.
    dc_ = SNVLDataController::sharedInstance()->getDataController();
    dc_->removeAllMediaProperty();
    wickbase::MRWInternetConnection::sharedInstance().setAlertHandler(
        [this](const std::string& message, int) { alerts_.push_back(message); });
    VideoEditScreen::registerScreen();
  }
  void TearDown() override {
    // Drops the fixture's own reference first, so this pointer does not keep the screen alive past
    // the window and the shared services.
    screen_.reset();
    UITest::TearDown();
    dc_->removeAllMediaProperty();
    // The handler captured this fixture, and the shared object outlives it; leaving it set would
    // leave a dangling pointer.
    wickbase::MRWInternetConnection::sharedInstance().setAlertHandler(nullptr);
    FilterCatalogue::setShared(nullptr);
    EventTracker::setClient(nullptr);
    SNVLDataController::resetForTesting();
    // Restored last, so work done during the steps above still resolves its paths in the temporary
    // folder.
    core::Paths::setHome(savedHome_);
  }

  reelforge::VideoPropertyPtr addClip(double seconds) {
    // The length goes into the file name in tenths of a second, cut to a whole number: 2.5 gives
    // clip25.mp4, and so does 2.54.
    std::string path =
        testsupport::patternClip("clip" + std::to_string(int(seconds * 10)) + ".mp4", seconds, 440, "160x90");
    // EXPECT and not ASSERT, because the fatal gtest macros need a function returning void.
    EXPECT_FALSE(path.empty());
    // Emptying the list first makes the new clip the one at index 0, which is then selected.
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
    // The cast yields null if the storyboard hands back another type.
    screen_ = std::dynamic_pointer_cast<VideoEditScreen>(
        sb->instantiateViewControllerWithIdentifier(VideoEditViewController::kStoryboard));
    EXPECT_TRUE(screen_);
    screen_->view()->setFrame(host->view()->bounds());
    screen_->reinitRequiredThingsWithVideoPlayer(nullptr);
    screen_->setInitialPannel(panel);
    screen_->resetRequriedThings();
    // Set before presenting, so calls made while the screen appears are recorded too.
    screen_->setVEditControllerDelegate(editor_);
    host->presentViewController(screen_, false);
    // Draining on both sides of the one-second step covers work queued at once as well as work
    // that falls due after a delay.
    idle();
    advance(1.0);
    idle();
    return screen_;
  }
  // Judges by frame alone, so a panel moved outside the container counts as closed, while hidden
  // or transparent ones are not detected. Needs open() to have run.
  bool shown(const std::shared_ptr<ui::View>& panel) {
    return panel->frame() == screen_->viewEditPanelContainer()->bounds();
  }
  void snapshot(const std::string& name) {
    auto image = window->snapshotImage();
    ASSERT_TRUE(image);
    auto png = image->pngData();
    std::string dir = SONVELLE_BUNDLE_DIR "/../clip-editor-snapshots";
    // The environment variable, when set, replaces the default folder.
    if (const char* out = std::getenv("SONVELLE_SNAPSHOT_DIR")) dir = out;
    std::filesystem::create_directories(dir);
    // The size is passed explicitly because PNG data contains zero bytes, which would cut a C
    // string short.
    ASSERT_TRUE(core::writeFileAtomically(dir + "/clip-editor-" + name + ".png",
                                          std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
  }
  // The tracker sends blanks as "_".
  std::vector<std::string> featureEvents() const {
    std::vector<std::string> out;
    // Events without parameters are skipped, while at() throws if a matching event lacks the
    // feature name.
    for (const auto& e : analytics_->events)
      if (e.name == "Feature_used" && e.parameters) out.push_back(e.parameters->at("feature_name"));
    return out;
  }

  // Declared first, so it is destroyed after the other members here.
  testsupport::TempDir home_{"clip-editor-home"};
  std::string savedHome_;
  std::shared_ptr<reelforge::DataController> dc_;
  std::shared_ptr<RecordingAnalyticsClient> analytics_ = std::make_shared<RecordingAnalyticsClient>();
  // Held for the whole test, so it stays alive whether or not the screen keeps a reference.
  std::shared_ptr<RecordingMainEditor> editor_ = std::make_shared<RecordingMainEditor>();
  std::shared_ptr<VideoEditScreen> screen_;
  std::vector<std::string> alerts_;
};

// The same, with a catalogue of the built-in effects (no database) for the AI tool.
class AIEffectToolFixture : public VideoEditScreenFixture {
protected:
  void SetUp() override {
    VideoEditScreenFixture::SetUp();
    AIEffectsDataManager::resetForTesting();
    // Installed before loading, since the next line reaches the manager through shared().
    AIEffectsDataManager::setShared(AIEffectsDataManager::create(std::nullopt));
    AIEffectsDataManager::shared()->loadRequiredAIEffectsData();
  }
  void TearDown() override {
    // The base goes first, so the fixture has released the screen before the effects manager is
    // reset.
    VideoEditScreenFixture::TearDown();
    AIEffectsDataManager::resetForTesting();
  }
};

}  // namespace sonvelle
