#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/camera_capture.h"

namespace media {

// Cameras read through libavdevice: one input format ("v4l2", or "lavfi" for a generated test
// source) and one address per camera, the first the rear camera and the second the front.
// Frames are converted to BGRA for the preview and, while recording, encoded to H.264 in an
// MPEG-4 file by MovieEncoder. The input sets the pace: a device delivers frames as it films,
// a generated source as fast as it is read.
class FFmpegCameraProvider : public CameraCaptureProvider {
public:
  FFmpegCameraProvider(std::string inputFormat, std::vector<std::string> addresses,
                       std::map<std::string, std::string> inputOptions = {});
  // The capture devices libavdevice finds for V4L2, in name order (/dev/video2 before
  // /dev/video10). None on a machine without a camera.
  static std::shared_ptr<FFmpegCameraProvider> v4l2();

  bool isCameraDeviceAvailable(CameraDevice device) override;
  std::expected<std::shared_ptr<CameraSession>, core::Error> open(CameraDevice device) override;

  const std::string& inputFormat() const { return inputFormat_; }
  const std::vector<std::string>& addresses() const { return addresses_; }

private:
  std::string inputFormat_;
  std::vector<std::string> addresses_;
  std::map<std::string, std::string> inputOptions_;
};

// "/dev/video2" before "/dev/video10": digit runs compare as numbers.
bool naturalLess(const std::string& a, const std::string& b);

}  // namespace media
