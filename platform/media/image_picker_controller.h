#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/timer.h"
#include "platform/media/camera_capture.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace media {

enum class ImagePickerSourceType : int { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
enum class ImagePickerCameraCaptureMode : int { Photo = 0, Video = 1 };

// Kinds of captured media.
inline constexpr const char* kTypeIdentifierMovie = "public.movie";
inline constexpr const char* kTypeIdentifierImage = "public.image";

// Keys of the capture information.
inline constexpr const char* kImagePickerMediaType = "UIImagePickerControllerMediaType";
inline constexpr const char* kImagePickerMediaURL = "UIImagePickerControllerMediaURL";
inline constexpr const char* kImagePickerOriginalImage = "UIImagePickerControllerOriginalImage";

using ImagePickerInfoValue = std::variant<std::string, long, std::shared_ptr<ui::Image>>;
using ImagePickerInfo = std::map<std::string, ImagePickerInfoValue>;

// Typed reads of the information: "" / nullopt / null when the key is missing or of another type.
std::string infoString(const ImagePickerInfo& info, const std::string& key);
std::optional<long> infoNumber(const ImagePickerInfo& info, const std::string& key);
std::shared_ptr<ui::Image> infoImage(const ImagePickerInfo& info, const std::string& key);

class ImagePickerController;

// Told on the main thread; the delegate dismisses the screen.
class ImagePickerControllerDelegate {
public:
  virtual ~ImagePickerControllerDelegate() = default;
  virtual void imagePickerController(ImagePickerController& picker, const ImagePickerInfo& info) = 0;
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

// The capture screen, shown modally: a live preview of a camera, record and stop, front or rear,
// cancel. It offers the camera source and movies. A finished recording goes to the delegate as
// the capture information with the movie's file URL in the home folder's tmp; the camera that
// took it is `cameraDevice()` then. With no camera to open, it finishes as cancelled.
class ImagePickerController : public ui::ViewController {
public:
  ImagePickerController();
  ~ImagePickerController() override;

  static bool isSourceTypeAvailable(ImagePickerSourceType type);
  static bool isCameraDeviceAvailable(CameraDevice device);

  ImagePickerSourceType sourceType = ImagePickerSourceType::Camera;
  std::vector<std::string> mediaTypes{kTypeIdentifierMovie};
  ImagePickerCameraCaptureMode cameraCaptureMode = ImagePickerCameraCaptureMode::Video;
  CameraQuality videoQuality = CameraQuality::Medium;
  double videoMaximumDuration = 600;  // seconds
  bool allowsEditing = false;         // no trimming screen here; kept for callers that set it
  std::weak_ptr<ImagePickerControllerDelegate> delegate;
  // Where the cameras come from; the process's provider unless set before the screen shows.
  std::shared_ptr<CameraCaptureProvider> provider;

  CameraDevice cameraDevice() const { return cameraDevice_; }
  void setCameraDevice(CameraDevice device);  // reopens the preview when the screen shows

  // Starts a recording; false when there is no open camera or one is already recording.
  bool startVideoCapture();
  void stopVideoCapture();
  bool isRecording() const { return session_ && session_->isRecording(); }

  // The buttons' actions.
  void recordPressed();  // starts, or stops a running recording
  void cancelPressed();
  void switchCameraPressed();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  bool prefersStatusBarHidden() const override { return true; }

  std::shared_ptr<ui::ImageView> previewView;
  std::shared_ptr<ui::Label> lblTime;
  std::shared_ptr<ui::Button> btnRecord, btnCancel, btnSwitchCamera;

private:
  void buildScene();
  void openSession();
  void closeSession();
  void tick();
  void updateControls();
  void captureFinished(std::expected<CameraCapture, core::Error> result);
  void finishCancelled();
  void finishCancelledSoon();

  CameraDevice cameraDevice_ = CameraDevice::Rear;
  std::shared_ptr<CameraSession> session_;
  std::shared_ptr<core::Timer> timer_;
  std::shared_ptr<const PixelBuffer> shownFrame_;
  bool finished_ = false;
};

}  // namespace media
