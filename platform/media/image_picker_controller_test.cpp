/*
 * Drives the capture screen through its own buttons and checks what its delegate is told, what the
 * camera provider was asked to do and what stays on disk. The fixture presents the picker over a
 * host controller and the delegate dismisses it, so one test can show several pickers in turn.
 * Fake cameras make the order of calls checkable, while ffmpeg providers cover devices that do not
 * open and a recording that writes a file.
 */
#include "platform/media/image_picker_controller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/url.h"
#include "platform/media/fake_camera.h"
#include "platform/media/ffmpeg_camera.h"
#include "platform/ui/test_support.h"
#include "testsupport/main_queue_wait.h"
#include "testsupport/probe.h"
#include "testsupport/temp_dir.h"

namespace media {
namespace {

namespace fs = std::filesystem;

// Counts outcomes instead of flagging them, so a second report for one screen would show up as 2.
// The camera is read inside the callback, where the picker promises it.
struct RecordingDelegate : ImagePickerControllerDelegate {
  void imagePickerController(ImagePickerController& picker, const ImagePickerInfo& given) override {
    info = given;
    cameraUsed = picker.cameraDevice();
    ++finished;
    picker.dismissViewController(false);
  }
  void imagePickerControllerDidCancel(ImagePickerController& picker) override {
    ++cancelled;
    picker.dismissViewController(false);
  }
  ImagePickerInfo info;
  CameraDevice cameraUsed = CameraDevice::Rear;
  int finished = 0, cancelled = 0;
};

class ImagePickerTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    // The home folder moves into the test's own directory, so what lies in tmp comes from this
    // test.
    core::Paths::setHome(dir.file("home"));
    core::setLogCapture([this](std::string_view line) { logLines.emplace_back(line); });
  }
  void TearDown() override {
    core::setLogCapture(nullptr);
    if (picker) picker->dismissViewController(false);
    picker.reset();
    UITest::TearDown();
  }
  // Replaces the picker with a fresh one. Provider and delegate are set before presenting, since
  // the screen takes its cameras when it shows. The picker refers to the delegate weakly, so the
  // fixture's pointer keeps it alive.
  void show(std::shared_ptr<CameraCaptureProvider> cameras) {
    makeWindow(host);
    picker = std::make_shared<ImagePickerController>();
    picker->provider = std::move(cameras);
    picker->delegate = delegate;
    // Differs from the default of 600, so "max 1800" in the fake's calls proves that the setting
    // reached the camera.
    picker->videoMaximumDuration = 1800;
    host->presentViewController(picker, false);
    idle();
  }
  static void press(const std::shared_ptr<ui::Button>& button) {
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  }
  bool loggedAbout(std::string_view word) const {
    return std::any_of(logLines.begin(), logLines.end(),
                       [&](const std::string& line) { return line.find(word) != std::string::npos; });
  }

  testsupport::TempDir dir{"image-picker"};
  std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
  std::shared_ptr<ImagePickerController> picker;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<FakeCameraProvider> fake = std::make_shared<FakeCameraProvider>();
  std::vector<std::string> logLines;
};

TEST_F(ImagePickerTest, ARecordingFinishesWithTheMovieInTmpAndTheCameraThatTookIt) {
  // The picker opens the rear camera, but the capture reports the front one; the delegate must see
  // the latter.
  fake->yield.camera = CameraDevice::Front;
  show(fake);
  ASSERT_TRUE(picker->previewView->image()) << "the preview shows the camera";
  EXPECT_EQ(picker->previewView->image()->pixelWidth(), 64);
  press(picker->btnRecord);
  EXPECT_TRUE(picker->isRecording());
  EXPECT_TRUE(picker->btnSwitchCamera->isHidden()) << "no switching while recording";
  press(picker->btnRecord);
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return delegate->finished > 0; }));

  EXPECT_EQ(infoString(delegate->info, kImagePickerMediaType), kTypeIdentifierMovie);
  auto url = core::URL::fromString(infoString(delegate->info, kImagePickerMediaURL));
  ASSERT_TRUE(url && url->isFileURL());
  EXPECT_EQ(fs::path(url->path()).parent_path(), fs::path(core::Paths::tmp()));
  EXPECT_NEAR(testsupport::probeDuration(url->path()), 2.0, 0.02);
  EXPECT_EQ(delegate->cameraUsed, CameraDevice::Front);
  EXPECT_EQ(delegate->cancelled, 0);
  // The whole list is compared: a single open although the capture came from the front camera, the
  // path that the delegate got, and close after stop.
  EXPECT_EQ(fake->calls(),
            (std::vector<std::string>{"open 0", "record " + url->path() + " max 1800", "stop", "close"}));
}

