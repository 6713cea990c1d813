#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/error.h"
#include "platform/media/pixel_buffer.h"

namespace media {

enum class CameraDevice : int { Rear = 0, Front = 1 };
enum class CameraQuality : int { High = 0, Medium = 1, Low = 2 };

struct CameraRecordingSettings {
  double maximumDuration = 1800;  // seconds of movie; the recording ends by itself there
  CameraQuality quality = CameraQuality::High;
};

// What a finished capture yields.
struct CameraCapture {
  enum class Kind { Movie, Image };
  Kind kind = Kind::Movie;
  std::string path;                          // Movie: the file written
  std::shared_ptr<PixelBuffer> image;        // Image: the picture (BGRA)
  CameraDevice device = CameraDevice::Rear;  // the camera that took it
  double duration = 0;                       // Movie: seconds
};

using CameraCaptureCompletion = std::function<void(std::expected<CameraCapture, core::Error>)>;

// One open camera: frames for a preview, and one recording at a time.
class CameraSession {
public:
  virtual ~CameraSession() = default;
  virtual CameraDevice device() const = 0;
  // The newest frame, BGRA; null before the first. Any thread.
  virtual std::shared_ptr<const PixelBuffer> previewFrame() const = 0;
  // Records into a new file at `path` until stopRecording() or the maximum duration. The
  // completion runs once, on the main queue, unless the session is closed first.
  virtual std::expected<void, core::Error> startRecording(const std::string& path,
                                                          const CameraRecordingSettings& settings,
                                                          CameraCaptureCompletion completion) = 0;
  virtual void stopRecording() = 0;
  virtual bool isRecording() const = 0;
  virtual double recordedSeconds() const = 0;
  // Ends the preview. A recording still running is abandoned: its file is removed and its
  // completion never runs.
  virtual void close() = 0;
};

// Where cameras come from: the system's devices, a test source, or a fake.
class CameraCaptureProvider {
public:
  virtual ~CameraCaptureProvider() = default;
  virtual bool isCameraDeviceAvailable(CameraDevice device) = 0;
  virtual std::expected<std::shared_ptr<CameraSession>, core::Error> open(CameraDevice device) = 0;

  // The process's cameras: the V4L2 devices unless replaced. Null restores that.
  static std::shared_ptr<CameraCaptureProvider> shared();
  static void setShared(std::shared_ptr<CameraCaptureProvider> provider);
};

}  // namespace media
