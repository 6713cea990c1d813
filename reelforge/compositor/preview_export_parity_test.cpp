// The preview and the export of the same project agree: the frame the player shows at a time
// and the exported movie's frame there, and the sound level of each 100 ms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>

#include <fmt/format.h>

#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/media/audio_renderer.h"
#include "platform/media/export_session.h"
#include "platform/media/player.h"
#include "platform/media/shared_audio_output.h"
#include "reelforge/compositor/drawer_test_support.h"
#include "reelforge/model/facade/data_controller.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace reelforge {
namespace {

using namespace reelforge::testing;

// Size of the source clip, the render size and the decoded export frames alike, so pixels can be
// compared one to one without scaling the preview.
constexpr int kWidth = 320, kHeight = 240;

// The movie's frame at `seconds` as BGRA, decoded by the ffmpeg command line.
std::vector<uint8_t> decodeFrame(const std::string& path, double seconds) {
  // 320 x 240 x 4 = 307200 bytes, exactly one raw frame.
  std::vector<uint8_t> bgra(static_cast<size_t>(kWidth) * kHeight * 4);
  FILE* pipe = popen(fmt::format("ffmpeg -v error -ss {} -i '{}' -frames:v 1 -s {}x{} -f rawvideo -pix_fmt bgra -",
                                 seconds, path, kWidth, kHeight)
                         .c_str(),
                     "r");
  if (!pipe) return {};
  size_t got = fread(bgra.data(), 1, bgra.size(), pipe);
  pclose(pipe);
  // A short read means that no full frame was decoded, for example past the movie's end. The empty
  // result lets the caller fail clearly instead of comparing zeros.
  if (got != bgra.size()) bgra.clear();
  return bgra;
}

// Peak signal-to-noise ratio in dB over the three colour channels; alpha is left out. Being off by
// 1 everywhere gives a mean square error of 1 and about 48.1 dB.
double psnr(const media::PixelBuffer& shown, const std::vector<uint8_t>& exported) {
  double squared = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        double d = double(shown.pixelAt(x, y)[c]) - exported[(static_cast<size_t>(y) * kWidth + x) * 4 + c];
        squared += d * d;
      }
  double mse = squared / (3.0 * kWidth * kHeight);
  // Identical frames would divide by zero, so they get a fixed high value instead.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Level in dB of each 100 ms of interleaved stereo at 44.1 kHz.
std::vector<double> levels(const std::vector<float>& samples) {
  std::vector<double> out;
  // 4410 frames of two samples are 100 ms. A remainder shorter than a window is dropped.
  const size_t window = 4410 * 2;
  for (size_t at = 0; at + window <= samples.size(); at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i) sum += double(samples[i]) * samples[i];
    // The small term keeps the logarithm finite: pure silence gives -120 dB. A sine with amplitude
    // 0.5 has a mean square of 0.125, about -9 dB.
    out.push_back(10 * std::log10(sum / window + 1e-12));
  }
  return out;
}

