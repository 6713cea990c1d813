#include "platform/media/audio_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "platform/media/composition.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace media {
namespace {

using testsupport::rms;
using testsupport::TempDir;

constexpr int kRate = 44100;
const double kSineRMS = 0.7 / std::sqrt(2.0);  // a sine of amplitude 0.7

core::Time sec(double s) { return core::Time::makeWithSeconds(s, 600); }
core::TimeRange range(double start, double duration) { return core::TimeRange::make(sec(start), sec(duration)); }
int64_t frameAt(double s) { return static_cast<int64_t>(std::llround(s * kRate)); }

// Reads everything in uneven blocks, as a consumer with its own buffer size would.
std::vector<float> readAll(AudioRenderer& r, int block = 1000) {
  std::vector<float> pcm;
  std::vector<float> buf(static_cast<size_t>(block) * r.channels());
  for (;;) {
    core::Error err;
    int n = r.read(buf.data(), block, &err);
    EXPECT_GE(n, 0) << err.describe();
    if (n <= 0) break;
    pcm.insert(pcm.end(), buf.begin(), buf.begin() + static_cast<ptrdiff_t>(n) * r.channels());
  }
  return pcm;
}

// RMS of the left channel over 0.1 s centred on t.
double level(const std::vector<float>& pcm, double t) { return rms(pcm, 2, 0, frameAt(t - 0.05), frameAt(0.1)); }

int zeroCrossings(const std::vector<float>& pcm, double from, double to) {
  int n = 0;
  for (int64_t i = frameAt(from) + 1; i < frameAt(to); ++i) {
    if ((pcm[static_cast<size_t>(2 * (i - 1))] < 0) != (pcm[static_cast<size_t>(2 * i)] < 0)) ++n;
  }
  return n;
}

class AudioRendererTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { dir_ = new TempDir(); }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Fixtures are made on first use, so each test pays only for the sounds it needs.
  static std::string file(const std::string& name) {
    static const std::map<std::string, std::string> expressions = {
        {"toneA.wav", "0.7*sin(2*PI*440*t)"},
        {"toneB.m4a", "0.7*sin(2*PI*660*t)|0.7*sin(2*PI*660*t)"},
        // The amplitude steps up by 0.1 every second: the level tells which source second plays.
        {"stairs.wav", "0.1*floor(t)*sin(2*PI*440*t)"},
        {"stairs.m4a", "0.1*floor(t)*sin(2*PI*440*t)"},
    };
    std::string path = dir_->file(name);
    auto it = expressions.find(name);
    if (it != expressions.end() && !std::filesystem::exists(path)) {
      EXPECT_TRUE(testsupport::makeSound(path, it->second, 6)) << name;
    }
    return path;
  }
  static std::shared_ptr<AssetTrack> audioOf(const std::string& name) {
    auto asset = Asset::assetWithPath(file(name));
    auto tracks = asset->tracksWithMediaType(MediaType::Audio);
    EXPECT_EQ(tracks.size(), 1u) << name;
    keep_.push_back(asset);
    return tracks.empty() ? nullptr : tracks[0];
  }
  static TempDir* dir_;
  static inline std::vector<std::shared_ptr<Asset>> keep_;
};
TempDir* AudioRendererTest::dir_ = nullptr;

TEST_F(AudioRendererTest, MixAppliesVolumesAndRampsPerTrack) {
  auto comp = MutableComposition::composition();
  auto t1 = comp->addMutableTrack(MediaType::Audio);
  auto t2 = comp->addMutableTrack(MediaType::Audio);
  core::Error err;
  ASSERT_TRUE(t1->insertTimeRange(range(0, 6), audioOf("toneA.wav"), core::Time::zero(), &err)) << err.describe();
  ASSERT_TRUE(t2->insertTimeRange(range(0, 6), audioOf("toneB.m4a"), core::Time::zero(), &err)) << err.describe();

  auto mix = MutableAudioMix::audioMix();
  auto p1 = MutableAudioMixInputParameters::audioMixInputParametersWithTrack(t1);
  p1->setVolume(1.0f, core::Time::zero());
  p1->setVolume(0.5f, sec(4));  // holds to the end
  auto p2 = MutableAudioMixInputParameters::audioMixInputParametersWithTrack(t2);
  p2->setVolume(0.0f, core::Time::zero());
  p2->setVolumeRamp(0.0f, 1.0f, range(1, 2));  // then holds 1.0
  mix->inputParameters = {p1, p2};

  AudioRenderer r(comp, mix);
  EXPECT_EQ(r.lengthInFrames(), 6 * kRate);
  auto pcm = readAll(r);
  ASSERT_EQ(pcm.size(), static_cast<size_t>(6 * kRate * 2));

  // Two unrelated sines add as powers.
  auto both = [](double g1, double g2) { return kSineRMS * std::sqrt(g1 * g1 + g2 * g2); };
  struct {
    double t, expected;
  } cases[] = {
      {0.5, both(1, 0)},    // mono source on both channels at full level; second track silent
      {2.0, both(1, 0.5)},  // mid-ramp
      {3.5, both(1, 1)},    // ramp ended: holds its end value
      {5.0, both(0.5, 1)},  // the volume set at 4 s holds
  };
  for (auto c : cases) EXPECT_NEAR(level(pcm, c.t), c.expected, 0.02 * c.expected) << "at " << c.t << " s";
  EXPECT_NEAR(rms(pcm, 2, 1, frameAt(4.95), frameAt(0.1)), both(0.5, 1), 0.01) << "right channel";

  // Peaks above full scale are left for the encoder to clamp.
  float peak = 0;
  for (int64_t i = frameAt(3); i < frameAt(4); ++i) peak = std::max(peak, std::abs(pcm[static_cast<size_t>(2 * i)]));
  EXPECT_GT(peak, 1.2f);

  // A seek lands on the same samples as reading through.
  ASSERT_TRUE(r.seek(sec(3.45)));
  std::vector<float> window(static_cast<size_t>(frameAt(0.1)) * 2);
  ASSERT_EQ(r.read(window.data(), static_cast<int>(frameAt(0.1))), frameAt(0.1));
  EXPECT_NEAR(rms(window, 2, 0, 0, frameAt(0.1)), level(pcm, 3.5), 1e-4);
  EXPECT_EQ(r.position(), frameAt(3.55));
}

