// End to end: a "Polygon" range recorded in the clip editor on a clip of a person, Done, then a
// save through the exporter with the real compositor; frames inside the range differ around the
// person from frames outside it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/clip-editor/ai_effects_data_manager.h"
#include "app/clip-editor/video_edit_screen_fixture.h"
#include "app/export/mrw_video_exporter.h"
#include "testsupport/main_queue_wait.h"

namespace sonvelle {
namespace {

// The clip, the render size and the decoded frames all use this side, so one (x, y) means the same
// picture point in the movie frames and in the mask frame.
constexpr int kSide = 320;

// Accepts the exported file and completes at once with the path it was given and no error, so the
// save can finish without a photo library.
class KeepingAlbum : public AlbumSaver {
public:
  bool isVideoCompatible(const std::string&) override { return true; }
  void saveVideo(const std::string& path, Completion completion) override { completion(path, std::nullopt); }
};

// Keeps the reported statuses in order, so the test can wait for the first one and then check that
// it was the only one.
class StatusRecorder : public MRWVideoExporterDelegate {
public:
  void finishSavingWithStatus(int status) override { statuses.push_back(status); }
  std::vector<int> statuses;
};

class AIEffectSaveTest : public AIEffectToolFixture {
protected:
  static std::vector<uint8_t> frame(const std::string& path, double seconds) {
    return testsupport::decodeFrameRGB(path, seconds, kSide, kSide);
  }
  // Mean channel difference of two frames over the pixels where `weight` says so.
  static double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                               const std::function<bool(int x, int y)>& weight) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        if (!weight(x, y)) continue;
        for (int c = 0; c < 3; ++c) {
          // Frames are packed RGB rows. For x = 2, y = 1, c = 0 the index is (1 * 320 + 2) * 3 =
          // 966.
          size_t i = (static_cast<size_t>(y) * kSide + x) * 3 + c;
          sum += std::abs(int(a[i]) - int(b[i]));
        }
        n += 3;
      }
    // With no pixel selected the result is 0, so an empty band around the person fails the lower
    // bound on the effect instead of dividing by zero.
    return n ? sum / n : 0;
  }
};

TEST_F(AIEffectSaveTest, APolygonRangeShowsInTheSavedMovieAroundThePerson) {
  ASSERT_FALSE(std::string(CLIP_EDITOR_ASTRONAUT_PNG).empty()) << "python3-skimage's astronaut.png is missing";
  // One still image is looped for 3 s at 30 frames a second. As nothing in the clip moves, a
  // difference between two saved frames comes from the effect or from encoding.
  std::string clip =
      testsupport::fixture("clip-editor-astronaut-320.mp4",
                           {"-loop", "1", "-framerate", "30", "-i", CLIP_EDITOR_ASTRONAUT_PNG, "-t", "3", "-vf",
                            "scale=320:320", "-c:v", "libx264", "-crf", "16", "-pix_fmt", "yuv420p"});
  ASSERT_FALSE(clip.empty());
  dc_->removeAllMediaProperty();
  dc_->addVideoProperty(core::URL::fileURL(clip), false);
  dc_->setSelectedMediaCellIndex(0);
  dc_->setDynamicRenderSize({kSide, kSide});
  auto facade = SNVLDataController::sharedInstance();
  facade->updateThumbImageFor(facade->getActiveVideoProperty());
  open("Trim");

  // The AI tool exports the person mask first.
  screen_->vEditToolContainer->btnToolPressed(screen_->vEditToolContainer->btnToolAiEffect);
  ASSERT_TRUE(screen_->humanGenerator);
  // The generator pointer is cleared when mask making ends, so the mask address may be read only
  // after this wait.
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return !screen_->humanGenerator; }, 55));
  idle();
  auto mask = dc_->getHUmanMaskVideoUrl();
  ASSERT_TRUE(mask) << "no mask movie";

  // "Polygon" (type 0, tile 1) held from 1.0 s to 2.0 s.
  screen_->videoplayer()->seekTime(core::Time::makeWithSeconds(1.0, 600));
  idle();
  screen_->startFilterSelectionWithIntIndex(1);
  advance(1.0);
  idle();
  screen_->endFilterSelectionWithIntIndex(1);
  auto ranges = dc_->getAIFilterTimeRanges();
  ASSERT_EQ(ranges.size(), 1u);
  screen_->btnDonePressed();
  advance(1.0);
  idle();

  auto album = std::make_shared<KeepingAlbum>();
  auto services = MRWVideoExporter::platformServices();
  // Only the album is replaced; the exporter's other services stay those of the platform.
  services.album = album;
  auto exporter = MRWVideoExporter::make(services);
  auto recorder = std::make_shared<StatusRecorder>();
  exporter->setVExportDelegate(recorder);
  dc_->setDynamicRenderSize({kSide, kSide});
  exporter->exportCurrentVideoWith(0);
  ASSERT_TRUE(testsupport::drainMainQueueUntil(
      [&] {
        advance(0.2);
        return !recorder->statuses.empty();
      },
      55));
  // Comparing the whole list checks the value and also that the status was reported just once.
  ASSERT_EQ(recorder->statuses, std::vector<int>{3});
  const std::string movie = exporter->urlSavedVideoAsset;
  ASSERT_TRUE(std::filesystem::exists(movie));

  // The range covers 1.0 s to 2.0 s, so 0.5 and 2.5 lie outside it and 1.5 in its middle, each
  // half a second from the nearest edge.
  auto before = frame(movie, 0.5), inside = frame(movie, 1.5), after = frame(movie, 2.5);
  auto person = testsupport::decodeFrameRGB(mask->path(), 1.5, kSide, kSide);
  ASSERT_EQ(before.size(), size_t(kSide) * kSide * 3);
  ASSERT_EQ(inside.size(), before.size());
  ASSERT_EQ(person.size(), before.size());
  // Around the person: outside the mask but within 24 pixels of it.
  auto onPerson = [&](int x, int y) {
    // The bounds are tested before the pixel is read because the probes below step up to 24 pixels
    // past the frame's edge. The mask's first channel decides: above 128 is person.
    return x >= 0 && y >= 0 && x < kSide && y < kSide && person[(size_t(y) * kSide + x) * 3] > 128;
  };
  auto around = [&](int x, int y) {
    if (onPerson(x, y)) return false;
    // Probes run along the row and the column in steps of 8, not diagonally. If the person starts
    // 10 pixels to the right, the offset 8 misses and 16 finds it.
    for (int d = -24; d <= 24; d += 8)
      if (onPerson(x + d, y) || onPerson(x, y + d)) return true;
    return false;
  };
  auto everywhere = [](int, int) { return true; };
  double effect = meanDifference(before, inside, around);
  double still = meanDifference(before, after, everywhere);
  // The two bounds lie apart on the 0 to 255 channel scale: encoding noise may reach just under 2,
  // while the effect must average more than 8 over its band.
  EXPECT_GT(effect, 8.0) << "the range draws around the person";
  EXPECT_LT(still, 2.0) << "outside the range the clip is as it was";
}

}  // namespace
}  // namespace sonvelle
