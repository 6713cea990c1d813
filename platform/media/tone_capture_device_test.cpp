/*
 * Records three seconds of a known sine through the recorder on the virtual clock, then checks the
 * frame count and the encoded file's format, length and loudness.
 */
#include "platform/media/tone_capture_device.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "platform/media/asset.h"
#include "platform/media/audio_renderer.h"
#include "testsupport/probe.h"
#include "testsupport/temp_dir.h"

namespace media {
namespace {

// Level of a whole file in dB relative to full scale. It takes 10 * log10 of the mean square over
// both channels, which equals 20 * log10 of the RMS; -160 stands for a file that gave no samples.
double rmsDecibels(const std::string& path) {
  AudioRenderer renderer(Asset::assetWithPath(path), nullptr);
  std::vector<float> block(4096 * 2);
  double sum = 0;
  int64_t count = 0;
  for (int n; (n = renderer.read(block.data(), 4096)) > 0;) {
    for (int i = 0; i < n * 2; ++i) sum += double(block[i]) * block[i];
    count += n * 2;
  }
  return count ? 10 * std::log10(sum / count) : -160;
}

TEST(ToneCaptureDevice, ThreeSecondsOfVirtualTimeRecordThreeSecondsOfTone) {
  core::Clock::useVirtual();
  auto device = std::make_shared<ToneCaptureDevice>(0.25f);
  // The factory hands out this one device, so the test can ask it afterwards how much was read.
  AudioRecorder::setCaptureDeviceFactory([device] { return device; });
  testsupport::TempDir dir("tone-recorder");
  const std::string path = dir.file("SNVLMusic_7.m4a");
  core::Error error;
  auto recorder = AudioRecorder::initWithURL(path, AudioRecorderSettings{}, &error);
  ASSERT_TRUE(recorder) << error.describe();
  ASSERT_TRUE(recorder->prepareToRecord());
  ASSERT_TRUE(recorder->record());
  for (int i = 0; i < 30; ++i) core::Clock::current().advance(0.1);
  recorder->stop();
  core::Clock::current().runUntilIdle();
  AudioRecorder::setCaptureDeviceFactory(nullptr);
  core::Clock::useReal();

  EXPECT_EQ(device->framesDelivered(), 3 * 44100);
  auto probe = testsupport::probeJson(path);
  const auto* audio = testsupport::streamOfType(probe, "audio");
  ASSERT_TRUE(audio) << probe.dump();
  EXPECT_EQ((*audio)["codec_name"], "aac");
  EXPECT_EQ((*audio)["channels"], 2);
  EXPECT_EQ((*audio)["sample_rate"], "44100");
  // The tolerance is one AAC frame of 1024 samples, about 23 ms.
  EXPECT_NEAR(testsupport::number(probe["format"], "duration"), 3.0, 1024.0 / 44100);
  // A sine with peak 0.25 has an RMS of 0.25 / sqrt(2), about 0.177, which is -15.05 dB.
  EXPECT_NEAR(rmsDecibels(path), 20 * std::log10(0.25 / std::sqrt(2.0)), 0.5);
}

}  // namespace
}  // namespace media
