/*
 * Runs a full-screen camera recorder: it shows a live preview, records a movie on a press and
 * hands the result to a delegate. The camera session opens when the screen has appeared and closes
 * when it leaves; while it is open a timer drives tick(), which refreshes picture, clock and
 * buttons. Ending comes through captureFinished() or finishCancelled(), and `finished_` lets only
 * the first of them report. Without a live delegate the controller dismisses itself.
 */
#include "platform/media/image_picker_controller.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/url.h"
#include "platform/core/uuid.h"
#include "platform/media/pixel_image.h"

namespace media {

namespace {

constexpr double kPreviewInterval = 1.0 / 30;
constexpr double kBottomBarHeight = 110, kTopBarHeight = 44, kRecordSide = 66;
const ui::Color kRecordRed{0.93, 0.18, 0.16, 1};

// Whole seconds, rounded down, as hours, minutes and seconds: 3725.9 becomes 01:02:05. Negative
// input counts as 0.
std::string clockText(double seconds) {
  const auto total = static_cast<long>(std::floor(std::max(0.0, seconds)));
  return fmt::format("{:02}:{:02}:{:02}", total / 3600, total / 60 % 60, total % 60);
}

std::shared_ptr<ui::Button> textButton(const core::Rect& frame, const std::string& title) {
  auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
  button->setFrame(frame);
  button->setTitle(title, ui::ControlStateNormal);
  button->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  button->titleLabel()->setFont(ui::Font::systemFont(17));
  return button;
}

CameraDevice otherCamera(CameraDevice device) {
  return device == CameraDevice::Rear ? CameraDevice::Front : CameraDevice::Rear;
}

}  // namespace

// A missing key and a value of another type both give an empty string, so callers cannot tell
// these apart from a stored empty text. get_if returns null on the wrong type where std::get would
// throw.
std::string infoString(const ImagePickerInfo& info, const std::string& key) {
  auto it = info.find(key);
  if (it == info.end()) return {};
  const auto* text = std::get_if<std::string>(&it->second);
  return text ? *text : std::string();
}

std::optional<long> infoNumber(const ImagePickerInfo& info, const std::string& key) {
  auto it = info.find(key);
  if (it == info.end()) return std::nullopt;
  const auto* number = std::get_if<long>(&it->second);
  return number ? std::optional<long>(*number) : std::nullopt;
}

std::shared_ptr<ui::Image> infoImage(const ImagePickerInfo& info, const std::string& key) {
  auto it = info.find(key);
  if (it == info.end()) return nullptr;
  const auto* image = std::get_if<std::shared_ptr<ui::Image>>(&it->second);
  return image ? *image : nullptr;
}

ImagePickerController::ImagePickerController() : provider(CameraCaptureProvider::shared()) {}

// Stops the timer and the camera without telling the delegate.
ImagePickerController::~ImagePickerController() {
  if (timer_) timer_->invalidate();
  if (session_) session_->close();
}

// Only the camera is offered as a source, and either one of the two devices is enough.
bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
  if (type != ImagePickerSourceType::Camera) return false;
  return isCameraDeviceAvailable(CameraDevice::Rear) || isCameraDeviceAvailable(CameraDevice::Front);
}

bool ImagePickerController::isCameraDeviceAvailable(CameraDevice device) {
  auto cameras = CameraCaptureProvider::shared();
  return cameras && cameras->isCameraDeviceAvailable(device);
}

// Ignored while recording, since switching closes the session and with it the recording. Without
// an open session the choice is only stored, and openSession() uses it later.
void ImagePickerController::setCameraDevice(CameraDevice device) {
  if (device == cameraDevice_ || isRecording()) return;
  cameraDevice_ = device;
  if (session_) {
    closeSession();
    openSession();
  }
}

// ---- screen ----

void ImagePickerController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  buildScene();
}

