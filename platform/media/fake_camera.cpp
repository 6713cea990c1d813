/*
 * Imitates a camera without hardware: opening copies the provider's chosen yield into a session,
 * and starting a recording only stores the path, settings and completion. Stopping is what writes
 * the movie, or makes the still picture, and posts the result to the main queue. The sessions
 * report their calls to the provider's list, which has its own lock; a session's own state has
 * none. The movie writer at the end drives a real encoder with flat, changing colours and does not
 * depend on the camera classes.
 */
#include "platform/media/fake_camera.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <fmt/format.h>

#include "platform/core/queue.h"
#include "platform/media/asset.h"
#include "platform/media/encoder.h"

namespace media {

namespace {

class FakeCameraSession : public CameraSession {
public:
  // The yield is copied here, so changing the provider's yield later affects only sessions opened
  // afterwards.
  FakeCameraSession(FakeCameraProvider& provider, CameraDevice device)
      : provider_(provider), device_(device), yield_(provider.yield) {
    auto frame = PixelBuffer::create(yield_.width, yield_.height);
    frame->fill(40, 120, 200, 255);
    preview_ = std::move(frame);
  }

  CameraDevice device() const override { return device_; }
  std::shared_ptr<const PixelBuffer> previewFrame() const override { return preview_; }

  std::expected<void, core::Error> startRecording(const std::string& path, const CameraRecordingSettings& settings,
                                                  CameraCaptureCompletion completion) override {
    // A refused start returns before the note, so it leaves no trace in the call list and its
    // completion is never run.
    if (closed_ || recording_) return std::unexpected(makeMediaError(kMediaErrorInvalidArgument, "cannot record now"));
    provider_.note(fmt::format("record {} max {}", path, settings.maximumDuration));
    path_ = path;
    settings_ = settings;
    completion_ = std::move(completion);
    recording_ = true;
    return {};
  }

  void stopRecording() override {
    if (!recording_) return;
    provider_.note("stop");
    recording_ = false;
    // Runs on the caller's thread, so the file is complete before stopRecording returns.
    auto result = produce();
    // Posting keeps the completion from running inside stopRecording. The lambda is mutable so
    // that the result can be moved out of it.
    core::Queue::main().async([completion = std::move(completion_), result = std::move(result)]() mutable {
      if (completion) completion(std::move(result));
    });
    completion_ = nullptr;
  }

  bool isRecording() const override { return recording_; }
  // Gives the full yield length from the moment recording starts; it neither counts up nor applies
  // the recording's maximum.
  double recordedSeconds() const override { return recording_ ? yield_.seconds : 0; }

  // Drops a running recording without writing a file or calling its completion. A completion that
  // stopRecording has already posted still runs, since the queue holds it.
  void close() override {
    if (closed_) return;
    closed_ = true;
    provider_.note("close");
    recording_ = false;
    completion_ = nullptr;
  }

private:
  std::expected<CameraCapture, core::Error> produce() {
    CameraCapture capture;
    capture.device = yield_.camera.value_or(device_);
    capture.kind = yield_.kind;
    if (yield_.kind == CameraCapture::Kind::Image) {
      auto image = PixelBuffer::create(yield_.width, yield_.height);
      image->fill(30, 160, 90, 255);
      capture.image = std::move(image);
      return capture;
    }
    capture.path = path_;
    // With a yield of 2 s and a maximum of 1 s the movie lasts 1 s.
    capture.duration = std::min(yield_.seconds, settings_.maximumDuration);
    if (yield_.unreadable) {
      // The capture still counts as a success; the failure shows only when something tries to read
      // the file.
      std::ofstream(path_, std::ios::binary) << "not a movie";
      return capture;
    }
    if (auto written = writeGeneratedMovie(path_, capture.duration, yield_.width, yield_.height); !written)
      return std::unexpected(written.error());
    return capture;
  }

  FakeCameraProvider& provider_;
  const CameraDevice device_;
  const FakeCameraProvider::Yield yield_;
  std::shared_ptr<const PixelBuffer> preview_;
  std::string path_;
  CameraRecordingSettings settings_;
  CameraCaptureCompletion completion_;
  bool recording_ = false;
  bool closed_ = false;
};

}  // namespace

bool FakeCameraProvider::isCameraDeviceAvailable(CameraDevice device) {
  return std::find(devices.begin(), devices.end(), device) != devices.end();
}

std::expected<std::shared_ptr<CameraSession>, core::Error> FakeCameraProvider::open(CameraDevice device) {
  // Noted before the checks, so failed opens appear in the list too.
  note(fmt::format("open {}", static_cast<int>(device)));
  if (openError) return std::unexpected(*openError);
  if (!isCameraDeviceAvailable(device)) return std::unexpected(makeMediaError(kMediaErrorInvalidArgument, "no camera"));
  // The session notes its calls here; tests keep the provider alive longer than its sessions.
  return std::make_shared<FakeCameraSession>(*this, device);
}

std::vector<std::string> FakeCameraProvider::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeCameraProvider::note(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

std::expected<void, core::Error> writeGeneratedMovie(const std::string& path, double seconds, int width, int height) {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(seconds > 0) || width <= 0 || height <= 0)
    return std::unexpected(makeMediaError(kMediaErrorInvalidArgument, "nothing to write"));
  EncoderSettings settings;
  settings.width = width;
  settings.height = height;
  settings.hasAudio = false;
  core::Error error;
  auto encoder = MovieEncoder::open(path, settings, &error);
  if (!encoder) return std::unexpected(error);
  auto frame = PixelBuffer::create(width, height);
  // Rounds up so that the frames cover the whole length: 0.05 s is 1.5 frames and gives 2. The
  // small subtraction keeps a product a hair above a whole number from adding a frame.
  const auto frames = static_cast<int64_t>(std::ceil(seconds * 30 - 1e-9));
  for (int64_t i = 0; i < frames; ++i) {
    // The shade runs from 20 to 219, so it fits a byte, and moves by 7 a frame (20, 27, 34),
    // wrapping within that range.
    const auto shade = static_cast<uint8_t>(20 + (i * 7) % 200);
    frame->fill(shade, static_cast<uint8_t>(255 - shade), 128, 255);
    if (!encoder->appendVideo(*frame, core::Time::make(i, 30), &error)) {
      encoder->abort();
      return std::unexpected(error);
    }
  }
  // Ends the movie at the requested time, not at the end of the last whole frame: for 0.05 s the
  // second frame starts at 0.033 s and is cut short.
  encoder->setEndTime(core::Time::makeWithSeconds(seconds, 600));
  if (!encoder->finish(&error)) return std::unexpected(error);
  return {};
}

}  // namespace media
