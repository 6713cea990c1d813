/*
 * Records from generated test sources and checks the movies, so the camera path runs on a machine
 * without hardware. The tests open a session from a provider, start a recording through the
 * fixture's record helper and pump the main queue until the completion answers. The finished file
 * is then probed on its own and compared with what the session reported about it. Further cases
 * cover closing in mid-recording, cameras and settings that are refused, device name order and the
 * fake provider.
 */
#include "platform/media/ffmpeg_camera.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/clock.h"
#include "platform/media/fake_camera.h"
#include "testsupport/main_queue_wait.h"
#include "testsupport/probe.h"
#include "testsupport/temp_dir.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using Result = std::expected<CameraCapture, core::Error>;

constexpr const char* kTestSource = "testsrc=size=320x240:rate=30";

class FFmpegCameraTest : public ::testing::Test {
protected:
  // Set before the test body opens a session, so the session finds the virtual clock in place; the
  // closing test later drains that same clock.
  void SetUp() override { core::Clock::useVirtual(); }
  // Records until the session ends the recording or `stopAfter` seconds are in; the
  // completion's answer.
  std::optional<Result> record(CameraSession& session, const std::string& path, double maximum,
                               std::optional<double> stopAfter = std::nullopt) {
    // Two layers of outcome: an empty optional means no answer came, a held Result may still carry
    // an error. That is why callers check `result && *result`.
    std::optional<Result> result;
    auto started = session.startRecording(path, CameraRecordingSettings{maximum, CameraQuality::High},
                                          [&result](Result r) { result = std::move(r); });
    EXPECT_TRUE(started) << started.error().describe();
    if (!started) return std::nullopt;
    if (stopAfter) {
      // The stop is asked for once at least `stopAfter` seconds are in, so the movie may be longer
      // than that. With 0.0 the condition already holds at zero recorded seconds.
      EXPECT_TRUE(testsupport::drainMainQueueUntil([&] { return session.recordedSeconds() >= *stopAfter; }));
      session.stopRecording();
    }
    // Stopping does not hand back the movie; the answer comes through the completion, so the queue
    // has to keep running after stopRecording too.
    EXPECT_TRUE(testsupport::drainMainQueueUntil([&] { return result.has_value(); }));
    return result;
  }
  testsupport::TempDir dir{"camera"};
};

// The V4L2 road with lavfi's generated source in place of a device: the same reading,
// conversion and encoding, read back by ffprobe.
TEST_F(FFmpegCameraTest, TwoSecondsFromTestsrcAreAnH264MovieOfTwoSeconds) {
  FFmpegCameraProvider provider("lavfi", {kTestSource});
  auto session = provider.open(CameraDevice::Rear);
  ASSERT_TRUE(session) << session.error().describe();
  const std::string path = dir.file("capture.mp4");
  // No `stopAfter`, so nothing here calls stopRecording and the 2.0 s maximum has to end the
  // recording.
  auto result = record(**session, path, 2.0);
  ASSERT_TRUE(result && *result) << (result ? result->error().describe() : "no answer");
  EXPECT_EQ((*result)->kind, CameraCapture::Kind::Movie);
  EXPECT_EQ((*result)->path, path);
  EXPECT_EQ((*result)->device, CameraDevice::Rear);
  EXPECT_DOUBLE_EQ((*result)->duration, 2.0) << "stops by itself at the maximum";
  EXPECT_FALSE((*session)->isRecording());

  auto probed = testsupport::probeJson(path);
  const auto* video = testsupport::streamOfType(probed, "video");
  ASSERT_TRUE(video) << probed.dump();
  EXPECT_EQ((*video)["codec_name"], "h264");
  EXPECT_EQ((*video)["width"], 320);
  EXPECT_EQ((*video)["height"], 240);
  // 30 frames a second for 2 s gives 60; one frame too many at the cut would show here, while the
  // duration check below tolerates 0.05 s, or one and a half frames.
  EXPECT_EQ(testsupport::number(*video, "nb_read_frames"), 60);
  EXPECT_NEAR(testsupport::probeDuration(path), 2.0, 0.05);
  EXPECT_FALSE(testsupport::streamOfType(probed, "audio"));

  auto preview = (*session)->previewFrame();
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->width(), 320);
  EXPECT_EQ(preview->format(), PixelFormat::BGRA32);
  (*session)->close();
}

TEST_F(FFmpegCameraTest, StoppingEndsTheMovieAfterItsLastFrame) {
  FFmpegCameraProvider provider("lavfi", {"testsrc=size=160x120:rate=25"});
  auto session = provider.open(CameraDevice::Rear);
  ASSERT_TRUE(session) << session.error().describe();
  const std::string path = dir.file("stopped.mp4");
  // The 1800 s maximum is far out of reach, so the stop at 0.5 s is what ends this recording.
  auto result = record(**session, path, 1800, 0.5);
  ASSERT_TRUE(result && *result);
  const double duration = (*result)->duration;
  EXPECT_GE(duration, 0.5);
  EXPECT_LT(duration, 1800);
  EXPECT_NEAR(testsupport::probeDuration(path), duration, 0.05);
  // The reported duration must match whole frames: 0.52 s at 25 a second means 13. Half a frame of
  // tolerance absorbs rounding but not a missing or extra frame.
  EXPECT_NEAR(testsupport::number(*testsupport::streamOfType(testsupport::probeJson(path), "video"), "nb_read_frames"),
              duration * 25, 0.5);

  // The session records again into another file.
  auto again = record(**session, dir.file("again.mp4"), 0.4);
  // Here the maximum of 0.4 s, ten frames at 25 a second, ends the recording rather than a stop.
  ASSERT_TRUE(again && *again);
  EXPECT_NEAR(testsupport::probeDuration(dir.file("again.mp4")), 0.4, 0.05);
}

