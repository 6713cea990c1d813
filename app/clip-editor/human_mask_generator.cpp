/*
 * Runs a mask export behind a progress alert and passes its outcome to the owner. generateMask
 * makes this object the delegate of both the exporter and the alert, then starts the export. Mask
 * mode goes on when the export starts and off again before the owner hears the outcome. A cancel
 * from the alert only asks the exporter to stop; the outcome still comes back through the
 * exporter's callbacks.
 */
#include "app/clip-editor/human_mask_generator.h"

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {

std::shared_ptr<HumanMaskGenerator> HumanMaskGenerator::make() {
  auto generator = std::shared_ptr<HumanMaskGenerator>(new HumanMaskGenerator());
  generator->maskExporter = MaskExporter::make();
  generator->alert = std::make_shared<ProgressAlert>();
  return generator;
}

std::shared_ptr<reelforge::DataController> HumanMaskGenerator::dataCtrl() {
  if (!dataCtrl_) dataCtrl_ = reelforge::DataController::allocInit();
  return dataCtrl_;
}

void HumanMaskGenerator::generateMask() {
  auto self = shared_from_this();
  // The exporter holds its delegate weakly, so it does not keep this generator alive during the
  // export.
  maskExporter->delegate = std::static_pointer_cast<MaskExporterDelegate>(self);
  alert->show();
  alert->setDelegate(std::static_pointer_cast<ProgressAlertDelegate>(self));
  alert->setProgressWithValue(0);
  maskExporter->exportVideo();
}

void HumanMaskGenerator::cancelAction() { maskExporter->cancelExportPressedAction(); }

void HumanMaskGenerator::exportStarted() {
  dataCtrl()->shouldEnableHumanMaskGeneration(true);
  core::log("Export started");
}

void HumanMaskGenerator::exportingWithProgress(int64_t percent) {
  core::log("Exporting {}", percent);
  // Capturing the alert instead of this lets the queued update run even if the generator is gone
  // by then.
  auto progressAlert = alert;
  core::Queue::main().async([progressAlert, percent] { progressAlert->setProgressWithValue(float(percent)); });
}

// On the export's thread.
void HumanMaskGenerator::exportSessionStatusCompleted() {
  dataCtrl()->shouldEnableHumanMaskGeneration(false);
  if (auto owner = delegate.lock()) owner->maskGenerationCompletedWithUrl(maskExporter->urlAlbumSavedVideo);
  dismissAlert();
}

void HumanMaskGenerator::exportSessionStatusFailed() { finishWithoutMask(); }
void HumanMaskGenerator::exportSessionStatusCancelled() { finishWithoutMask(); }
void HumanMaskGenerator::errorInSaveVideoToDestination() { dismissAlert(); }
void HumanMaskGenerator::assetNilInSaveVideoToDestination() { dismissAlert(); }
void HumanMaskGenerator::successfullySavedVideoToDestination() { core::log("Successfully saved video"); }

// Shared by failure and cancel, which look the same to the owner: no URL. The mode is switched off
// even if exportStarted never came, as when there was no composition to export.
void HumanMaskGenerator::finishWithoutMask() {
  dataCtrl()->shouldEnableHumanMaskGeneration(false);
  if (auto owner = delegate.lock()) owner->maskGenerationCompletedWithUrl(std::nullopt);
  dismissAlert();
}

void HumanMaskGenerator::dismissAlert() {
  auto progressAlert = alert;
  core::Queue::main().async([progressAlert] { progressAlert->dismiss(); });
}

}  // namespace sonvelle
