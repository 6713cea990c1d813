/*
 * Holds the process-wide camera provider behind a mutex, creating the V4L2 one on demand.
 */
#include "platform/media/camera_capture.h"

#include <mutex>

#include "platform/media/ffmpeg_camera.h"

namespace media {

namespace {
std::mutex gProviderMutex;
std::shared_ptr<CameraCaptureProvider> gProvider;
}  // namespace

std::shared_ptr<CameraCaptureProvider> CameraCaptureProvider::shared() {
  std::lock_guard lock(gProviderMutex);
  // Created under the lock, so concurrent first callers share one provider.
  if (!gProvider) gProvider = FFmpegCameraProvider::v4l2();
  return gProvider;
}

void CameraCaptureProvider::setShared(std::shared_ptr<CameraCaptureProvider> provider) {
  std::lock_guard lock(gProviderMutex);
  gProvider = std::move(provider);
}

}  // namespace media
