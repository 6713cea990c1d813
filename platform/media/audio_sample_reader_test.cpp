#include "platform/media/audio_sample_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace {

using media::AudioSampleReader;

// 1 s of 440 Hz, 1 s of silence, 1 s of 440 Hz; stereo with the right channel at half level.
std::string toneSilenceTone(const std::string& name) {
  return testsupport::sound(name,
                            "if(between(t\\,1\\,2)\\,0\\,0.5*sin(2*PI*440*t))|"
                            "if(between(t\\,1\\,2)\\,0\\,0.25*sin(2*PI*440*t))",
                            3.0, 44100);
}

class AudioSampleReaderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AudioSampleReaderTest, WholeFileMatchesDurationAndRangesAreSampleExact) {
  const std::string path = toneSilenceTone(std::string("tst.") + GetParam());
  auto reader = AudioSampleReader::open(path);
  ASSERT_TRUE(reader) << reader.error().describe();
  auto& r = **reader;
  EXPECT_EQ(r.sampleRate(), 44100);
  EXPECT_EQ(r.channelCount(), 2);
  EXPECT_EQ(r.frameCount(), 3 * 44100);

  auto all = r.readAll(0, r.frameCount() + 10000);
  ASSERT_TRUE(all);
  // Exactly the duration's frames: priming and padding are dropped.
  EXPECT_EQ(static_cast<int64_t>(all->size()), r.frameCount() * 2);

  // The silent second is silent, the tones are loud, and the right channel is half the left.
  auto peak = [&](int64_t from, int64_t to, int ch) {
    int m = 0;
    for (int64_t i = from; i < to; ++i) m = std::max(m, std::abs(int((*all)[i * 2 + ch])));
    return m;
  };
  EXPECT_LT(peak(44100 + 2000, 2 * 44100 - 2000, 0), 100);
  EXPECT_NEAR(peak(2000, 42000, 0), 16384, 1200);
  EXPECT_NEAR(peak(2000, 42000, 1), 8192, 800);

  // A range in the middle, read after the whole file, gives exactly those samples.
  for (int64_t first : {int64_t{0}, int64_t{100}, int64_t{50000}, int64_t{2 * 44100 + 777}}) {
    auto part = r.readAll(first, 4410);
    ASSERT_TRUE(part);
    ASSERT_EQ(part->size(), 4410u * 2) << first;
    int worst = 0;
    for (size_t i = 0; i < part->size(); ++i)
      worst = std::max(worst, std::abs(int((*part)[i]) - int((*all)[first * 2 + i])));
    EXPECT_LE(worst, 2) << "range at " << first;
  }

  // Past the end: only what exists.
  auto tail = r.readAll(r.frameCount() - 100, 1000);
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->size(), 200u);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioSampleReaderTest, ::testing::Values("mp3", "m4a"));

TEST(AudioSampleReaderErrors, MissingFileNoAudioAndCorruptData) {
  testsupport::TempDir dir("asr");
  auto missing = AudioSampleReader::open(dir.file("none.mp3"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, media::kMediaErrorFileNotReadable);

  const std::string silentVideo =
      testsupport::fixture("noaudio.mp4", {"-f", "lavfi", "-i", "testsrc=d=0.5:s=64x64", "-an"});
  auto noAudio = AudioSampleReader::open(silentVideo);
  ASSERT_FALSE(noAudio);
  EXPECT_EQ(noAudio.error().code, media::kMediaErrorNoAudioTrack);

  // A file cut in the middle reads what it holds and ends.
  const std::string whole = toneSilenceTone("cut-source.mp3");
  const std::string cut = dir.file("cut.mp3");
  std::filesystem::copy_file(whole, cut);
  std::filesystem::resize_file(cut, 20000);
  auto reader = AudioSampleReader::open(cut);
  ASSERT_TRUE(reader) << reader.error().describe();
  auto got = (*reader)->readAll(0, 3 * 44100);
  ASSERT_TRUE(got);
  EXPECT_GT(got->size(), 0u);
  EXPECT_LT(got->size(), 3u * 44100 * 2);
}

TEST(AudioSampleReaderCancel, CancelledReadStopsQuietly) {
  auto reader = AudioSampleReader::open(toneSilenceTone("tst.mp3"));
  ASSERT_TRUE(reader);
  std::atomic<bool> cancel{true};
  int calls = 0;
  auto r = (*reader)->read(
      0, 44100, [&](auto) { return ++calls, true; }, &cancel);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 0);
  EXPECT_EQ(calls, 0);
}

}  // namespace
