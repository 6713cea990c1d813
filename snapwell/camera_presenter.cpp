/*
 * Shows the video capture screen on a given view controller after checking camera permission, and
 * hands the result to a stored callback. presentCameraOn stores the controller and callback, and
 * presentCamera then leads to the camera or to an alert pointing at the settings. The picker
 * reports back to this same object, which dismisses it and runs the callback on a finished capture
 * but not on a cancel. The mutex guards only the shared instance pointer, not the presenter's
 * fields.
 */
#include "snapwell/camera_presenter.h"

#include <mutex>

#include "platform/core/queue.h"
#include "platform/media/camera_authorization.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"

namespace snapwell {

namespace {
std::mutex gInstanceMutex;
std::shared_ptr<CameraPresenter> gInstance;
}  // namespace

std::shared_ptr<CameraPresenter> CameraPresenter::sharedInstance() {
  std::lock_guard lock(gInstanceMutex);
  // The constructor is private, so std::make_shared could not reach it; plain new inside this
  // member can.
  if (!gInstance) gInstance = std::shared_ptr<CameraPresenter>(new CameraPresenter());
  return gInstance;
}

void CameraPresenter::resetForTesting() {
  std::lock_guard lock(gInstanceMutex);
  // Drops only the global reference: a presenter still held elsewhere lives on, while the next
  // sharedInstance call makes a new one.
  gInstance.reset();
}

void CameraPresenter::presentCameraOn(std::shared_ptr<ui::ViewController> controller, CaptureInfoCallback callback) {
  // Stored first because an authorized presentCamera reads the controller before it returns.
  presentingViewController = std::move(controller);
  captureInfo = std::move(callback);
  presentCamera();
}

void CameraPresenter::presentCamera() {
  using Status = media::CameraAuthorizationStatus;
  switch (media::CameraAuthorization::authorizationStatus()) {
    case Status::Denied:
    case Status::Restricted:
      showAlert();
      break;
    case Status::NotDetermined: {
      std::weak_ptr<CameraPresenter> weak = weak_from_this();
      media::CameraAuthorization::requestAccess([weak](bool granted) {
        // Hops to the main queue so the UI work runs there whichever thread delivers the answer;
        // the weak pointer lets a presenter released meanwhile be skipped.
        core::Queue::main().async([weak, granted] {
          auto self = weak.lock();
          if (!self) return;
          if (granted) {
            self->showCamera();
          } else {
            self->showAlert();
          }
        });
      });
      break;
    }
    case Status::Authorized:
      showCamera();
      break;
  }
}

void CameraPresenter::showAlert() {
  if (!presentingViewController) return;
  auto alert = ui::AlertController::alertControllerWithTitle(
      "", "You can allow this app to access your camera in privacy settings.", ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("Cancel", ui::AlertActionStyle::Default));
  alert->addAction(ui::AlertAction::make("Settings", ui::AlertActionStyle::Default, [](ui::AlertAction&) {
    auto& application = ui::Application::shared();
    if (application.canOpenURL(ui::Application::OpenSettingsURLString))
      application.openURL(ui::Application::OpenSettingsURLString);
  }));
  presentingViewController->presentViewController(alert, true);
}

void CameraPresenter::showCamera() {
  if (!presentingViewController) return;
  auto picker = std::make_shared<media::ImagePickerController>();
  picker->sourceType = media::ImagePickerSourceType::Camera;
  picker->mediaTypes = {media::kTypeIdentifierMovie};
  picker->cameraCaptureMode = media::ImagePickerCameraCaptureMode::Video;
  picker->videoQuality = media::CameraQuality::High;
  picker->videoMaximumDuration = 1800;
  picker->allowsEditing = false;
  picker->delegate = std::static_pointer_cast<media::ImagePickerControllerDelegate>(shared_from_this());
  ui::Application::shared().setStatusBarHidden(true);
  presentingViewController->presentViewController(picker, true);
}

void CameraPresenter::imagePickerController(media::ImagePickerController& picker, const media::ImagePickerInfo& info) {
  // Copied because info is const and the dismissal block uses the data later.
  media::ImagePickerInfo withDevice = info;
  withDevice[kCaptureDeviceKey] = static_cast<long>(picker.cameraDevice());
  // The callback runs once the capture screen is gone, so the picker screen is in front again.
  std::weak_ptr<CameraPresenter> weak = weak_from_this();
  picker.dismissViewController(true, [weak, withDevice] {
    // Comes before the lock so the status bar returns even if the presenter is gone.
    ui::Application::shared().setStatusBarHidden(false);
    auto self = weak.lock();
    if (!self) return;
    auto callback = self->captureInfo;  // a copy: the callback may present the camera again
    if (callback) callback(withDevice);
  });
}

void CameraPresenter::imagePickerControllerDidCancel(media::ImagePickerController& picker) {
  picker.dismissViewController(true, [] { ui::Application::shared().setStatusBarHidden(false); });
}

}  // namespace snapwell