void ImagePickerController::buildScene() {
  auto root = view();
  const double width = root->bounds().size.width, height = root->bounds().size.height;
  root->setBackgroundColor(ui::Color::blackColor());

  previewView = std::make_shared<ui::ImageView>(root->bounds());
  previewView->setContentMode(ui::ContentMode::ScaleAspectFill);
  previewView->setClipsToBounds(true);
  previewView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(previewView);

  lblTime = std::make_shared<ui::Label>(core::Rect::make(0, 0, width, kTopBarHeight));
  lblTime->setText(clockText(0));
  lblTime->setTextColor(ui::Color::whiteColor());
  lblTime->setTextAlignment(ui::TextAlignment::Center);
  lblTime->setFont(ui::Font::systemFont(17));
  lblTime->setBackgroundColor(ui::Color{0, 0, 0, 0.4});
  lblTime->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(lblTime);

  // Sits on the bottom edge: with a height of 480 it starts at 370. The flexible top margin keeps
  // it there when the screen is resized.
  auto bar = std::make_shared<ui::View>(core::Rect::make(0, height - kBottomBarHeight, width, kBottomBarHeight));
  bar->setBackgroundColor(ui::Color{0, 0, 0, 0.4});
  bar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  root->addSubview(bar);

  const double middle = kBottomBarHeight / 2;
  btnCancel = textButton(core::Rect::make(12, middle - 22, 80, 44), "Cancel");
  btnCancel->addTarget(this, "cancelPressed", ui::ControlEventTouchUpInside,
                       [this](ui::Control&, const ui::Event*) { cancelPressed(); });
  bar->addSubview(btnCancel);

  btnRecord = ui::Button::buttonWithType(ui::ButtonType::Custom);
  // Centred in the bar: with a width of 320 the left edge is (320 - 66) / 2 = 127 and the top is
  // 55 - 33 = 22. Half the side as corner radius then makes the button a circle.
  btnRecord->setFrame(core::Rect::make((width - kRecordSide) / 2, middle - kRecordSide / 2, kRecordSide, kRecordSide));
  btnRecord->setBackgroundColor(kRecordRed);
  btnRecord->setCornerRadius(kRecordSide / 2);
  btnRecord->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  btnRecord->addTarget(this, "recordPressed", ui::ControlEventTouchUpInside,
                       [this](ui::Control&, const ui::Event*) { recordPressed(); });
  bar->addSubview(btnRecord);

  btnSwitchCamera = textButton(core::Rect::make(width - 92, middle - 22, 80, 44), "Flip");
  btnSwitchCamera->setAutoresizingMask(ui::FlexibleLeftMargin);
  btnSwitchCamera->addTarget(this, "switchCameraPressed", ui::ControlEventTouchUpInside,
                             [this](ui::Control&, const ui::Event*) { switchCameraPressed(); });
  bar->addSubview(btnSwitchCamera);
  updateControls();
}

void ImagePickerController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  // viewWillDisappear() closes the session, so a screen that comes back opens a new one, unless
  // its result has already been reported.
  if (!session_ && !finished_) openSession();
}

void ImagePickerController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  closeSession();
}

// ---- camera ----

void ImagePickerController::openSession() {
  if (finished_) return;
  if (!provider || (!provider->isCameraDeviceAvailable(CameraDevice::Rear) &&
                    !provider->isCameraDeviceAvailable(CameraDevice::Front))) {
    core::log("Camera capture: no camera device, finishing as cancelled");
    return finishCancelledSoon();
  }
  // A machine with one camera has only the "rear" one; take what there is.
  if (!provider->isCameraDeviceAvailable(cameraDevice_)) cameraDevice_ = otherCamera(cameraDevice_);
  // By now at least one camera is present and `cameraDevice_` names an available one. Opening can
  // still fail, and that ends as a cancel.
  auto opened = provider->open(cameraDevice_);
  if (!opened) {
    core::log("Camera capture: {}, finishing as cancelled", opened.error().message);
    return finishCancelledSoon();
  }
  session_ = *opened;
  shownFrame_ = nullptr;
  // The timer holds a weak reference, so it does not keep the controller alive, and a tick after
  // its destruction does nothing. The controller must be owned by a shared_ptr, or the reference
  // is empty from the start.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  timer_ = core::Timer::scheduled(kPreviewInterval, true, [weak](core::Timer&) {
    if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock())) self->tick();
  });
  // Shows the first frame and sets the controls now instead of one timer interval later.
  tick();
}

// Each step copes with nothing being open, so this may be called again, or before the view is
// built.
void ImagePickerController::closeSession() {
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
  if (session_) session_->close();
  session_ = nullptr;
  updateControls();
}

void ImagePickerController::tick() {
  if (!session_) return;
  auto frame = session_->previewFrame();
  // The same frame object can be returned on several ticks; comparing pointers avoids converting
  // it to an image again.
  if (frame && frame != shownFrame_) {
    shownFrame_ = frame;
    previewView->setImage(imageFromPixelBuffer(frame));
  }
  lblTime->setText(clockText(session_->isRecording() ? session_->recordedSeconds() : 0));
  updateControls();
}

