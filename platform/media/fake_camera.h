#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/camera_capture.h"

namespace media {

// Cameras for tests. The preview is a flat colour; a recording, however long it ran, yields a
// generated movie of a chosen length (or a still picture) from a chosen camera, written when it
// is stopped. Every call is noted.
class FakeCameraProvider : public CameraCaptureProvider {
public:
  struct Yield {
    CameraCapture::Kind kind = CameraCapture::Kind::Movie;
    double seconds = 2;                  // the movie's length (at most the recording's maximum)
    std::optional<CameraDevice> camera;  // the camera that took it; unset: the one opened
    bool unreadable = false;             // the movie file holds bytes no reader takes
    int width = 64, height = 48;
  };

  bool isCameraDeviceAvailable(CameraDevice device) override;
  std::expected<std::shared_ptr<CameraSession>, core::Error> open(CameraDevice device) override;

  // What the next recordings yield and which cameras exist; set before a capture starts.
  Yield yield;
  std::vector<CameraDevice> devices{CameraDevice::Rear, CameraDevice::Front};
  std::optional<core::Error> openError;

  // "open 1", "record <path> max 1800", "stop", "close", in order.
  std::vector<std::string> calls() const;
  void note(std::string call);

private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Writes a movie of `seconds` at 30 frames a second whose picture changes every frame.
std::expected<void, core::Error> writeGeneratedMovie(const std::string& path, double seconds, int width, int height);

}  // namespace media