class AudioRendererSources : public AudioRendererTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AudioRendererSources, SegmentsMapCompositionTimeToSourceTime) {
  auto src = audioOf(GetParam());
  auto comp = MutableComposition::composition();
  auto track = comp->addMutableTrack(MediaType::Audio);
  // A gap, then source 2.5-3.5 s at 1 s, then a jump back to source 0.5-1.5 s at 2 s.
  ASSERT_TRUE(track->insertTimeRange(range(2.5, 1), src, sec(1)));
  ASSERT_TRUE(track->insertTimeRange(range(0.5, 1), src, sec(2)));
  AudioRenderer r(comp, nullptr);
  auto pcm = readAll(r, 777);
  ASSERT_EQ(pcm.size(), static_cast<size_t>(3 * kRate * 2));

  const double step = 0.1 / std::sqrt(2.0);  // the level of one amplitude step
  struct {
    double t, expected;
  } cases[] = {
      {0.5, 0},                            // the gap is silent
      {1.25, 2 * step}, {1.75, 3 * step},  // source 2.75 and 3.25 s
      {2.25, 0},        {2.75, 1 * step},  // source 0.75 and 1.25 s
  };
  for (auto c : cases) EXPECT_NEAR(level(pcm, c.t), c.expected, 0.004) << "at " << c.t << " s";
  // The source's step at 3 s lands at 1.5 s within a few milliseconds.
  EXPECT_NEAR(rms(pcm, 2, 0, frameAt(1.44), frameAt(0.05)), 2 * step, 0.004);
  EXPECT_NEAR(rms(pcm, 2, 0, frameAt(1.51), frameAt(0.05)), 3 * step, 0.004);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioRendererSources, ::testing::Values("stairs.wav", "stairs.m4a"),
                         [](const auto& info) { return std::string(info.param).substr(7); });

TEST_F(AudioRendererTest, VarispeedSegmentLastsItsTargetDuration) {
  auto comp = MutableComposition::composition();
  auto track = comp->addMutableTrack(MediaType::Audio);
  ASSERT_TRUE(track->insertTimeRange(range(1, 2), audioOf("stairs.wav"), core::Time::zero()));
  comp->scaleTimeRange(range(0, 2), sec(4));  // half speed
  ASSERT_NEAR(comp->duration().seconds(), 4.0, 1e-9);
  auto mix = MutableAudioMix::audioMix();
  auto p = MutableAudioMixInputParameters::audioMixInputParametersWithTrack(track);
  p->setAudioTimePitchAlgorithm(AudioTimePitchAlgorithm::Varispeed);
  mix->inputParameters = {p};

  AudioRenderer r(comp, mix);
  auto pcm = readAll(r);
  ASSERT_EQ(pcm.size(), static_cast<size_t>(4 * kRate * 2));
  const double step = 0.1 / std::sqrt(2.0);
  EXPECT_NEAR(level(pcm, 1.0), 1 * step, 0.003);  // source 1.5 s
  EXPECT_NEAR(level(pcm, 3.0), 2 * step, 0.003);  // source 2.5 s
  EXPECT_NEAR(level(pcm, 3.9), 2 * step, 0.003);  // sound to the very end
  // Pitch falls with the speed: 440 Hz plays as 220 Hz (two crossings a period).
  EXPECT_NEAR(zeroCrossings(pcm, 2.5, 3.5), 440, 4);
}

TEST_F(AudioRendererTest, PlainAssetsAndFailures) {
  AudioRenderer plain(Asset::assetWithPath(file("toneA.wav")), nullptr);
  EXPECT_EQ(plain.lengthInFrames(), 6 * kRate);
  auto pcm = readAll(plain, 4096);
  ASSERT_EQ(pcm.size(), static_cast<size_t>(6 * kRate * 2));
  EXPECT_NEAR(level(pcm, 3.0), kSineRMS, 0.005);

  float buf[64];
  AudioRenderer none(nullptr, nullptr);
  EXPECT_EQ(none.read(buf, 32), 0);

  // A source that vanished after the composition was built is an error, not silence.
  std::string copy = file("gone.wav");
  std::filesystem::copy_file(file("toneA.wav"), copy, std::filesystem::copy_options::overwrite_existing);
  auto asset = Asset::assetWithPath(copy);
  auto comp = MutableComposition::composition();
  auto track = comp->addMutableTrack(MediaType::Audio);
  ASSERT_TRUE(track->insertTimeRange(range(0, 1), asset->tracksWithMediaType(MediaType::Audio)[0], core::Time::zero()));
  std::filesystem::remove(copy);
  AudioRenderer broken(comp, nullptr);
  core::Error err;
  EXPECT_EQ(broken.read(buf, 32, &err), -1);
  EXPECT_EQ(err.code, kMediaErrorFileNotReadable);
  EXPECT_NE(err.message.find("gone.wav"), std::string::npos);
}

}  // namespace
}  // namespace media
