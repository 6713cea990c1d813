#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/editor/export_contract.h"
#include "app/export/mrw_video_exporter.h"
#include "app/export/review_prompt.h"
#include "app/export/video_saving_progress_view.h"
#include "platform/core/geometry.h"
#include "platform/core/notification_center.h"
#include "platform/sys/url_opener.h"
#include "platform/ui/alert.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// One save of the project to the photo library for the screen that asks for it: the quality
// sheet for large clips, photo-library access, the exporter, the progress view with its cancel
// button, the app being interrupted, and the result (a "SAVED" message or an alert, then the
// review prompt once per launch). Every exporter callback is forwarded to the screen's
// delegate before this flow shows anything. Main thread.
class VideoExportManager : public SNVLVideoExportManager,
                           public MRWVideoExporterDelegate,
                           public std::enable_shared_from_this<VideoExportManager> {
public:
  struct Services {
    std::function<std::shared_ptr<MRWVideoExporter>()> makeExporter;
    // The active clip's displayed size (either side may be negative).
    std::function<core::Size()> currentVideoSize;
    std::shared_ptr<ReviewPrompt> review;
    std::shared_ptr<sys::URLOpener> opener;  // the settings page
  };
  static Services platformServices();
  static constexpr const char* kSettingsURL = "app-settings:";

  // Registers for the app resigning and becoming active.
  static std::shared_ptr<VideoExportManager> make(Services services = platformServices());
  ~VideoExportManager() override;

  // The save contract.
  void setVeExportDelegate(std::weak_ptr<MRWVideoExporterDelegate> delegate) override;
  void presentShareOptionsFor(ui::ViewController& presenter) override;
  int getSelectedSavingQuality() const override { return videoQualitySelected; }
  std::string getSavedVideoAssetURL() const override;
  std::string getSavedVideoExportSessionURL() const override;

  // The exporter's callbacks.
  void initSavingProgress() override;
  void savingWillStart() override;
  void updateSavingProgressFor(double progress) override;
  void finishSavingWithStatus(int status) override;

  // Steps of the flow.
  void actionSaveProjectForVideoQuality(int quality);
  void askForAuthorizationWithCompletion(std::function<void(bool granted, bool showAlert)> completion);
  void showSettingAlert();
  void startVideoSavingForQuality(int quality);
  void showSavingProgressView();
  void btnCancelExportPressed();
  void cancelVideoExport();
  void cancelVideoExportForcefully();
  void showSaveCancelAlert();
  void dismissSavingProgressForStatus(unsigned status);
  void showMemoryLimitAlert();
  void showSavingErrorAlert();
  void askForReview();

  static constexpr double kFadeInDuration = 0.2;
  static constexpr double kFadeOutDuration = 0.3;
  static constexpr double kReviewDelay = 0.2;

  std::weak_ptr<MRWVideoExporterDelegate> veExportDelegate;
  std::shared_ptr<MRWVideoExporter> videoExporter;
  std::shared_ptr<VideoSavingProgressView> vsProgressView;
  std::weak_ptr<ui::ViewController> vcParent;
  bool boolExportFailed = false;
  bool boolVideoSaving = false;
  std::shared_ptr<ui::AlertController> saveCancelAlert;
  int32_t videoQualitySelected = 1;

private:
  explicit VideoExportManager(Services services) : services_(std::move(services)) {}
  void observeApplication();
  void presentAlert(std::shared_ptr<ui::AlertController> alert);
  std::shared_ptr<ui::View> cancelContainer() const;

  Services services_;
  std::vector<core::NotificationCenter::Token> observers_;
};

}  // namespace sonvelle