TEST_F(FFmpegCameraTest, ClosingWhileRecordingRemovesThePartialFileAndNeverAnswers) {
  FFmpegCameraProvider provider("lavfi", {kTestSource});
  auto session = provider.open(CameraDevice::Rear);
  ASSERT_TRUE(session);
  const std::string path = dir.file("abandoned.mp4");
  bool answered = false;
  ASSERT_TRUE((*session)->startRecording(path, {}, [&](Result) { answered = true; }));
  // Waits until some film is in, so that close interrupts a recording under way and not one that
  // has yet to receive a frame.
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return (*session)->recordedSeconds() > 0.3; }));
  (*session)->close();
  // Gives a completion that was already queued its chance to run; without this the flag could be
  // false merely because nothing had been delivered yet.
  core::Clock::current().runUntilIdle();
  EXPECT_FALSE(answered);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE((*session)->startRecording(dir.file("late.mp4"), {}, nullptr)) << "closed";
}

TEST_F(FFmpegCameraTest, CamerasThatCannotOpen) {
  struct Case {
    const char* name;
    std::string format;
    std::vector<std::string> addresses;
    CameraDevice device;
  };
  const Case cases[] = {
      {"no such input format", "no-such-format", {"x"}, CameraDevice::Rear},
      {"no such device", "v4l2", {"/dev/no-such-video"}, CameraDevice::Rear},
      {"no addresses at all", "v4l2", {}, CameraDevice::Rear},
      {"no second camera", "lavfi", {kTestSource}, CameraDevice::Front},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FFmpegCameraProvider provider(c.format, c.addresses);
    // Availability depends on the number of addresses, not on whether they open. One bad address
    // still counts as a rear camera (1 > 0), an empty list does not (0 > 0), and one address gives
    // no front camera (1 > 1).
    EXPECT_EQ(provider.isCameraDeviceAvailable(c.device), c.addresses.size() > static_cast<size_t>(c.device));
    auto session = provider.open(c.device);
    ASSERT_FALSE(session);
    EXPECT_FALSE(session.error().message.empty());
  }
  // This source does open, so the two refusals below come from the arguments of startRecording and
  // not from the camera.
  FFmpegCameraProvider one("lavfi", {kTestSource});
  auto session = one.open(CameraDevice::Rear);
  ASSERT_TRUE(session);
  EXPECT_FALSE((*session)->startRecording("", {}, nullptr)) << "no file";
  EXPECT_FALSE((*session)->startRecording(dir.file("zero.mp4"), {0.0, CameraQuality::High}, nullptr)) << "no length";
}

TEST_F(FFmpegCameraTest, DevicesAreOrderedByTheirNumbers) {
  // Plain string order would put /dev/video10 before /dev/video2, because '1' sorts before '2'.
  std::vector<std::string> names{"/dev/video10", "/dev/video2", "/dev/video0", "/dev/video1"};
  std::sort(names.begin(), names.end(), naturalLess);
  EXPECT_EQ(names, (std::vector<std::string>{"/dev/video0", "/dev/video1", "/dev/video2", "/dev/video10"}));
  // The result of the device search depends on the machine, so it is checked only where the first
  // device node is absent.
  if (!fs::exists("/dev/video0")) {
    auto system = FFmpegCameraProvider::v4l2();
    EXPECT_FALSE(system->isCameraDeviceAvailable(CameraDevice::Rear)) << "a machine without cameras";
    EXPECT_EQ(system->inputFormat(), "v4l2");
  }
}

TEST_F(FFmpegCameraTest, TheFakeYieldsAMovieOfTheChosenLengthFromTheChosenCamera) {
  FakeCameraProvider provider;
  provider.yield.seconds = 0.5;
  // Deliberately differs from the camera opened below: the capture must name the one set in
  // `yield`.
  provider.yield.camera = CameraDevice::Front;
  auto session = provider.open(CameraDevice::Rear);
  ASSERT_TRUE(session);
  ASSERT_TRUE((*session)->previewFrame());
  const std::string path = dir.file("fake.mp4");
  // Stopping at 0.0 s ends the recording straight away, yet the movie lasts the 0.5 s set in
  // `yield`.
  auto result = record(**session, path, 1800, 0.0);
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result)->device, CameraDevice::Front);
  EXPECT_NEAR(testsupport::probeDuration(path), 0.5, 0.02);
  (*session)->close();
  // The log holds the calls in order with their arguments; the previewFrame call made above leaves
  // no entry.
  EXPECT_EQ(provider.calls(), (std::vector<std::string>{"open 0", "record " + path + " max 1800", "stop", "close"}));
}

}  // namespace
}  // namespace media
