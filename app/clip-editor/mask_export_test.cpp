/*
 * Exports masks from a generated clip and checks what the owner, the mask mode hook and the disk
 * see. The fixture points the app's home at a temporary folder and records the mode switches;
 * generate runs one export while turning the main run loop until an outcome arrives. The tests
 * then cover two finished exports in a row, a cancelled one, and one with nothing to export.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "app/clip-editor/human_mask_generator.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/media/video_composition.h"
#include "reelforge/model/facade/data_controller.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/probe.h"
#include "testsupport/temp_dir.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

// Collects the outcomes instead of acting on them, so a test can also notice a second one. The
// mutex is needed because a completed export reports on its own thread while the test polls count
// from the main one.
class RecordingOwner : public HumanMaskGeneratorDelegate {
public:
  void maskGenerationCompletedWithUrl(const std::optional<core::URL>& url) override {
    std::lock_guard lock(mutex);
    outcomes.push_back(url);
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return outcomes.size();
  }
  std::mutex mutex;
  std::vector<std::optional<core::URL>> outcomes;
};

class MaskExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    core::Paths::setHome(dir_.file("home"));
    dataController_ = reelforge::DataController::sharedInstance();
    dataController_->removeAllMediaProperty();
    dataController_->setVideoCompositorFactory([] { return std::make_shared<media::PassthroughCompositor>(); });
    // The hook captures the fixture, so TearDown has to replace it before the fixture is
    // destroyed.
    reelforge::DataController::setRenderResourceHooks({.shouldEnableHumanMask = [this](bool on) {
      std::lock_guard lock(modesMutex_);
      modes_.push_back(on);
    }});
  }
  void TearDown() override {
    reelforge::DataController::setRenderResourceHooks({});
    dataController_->removeAllMediaProperty();
  }

  void buildComposition() {
    const std::string clip = testsupport::indexClip("mask-source.mp4", {.width = 320, .height = 240, .frames = 45});
    ASSERT_FALSE(clip.empty());
    dataController_->addVideoProperty(core::URL::fileURL(clip), false);
    dataController_->setDynamicRenderSize({320, 240});
    dataController_->createVideoComposition();
  }

  // Runs one mask export to its outcome; `cancel` presses the alert's Cancel at once.
  std::shared_ptr<RecordingOwner> generate(bool cancel = false) {
    auto owner = std::make_shared<RecordingOwner>();
    auto generator = HumanMaskGenerator::make();
    generator->delegate = owner;
    generator->generateMask();
    // Pressed before the main run loop turns again, so no progress poll has been handled yet.
    if (cancel) generator->cancelAction();
    // The loop has to turn here: failed and cancelled outcomes are posted to the main queue and
    // would otherwise never be delivered.
    EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return owner->count() > 0; }, 50));
    core::RunLoop::main().runFor(0.2);  // a second outcome would arrive by now
    return owner;
  }

  // Returns a copy taken under the lock, since the hook may add to the list from the export's
  // thread.
  std::vector<bool> modes() {
    std::lock_guard lock(modesMutex_);
    return modes_;
  }
  static size_t masksOnDisk() {
    const std::string folder = core::Paths::documents() + "/MRVideos/MaskVideos";
    if (!fs::exists(folder)) return 0;
    // A default-constructed directory_iterator is the end, so the distance is the number of
    // entries.
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  testsupport::TempDir dir_{"mask-export"};
  std::shared_ptr<reelforge::DataController> dataController_;
  std::mutex modesMutex_;
  std::vector<bool> modes_;
};

TEST_F(MaskExportTest, OneExportOneMovieInTheMaskFolderWithMaskModeAroundIt) {
  buildComposition();
  auto owner = generate();
  ASSERT_EQ(owner->outcomes.size(), 1u);
  ASSERT_TRUE(owner->outcomes[0]);
  const std::string path = owner->outcomes[0]->path();
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(core::Paths::documents() + "/MRVideos/MaskVideos"));
  EXPECT_EQ(fs::path(path).extension(), ".mov");
  ASSERT_TRUE(fs::exists(path));
  const std::string size = testsupport::probeEntries(path, "stream=width,height", "v:0");
  EXPECT_NE(size.find("width=320"), std::string::npos) << size;  // fits the 640 x 480 box as it is
  // One switch on and one off, with no repeats in between.
  EXPECT_EQ(modes(), (std::vector<bool>{true, false}));

  auto second = generate();
  ASSERT_TRUE(second->outcomes.at(0));
  // Each export names its file with a new UUID, so the second movie does not replace the first.
  EXPECT_NE(second->outcomes[0]->path(), path);
  EXPECT_EQ(masksOnDisk(), 2u);
}

TEST_F(MaskExportTest, CancelOrNothingToExportReportsNoMovieOnce) {
  buildComposition();
  auto cancelled = generate(true);
  ASSERT_EQ(cancelled->outcomes.size(), 1u);
  EXPECT_FALSE(cancelled->outcomes[0]);
  // exportEnded removes the partial file before it posts the cancelled outcome, so the folder is
  // already empty here.
  EXPECT_EQ(masksOnDisk(), 0u);
  EXPECT_FALSE(modes().back()) << "mask mode is off afterwards";

  dataController_->removeAllMediaProperty();
  // Without a composition copyComposition returns false and exportStarted is not sent. The failure
  // still arrives through the main queue, and finishWithoutMask still records a switch to off.
  dataController_->getVideoCompositionProperty()->avComposition.reset();
  auto nothing = generate();
  ASSERT_EQ(nothing->outcomes.size(), 1u);
  EXPECT_FALSE(nothing->outcomes[0]);
  EXPECT_FALSE(modes().back());
}

}  // namespace
}  // namespace sonvelle