void ImagePickerController::updateControls() {
  // There are no buttons until buildScene() has run, yet closeSession() can call this earlier.
  if (!btnRecord) return;
  const bool recording = isRecording();
  // A radius of 33 on a side of 66 draws a circle when idle; 8 makes it a rounded square while
  // recording.
  btnRecord->setCornerRadius(recording ? 8 : kRecordSide / 2);
  btnSwitchCamera->setHidden(recording || !provider || !provider->isCameraDeviceAvailable(otherCamera(cameraDevice_)));
}

// True means only that recording has begun. The movie or a later error arrives through
// captureFinished(). False means no session, a recording already running or a start that failed.
bool ImagePickerController::startVideoCapture() {
  if (!session_ || session_->isRecording()) return false;
  const std::string path = core::Paths::tmp() + "/" + core::uuidString() + ".mp4";
  std::error_code ignored;
  // This overload reports through `ignored` instead of throwing.
  std::filesystem::create_directories(core::Paths::tmp(), ignored);
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  auto started =
      session_->startRecording(path, CameraRecordingSettings{videoMaximumDuration, videoQuality},
                               [weak](std::expected<CameraCapture, core::Error> result) {
                                 if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock()))
                                   self->captureFinished(std::move(result));
                               });
  if (!started) {
    core::log("Camera capture: cannot record: {}", started.error().message);
    return false;
  }
  updateControls();
  return true;
}

// Only asks the session to stop; the screen stays open until captureFinished() gets the result.
void ImagePickerController::stopVideoCapture() {
  if (session_) session_->stopRecording();
}

bool ImagePickerController::isUp() const {
  // Presses count once the screen is up: the camera opens only then, and a screen on its way out
  // has already finished.
  return appearanceState() == ui::AppearanceState::Appeared && !finished_;
}

void ImagePickerController::recordPressed() {
  if (!isUp()) return;
  if (isRecording()) {
    stopVideoCapture();
  } else {
    startVideoCapture();
  }
}

void ImagePickerController::switchCameraPressed() {
  if (!isUp()) return;
  const CameraDevice other = otherCamera(cameraDevice_);
  if (provider && provider->isCameraDeviceAvailable(other)) setCameraDevice(other);
}

void ImagePickerController::cancelPressed() {
  if (isUp()) finishCancelled();
}

void ImagePickerController::captureFinished(std::expected<CameraCapture, core::Error> result) {
  // A result that arrives after a cancel is dropped, so the delegate is not called twice.
  if (finished_) return;
  if (!result) {
    core::log("Camera capture failed: {}", result.error().message);
    // The delegate sees a failed recording as a cancel; the error itself goes to the log only.
    return finishCancelled();
  }
  // Set before closeSession(), so that a further result or a cancel arriving during the close
  // finds the work done and returns.
  finished_ = true;
  cameraDevice_ = result->device;
  closeSession();
  // A picture is passed as an image object, a movie as the text of its file URL; the media type
  // entry tells which of the two keys to read.
  ImagePickerInfo info;
  if (result->kind == CameraCapture::Kind::Image) {
    info[kImagePickerMediaType] = std::string(kTypeIdentifierImage);
    info[kImagePickerOriginalImage] = imageFromPixelBuffer(result->image);
  } else {
    info[kImagePickerMediaType] = std::string(kTypeIdentifierMovie);
    info[kImagePickerMediaURL] = core::URL::fileURL(result->path).absoluteString();
  }
  // A live delegate is left to dismiss the screen itself.
  if (auto listener = delegate.lock()) {
    listener->imagePickerController(*this, info);
  } else {
    dismissViewController(true);
  }
}

void ImagePickerController::finishCancelledSoon() {
  // Not inside the appearance callback: the delegate dismisses the screen that is appearing.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // Runs on a later turn of the main queue. If the controller is gone by then nothing happens, and
  // if Cancel was pressed meanwhile the check of `finished_` in finishCancelled() prevents a
  // second report.
  core::Queue::main().async([weak] {
    if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock())) self->finishCancelled();
  });
}

void ImagePickerController::finishCancelled() {
  if (finished_) return;
  finished_ = true;
  closeSession();  // a recording still running is abandoned and its file removed
  if (auto listener = delegate.lock()) {
    listener->imagePickerControllerDidCancel(*this);
  } else {
    dismissViewController(true);
  }
}

}  // namespace media