TEST(PreviewExportParity, PlayerAndExportShowTheSameFramesAndLevels) {
  testsupport::TempDir temp("preview-parity");
  const std::string dir = temp.str();
  // Points the library's home into the temporary directory before the facade is first used here.
  core::Paths::setHome(dir + "/home");
  // Moving detail, softened so that chroma subsampling alone does not decide the comparison.
  const std::string clip = testsupport::fixture(
      "parity-soft-320x240.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=2,gblur=sigma=1.5", "-f",
                                  "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-shortest", "-c:v",
                                  "libx264", "-crf", "12", "-pix_fmt", "yuv420p", "-c:a", "aac"});
  const std::string music = testsupport::fixture(
      "parity-music.m4a", {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=3,volume=0.5", "-c:a",
                           "aac", "-b:a", "128k"});
  ASSERT_FALSE(clip.empty() || music.empty());

  auto dc = DataController::sharedInstance();
  // The facade is shared by the whole process, so media and settings left by earlier tests are
  // cleared first.
  dc->removeAllMediaProperty();
  dc->resetByDataController();
  dc->shouldEnableHumanMaskGeneration(false);
  dc->setSelectedMediaCellIndex(0);
  // Inverts red and halves blue, a strong change: a path that skipped the look-up would fall far
  // short of the required match.
  dc->setLookUpImage(lookupOf([](float r, float g, float b) { return std::array<float, 3>{1.0f - r, g, 0.5f * b}; }));
  dc->setDynamicRenderSize({kWidth, kHeight});
  dc->addVideoProperty(core::URL::fileURL(clip), false);
  dc->addMusicPropertyWithURL(core::URL::fileURL(music));
  // Export and player below both use this one record, so a difference comes from how they run it
  // and not from how it was built.
  auto rec = dc->createVideoComposition();
  ASSERT_TRUE(rec && rec->avComposition && rec->avVideoComposition);

  const std::string movie = dir + "/parity.mp4";
  auto session = media::AssetExportSession::exportSessionWithAsset(rec->avComposition, media::AssetExportPreset640x480);
  ASSERT_TRUE(session);
  session->outputURL = movie;
  session->videoComposition = rec->avVideoComposition;
  session->audioMix = rec->avAudioMix;
  session->crf = 12;  // little loss, so that what differs is the pipeline, not the encoder
  // Captured by reference in the completion block, so the wait has to stay in this scope.
  std::promise<void> done;
  session->exportAsynchronously([&] { done.set_value(); });
  done.get_future().wait();
  ASSERT_EQ(session->status(), media::AssetExportSessionStatus::Completed)
      << (session->error() ? session->error()->message : "");

  // Switched only after the export has completed; from here on the test itself moves time forward,
  // which makes playback repeatable.
  core::Clock::useVirtual();
  auto sink = std::make_shared<media::NullAudioOutput>();
  // Reset before the silent sink goes in, so the player's sound ends up where the test can pull
  // it.
  media::SharedAudioOutput::shared().resetForTesting();
  media::SharedAudioOutput::shared().setOutput(sink);
  auto item = media::PlayerItem::playerItemWithAsset(rec->avComposition);
  item->setVideoComposition(rec->avVideoComposition);
  item->setAudioMix(rec->avAudioMix);
  auto player = media::Player::playerWithPlayerItem(item);
  core::Clock::current().runUntilIdle();
  ASSERT_EQ(item->status(), media::PlayerItemStatus::ReadyToPlay);

  // With 600 units per second a frame at 30 fps lasts 20 units, so 1.2 s is unit 720, the start of
  // frame 36. All four times fall on such a start, which avoids rounding to a neighbouring frame.
  for (double t : {0.0, 0.5, 1.2, 1.9}) {
    std::shared_ptr<media::PixelBuffer> shown;
    // Zero tolerance on both sides asks for exactly this time rather than a nearby frame that is
    // cheaper to reach.
    player->seekToTime(core::Time::makeWithSeconds(t, 600), core::Time::zero(), core::Time::zero(),
                       [&](bool) { shown = player->currentFrame(); });
    core::Clock::current().runUntilIdle();
    ASSERT_TRUE(shown) << t;
    auto exported = decodeFrame(movie, t);
    ASSERT_FALSE(exported.empty()) << t;
    // 35 dB corresponds to a mean square error of about 20.6, a typical deviation of 4.5 steps out
    // of 255. That leaves room for encoding loss but not for a wrong frame or colour.
    EXPECT_GE(psnr(*shown, exported), 35.0) << "at " << t << " s";
  }

  // The preview's sound, pulled as a device would, against the movie's.
  player->seekToTime(core::Time::zero(), core::Time::zero(), core::Time::zero());
  core::Clock::current().runUntilIdle();
  player->play();
  std::vector<float> played;
  // 190 pulls of 441 frames make 1.9 s, which stays inside the two-second clip.
  for (int i = 0; i < 190; ++i) {
    sink->pull(441);
    auto pulled = sink->lastSamples();
    played.insert(played.end(), pulled.begin(), pulled.end());
    // 441 frames at 44.1 kHz are exactly 10 ms, so the clock advances in step with the sound
    // pulled.
    core::Clock::current().advance(0.01);
    core::Clock::current().runUntilIdle();
  }
  // The player is released while the virtual clock and the sink are still in place; only then are
  // the shared output and the real clock restored.
  player.reset();
  media::SharedAudioOutput::shared().resetForTesting();
  core::Clock::useReal();

  media::AudioRenderer renderer(media::Asset::assetWithPath(movie), nullptr);
  // Zero-filled and as long as the preview's sound, so if the movie's sound ends early, the rest
  // counts as silence and shows up in the levels.
  std::vector<float> exportedSound(played.size());
  int got = 0;
  while (got * 2 < static_cast<int>(exportedSound.size())) {
    // read counts stereo frames while the vector counts samples, hence the factor 2 in the offset
    // and the division in the limit.
    int n = renderer.read(exportedSound.data() + got * 2, static_cast<int>(exportedSound.size() / 2) - got);
    if (n <= 0) break;
    got += n;
  }
  auto previewLevels = levels(played);
  auto exportLevels = levels(exportedSound);
  ASSERT_EQ(previewLevels.size(), exportLevels.size());
  // 1.9 s should give 19 windows; the lower bound keeps the loop from passing on little or no
  // sound.
  ASSERT_GE(previewLevels.size(), 18u);
  // Compares loudness rather than samples, because the export has been through a lossy encoder and
  // need not match sample by sample.
  for (size_t i = 0; i < previewLevels.size(); ++i)
    EXPECT_NEAR(previewLevels[i], exportLevels[i], 1.0) << "100 ms window " << i;
  dc->removeAllMediaProperty();
}

}  // namespace
}  // namespace reelforge
