/*
 * Checks the image generator against clips whose pictures carry their own frame number, so a test
 * can tell which frame came back and not just that one did. The cases cover exact frame choice,
 * fitting and turning, asynchronous batches, and frames composed by a video composition. The
 * expected indices follow from 30 frames a second.
 */
#include "platform/media/image_generator.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "platform/media/composition.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/frame_index.h"

namespace media {
namespace {

using testsupport::frameIndexOf;

core::Time sec(double s) { return core::Time::makeWithSeconds(s, 600); }

TEST(ImageGenerator, ExactFramesFittedToTheMaximumSize) {
  auto asset = Asset::assetWithPath(testsupport::indexClip("idx30", {}));
  auto g = AssetImageGenerator::assetImageGeneratorWithAsset(asset);
  g->requestedTimeToleranceBefore = core::Time::zero();
  g->requestedTimeToleranceAfter = core::Time::zero();
  // The order jumps back and forth, so the one decoder kept between calls has to seek both ways.
  for (int i : {20, 3, 29, 0}) {
    core::Time actual;
    core::Error error;
    // (2i + 1) / 60 is the middle of frame i: for 20 it is 41/60 = 0.683 s, inside 20/30 to 21/30.
    // The actual time must then be the start of the frame, 20/30.
    auto image = g->copyCGImageAtTime(core::Time::make(2 * i + 1, 60), &actual, &error);
    ASSERT_TRUE(image) << error.message;
    EXPECT_EQ(frameIndexOf(*image), i);
    EXPECT_EQ(actual, core::Time::make(i, 30));
    EXPECT_EQ(image->width(), 64);
  }
  g->maximumSize = {32, 32};
  auto small = g->copyCGImageAtTime(sec(0.5));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width(), 32);
  EXPECT_EQ(small->height(), 24);
  EXPECT_EQ(frameIndexOf(*small), 15);
  g->maximumSize = {1000, 1000};  // never larger than the frame
  EXPECT_EQ(g->copyCGImageAtTime(sec(0.5))->width(), 64);
  core::Error error;
  EXPECT_FALSE(g->copyCGImageAtTime(sec(-1), nullptr, &error));
  EXPECT_EQ(error.code, kMediaErrorInvalidTimeRange);
}

TEST(ImageGenerator, AppliesThePreferredTransform) {
  auto asset = Asset::assetWithPath(testsupport::indexClip("portrait", {.rotate = 270}));
  auto g = AssetImageGenerator::assetImageGeneratorWithAsset(asset);
  auto raw = g->copyCGImageAtTime(sec(0.2));
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->width(), 64);
  g->appliesPreferredTrackTransform = true;
  // Upright, the 64x48 frame is 48x64, so the width limit decides: 24/48 = 0.5 gives 24x32. Frame
  // 6 is the one at 0.2 * 30.
  g->maximumSize = {24, 100};
  auto upright = g->copyCGImageAtTime(sec(0.2));
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->width(), 24);
  EXPECT_EQ(upright->height(), 32);
  EXPECT_EQ(frameIndexOf(*upright), 6);
}

TEST(ImageGenerator, ManyTimesAsynchronouslyInOrderOnAWorkerThread) {
  auto asset = Asset::assetWithPath(testsupport::indexClip("idx30", {}));
  auto g = AssetImageGenerator::assetImageGeneratorWithAsset(asset);
  std::mutex m;
  std::condition_variable cv;
  std::vector<int> indices;
  std::vector<AssetImageGeneratorResult> results;
  bool offThread = true;
  auto caller = std::this_thread::get_id();
  g->generateCGImagesAsynchronouslyForTimes(
      {sec(0.9), sec(0.1), sec(0.5), sec(-1)},
      [&](core::Time, std::shared_ptr<PixelBuffer> image, core::Time, AssetImageGeneratorResult r, const core::Error&) {
        std::lock_guard lock(m);
        offThread = offThread && std::this_thread::get_id() != caller;
        // -9 marks a missing image and stays distinct from the -1 that frameIndexOf gives for a
        // picture without a number.
        indices.push_back(image ? frameIndexOf(*image) : -9);
        results.push_back(r);
        cv.notify_all();
      });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return results.size() == 4; });
  EXPECT_TRUE(offThread);
  EXPECT_EQ(indices, (std::vector<int>{27, 3, 15, -9}));
  EXPECT_EQ(results.back(), AssetImageGeneratorResult::Failed);
}

TEST(ImageGenerator, ThroughAVideoComposition) {
  auto clip = Asset::assetWithPath(testsupport::indexClip("idx30", {}));
  auto c = MutableComposition::composition();
  auto t = c->addMutableTrack(MediaType::Video);
  // Places the clip's 0.5 to 1.0 s at 1.0 s, leaving the first second empty. Composition time 1.25
  // s is therefore clip time 0.75 s, and 0.75 * 30 = 22.5 falls in frame 22.
  ASSERT_TRUE(t->insertTimeRange(core::TimeRange::make(sec(0.5), sec(0.5)), clip->tracks()[0], sec(1)));
  auto vc = MutableVideoComposition::videoComposition();
  // Twice the clip's size, so a width of 128 shows that the image came through the compositor and
  // not straight from the decoder.
  vc->renderSize = {128, 96};
  auto i = MutableVideoCompositionInstruction::videoCompositionInstruction();
  i->setTimeRange(core::TimeRange::make(core::Time::zero(), sec(1.5)));
  i->setRequiredSourceTrackIDs({1});
  vc->instructions = {i};
  auto g = AssetImageGenerator::assetImageGeneratorWithAsset(c);
  g->videoComposition = vc;
  auto image = g->copyCGImageAtTime(sec(1.25));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 128);
  EXPECT_EQ(frameIndexOf(*image), 22);
  auto gap = g->copyCGImageAtTime(sec(0.5));  // the empty stretch composes to black
  ASSERT_TRUE(gap);
  EXPECT_EQ(frameIndexOf(*gap), -1);
}

}  // namespace
}  // namespace media
