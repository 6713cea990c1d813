#pragma once

#include <functional>
#include <memory>

#include "platform/media/image_picker_controller.h"
#include "platform/ui/view_controller.h"

namespace snapwell {

// The key added to the capture information: the camera used, 0 rear, 1 front.
inline constexpr const char* kCaptureDeviceKey = "Device";

using CaptureInfoCallback = std::function<void(const media::ImagePickerInfo& info)>;

// Asks for the camera when needed and shows the capture screen; a finished capture goes to the
// callback, on the main thread, once the screen is gone.
class CameraPresenter : public media::ImagePickerControllerDelegate,
                        public std::enable_shared_from_this<CameraPresenter> {
public:
  static std::shared_ptr<CameraPresenter> sharedInstance();
  static void resetForTesting();

  // Keeps both until the next presentation and runs presentCamera.
  void presentCameraOn(std::shared_ptr<ui::ViewController> controller, CaptureInfoCallback callback);
  void presentCamera();
  void showCamera();
  void showAlert();

  void imagePickerController(media::ImagePickerController& picker, const media::ImagePickerInfo& info) override;
  void imagePickerControllerDidCancel(media::ImagePickerController& picker) override;

  std::shared_ptr<ui::ViewController> presentingViewController;
  CaptureInfoCallback captureInfo;

private:
  CameraPresenter() = default;
};

}  // namespace snapwell
