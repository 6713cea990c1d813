/*
 * Runs AudioRecorder from start to finish with FakeCaptureDevice as its microphone and probes the
 * files it writes. The fixture installs the fake through the factory before a test and drains the
 * main run loop afterwards. A test pushes samples, waits until the capture thread has handled
 * them, and runs the main loop by hand to let the delegate calls arrive.
 */
#include "platform/media/audio_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/core/queue.h"
#include "platform/media/asset.h"
#include "testsupport/probe.h"
#include "testsupport/temp_dir.h"

namespace media {
namespace {

using testsupport::TempDir;

// Keeps the calls in order of arrival. They run when the test itself turns the main loop, so the
// vectors need no lock.
struct RecordingDelegate : AudioRecorderDelegate {
  std::vector<bool> finished;
  std::vector<core::Error> errors;
  void audioRecorderDidFinishRecording(AudioRecorder&, bool successfully) override { finished.push_back(successfully); }
  void audioRecorderEncodeErrorDidOccur(AudioRecorder&, const core::Error& error) override { errors.push_back(error); }
};

class AudioRecorderTest : public ::testing::Test {
protected:
  void SetUp() override {
    device = std::make_shared<FakeCaptureDevice>();
    // The lambda holds its own reference and returns the same device each time, so startCount()
    // adds up over the recorders of one test.
    AudioRecorder::setCaptureDeviceFactory([d = device] { return d; });
    delegate = std::make_shared<RecordingDelegate>();
  }
  void TearDown() override {
    AudioRecorder::setCaptureDeviceFactory(nullptr);
    // The block posted by stop() holds a recorder; draining the loop releases it before the next
    // test.
    while (core::RunLoop::main().runOnce()) {
    }
  }
  std::shared_ptr<AudioRecorder> make(const std::string& path) {
    core::Error err;
    auto r = AudioRecorder::initWithURL(path, AudioRecorderSettings{}, &err);
    EXPECT_TRUE(r) << err.describe();
    if (r) r->setDelegate(delegate);
    return r;
  }
  // One second of a stereo sine at half scale.
  static std::vector<float> sine(double seconds) {
    std::vector<float> v;
    // Each of the 44100 frames per second is pushed once per channel: 0.25 seconds give 11025
    // frames, or 22050 values.
    for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
      float s = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 44100.0));
      v.push_back(s);
      v.push_back(s);
    }
    return v;
  }
  TempDir dir;
  std::shared_ptr<FakeCaptureDevice> device;
  std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(AudioRecorderTest, RecordsTheMicrophoneIntoAnAACFile) {
  const std::string path = dir.file("SNVLMusic_1.m4a");
  auto r = make(path);
  r->setMeteringEnabled(true);
  ASSERT_TRUE(r->prepareToRecord());
  ASSERT_TRUE(r->record());
  EXPECT_TRUE(r->isRecording());
  EXPECT_EQ(device->sampleRate(), 44100);
  EXPECT_EQ(device->channels(), 2);
  device->push(sine(1.0));
  // The capture thread updates the time and the levels, so both can be checked only after it has
  // handled all the samples.
  device->waitUntilConsumed();
  EXPECT_NEAR(r->currentTime(), 1.0, 1e-9);
  r->updateMeters();
  // A sine has an average of its amplitude divided by the square root of 2: about -9.03 dB here,
  // against a peak of -6.02 dB.
  EXPECT_NEAR(r->averagePowerForChannel(0), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.3);
  EXPECT_NEAR(r->peakPowerForChannel(1), 20 * std::log10(0.5), 0.1);
  EXPECT_FLOAT_EQ(r->averagePowerForChannel(2), -160.0f) << "no such channel";

  r->stop();
  EXPECT_FALSE(r->isRecording());
  EXPECT_EQ(r->currentTime(), 0.0);
  EXPECT_TRUE(delegate->finished.empty()) << "the delegate hears on the main queue";
  core::RunLoop::main().runOnce();
  EXPECT_EQ(delegate->finished, std::vector<bool>{true});

  auto j = testsupport::probeJson(path);
  const auto* a = testsupport::streamOfType(j, "audio");
  ASSERT_TRUE(a) << j.dump();
  EXPECT_EQ((*a)["codec_name"], "aac");
  EXPECT_EQ((*a)["channels"], 2);
  EXPECT_EQ((*a)["sample_rate"], "44100");
  EXPECT_EQ(testsupport::streamOfType(j, "video"), nullptr);
  // The tolerance leaves room for AAC's whole frames of 1024 samples, about 23 ms each.
  EXPECT_NEAR(testsupport::number(j["format"], "duration"), 1.0, 0.05);
  EXPECT_NE(j["format"]["format_name"].get<std::string>().find("mp4"), std::string::npos);

  // A second recording to the same place replaces the first.
  ASSERT_TRUE(r->record());
  device->push(sine(0.5));
  device->waitUntilConsumed();
  r->stop();
  core::RunLoop::main().runOnce();
  // The list still holds the first result, hence two entries.
  EXPECT_EQ(delegate->finished, (std::vector<bool>{true, true}));
  EXPECT_NEAR(testsupport::number(testsupport::probeJson(path)["format"], "duration"), 0.5, 0.05);
}

TEST_F(AudioRecorderTest, FailuresAreReported) {
  core::Error err;
  AudioRecorderSettings pcm;
  pcm.formatID = "lpcm";
  EXPECT_FALSE(AudioRecorder::initWithURL(dir.file("a.caf"), pcm, &err));
  EXPECT_EQ(err.code, kMediaErrorInvalidArgument);
  EXPECT_FALSE(AudioRecorder::initWithURL("", AudioRecorderSettings{}, &err));

  // No microphone: nothing records and no file is left.
  device->setStartError(makeMediaError(kMediaErrorCannotWrite, "no microphone"));
  auto r = make(dir.file("none.m4a"));
  EXPECT_FALSE(r->record());
  EXPECT_FALSE(r->isRecording());
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.m4a")));
  device->setStartError(std::nullopt);

  // An unwritable place.
  auto u = make(dir.file("missing/folder.m4a"));
  EXPECT_FALSE(u->record());
  // The one start counted is the failed attempt for none.m4a above.
  EXPECT_EQ(device->startCount(), 1) << "the microphone is not opened for a file that cannot be written";

  // The microphone failing mid-way: the error, then an unsuccessful finish with what was heard.
  auto m = make(dir.file("broken.m4a"));
  ASSERT_TRUE(m->record());
  device->push(sine(0.25));
  device->waitUntilConsumed();
  device->failWith(makeMediaError(kMediaErrorDecodeFailed, "unplugged"));
  // Can follow failWith() at once: the fake's read() reports a pending failure before it looks at
  // whether it was stopped.
  m->stop();
  // Two blocks are waiting, the error and the finish, so the loop runs until nothing is left.
  while (core::RunLoop::main().runOnce()) {
  }
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0].message, "unplugged");
  EXPECT_EQ(delegate->finished, std::vector<bool>{false});
  EXPECT_TRUE(std::filesystem::exists(dir.file("broken.m4a")));
  // stop() has released the encoder, so this removes the finished file by its path.
  EXPECT_TRUE(m->deleteRecording());
  EXPECT_FALSE(std::filesystem::exists(dir.file("broken.m4a")));
}

}  // namespace
}  // namespace media