TEST_F(ImagePickerTest, AnImageCaptureCarriesTheOriginalImage) {
  fake->yield.kind = CameraCapture::Kind::Image;
  show(fake);
  press(picker->btnRecord);
  press(picker->btnRecord);
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return delegate->finished > 0; }));
  EXPECT_EQ(infoString(delegate->info, kImagePickerMediaType), kTypeIdentifierImage);
  auto image = infoImage(delegate->info, kImagePickerOriginalImage);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 64);
  EXPECT_TRUE(infoString(delegate->info, kImagePickerMediaURL).empty());
}

TEST_F(ImagePickerTest, SwitchingCamerasReopensThePreview) {
  show(fake);
  EXPECT_FALSE(picker->btnSwitchCamera->isHidden());
  press(picker->btnSwitchCamera);
  EXPECT_EQ(picker->cameraDevice(), CameraDevice::Front);
  // The old session closes before the new one opens, so two cameras are not held at once.
  EXPECT_EQ(fake->calls(), (std::vector<std::string>{"open 0", "close", "open 1"}));

  // With one camera there is nothing to switch to.
  picker->dismissViewController(false);
  auto single = std::make_shared<FakeCameraProvider>();
  single->devices = {CameraDevice::Rear};
  show(single);
  EXPECT_TRUE(picker->btnSwitchCamera->isHidden());
}

TEST_F(ImagePickerTest, WithoutACameraTheScreenFinishesAsCancelledWithALogLine) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<CameraCaptureProvider>()> cameras;
    const char* logged;
  };
  const Case cases[] = {
      {"no device", [] { return std::make_shared<FFmpegCameraProvider>("v4l2", std::vector<std::string>{}); },
       "no camera device"},
      {"a device that does not open",
       [] { return std::make_shared<FFmpegCameraProvider>("v4l2", std::vector<std::string>{"/dev/no-such-video"}); },
       "/dev/no-such-video"},
      {"no provider", [] { return std::shared_ptr<CameraCaptureProvider>(); }, "no camera device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new delegate starts the counts at zero for this case; the screen must already have
    // finished when show() returns.
    delegate = std::make_shared<RecordingDelegate>();
    logLines.clear();
    show(c.cameras());
    EXPECT_EQ(delegate->cancelled, 1);
    EXPECT_EQ(delegate->finished, 0);
    EXPECT_TRUE(loggedAbout(c.logged)) << (logLines.empty() ? "" : logLines.back());
    EXPECT_FALSE(host->presentedViewController());
  }
}

TEST_F(ImagePickerTest, CancelWhileRecordingLeavesNoFileBehind) {
  show(std::make_shared<FFmpegCameraProvider>("lavfi", std::vector<std::string>{"testsrc=size=160x120:rate=30"}));
  ASSERT_TRUE(picker->startVideoCapture());
  // Waits until tmp holds something; otherwise the later check for an empty folder could pass
  // because nothing had been written yet.
  ASSERT_TRUE(
      testsupport::drainMainQueueUntil([&] { return picker->isRecording() && !fs::is_empty(core::Paths::tmp()); }));
  press(picker->btnCancel);
  EXPECT_EQ(delegate->cancelled, 1);
  // Gives a late completion the chance to run, so the checks below would catch a leftover file or
  // a finish reported after the cancel.
  idle();
  EXPECT_TRUE(fs::is_empty(core::Paths::tmp()));
  EXPECT_EQ(delegate->finished, 0);
}

}  // namespace
}  // namespace media
