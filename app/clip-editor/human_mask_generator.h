#pragma once

#include <memory>
#include <optional>

#include "app/clip-editor/mask_exporter.h"
#include "app/services/progress_alert.h"
#include "platform/core/url.h"

namespace reelforge {
class DataController;
}

namespace sonvelle {

class HumanMaskGeneratorDelegate {
public:
  virtual ~HumanMaskGeneratorDelegate() = default;
  // Exactly once per generateMask: the finished mask movie, or nothing (failed or cancelled).
  virtual void maskGenerationCompletedWithUrl(const std::optional<core::URL>& url) = 0;
};

// Makes the person-mask movie of the clip being edited: shows the progress alert, switches the
// compositor into person-mask mode for the export and back, and reports the file.
class HumanMaskGenerator : public MaskExporterDelegate,
                           public ProgressAlertDelegate,
                           public std::enable_shared_from_this<HumanMaskGenerator> {
public:
  static std::shared_ptr<HumanMaskGenerator> make();

  void generateMask();
  void cancelAction() override;
  std::shared_ptr<reelforge::DataController> dataCtrl();

  void exportStarted() override;
  void exportingWithProgress(int64_t percent) override;
  void exportSessionStatusCompleted() override;
  void exportSessionStatusFailed() override;
  void exportSessionStatusCancelled() override;
  void errorInSaveVideoToDestination() override;
  void assetNilInSaveVideoToDestination() override;
  void successfullySavedVideoToDestination() override;

  std::shared_ptr<ProgressAlert> alert;
  std::weak_ptr<HumanMaskGeneratorDelegate> delegate;
  std::shared_ptr<MaskExporter> maskExporter;

private:
  HumanMaskGenerator() = default;
  void finishWithoutMask();
  void dismissAlert();

  std::shared_ptr<reelforge::DataController> dataCtrl_;
};

}  // namespace sonvelle
