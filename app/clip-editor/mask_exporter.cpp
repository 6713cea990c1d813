/*
 * Renders a copy of the last built composition into a new movie file and reports the course of the
 * export to a delegate. exportVideo copies the inputs, sets up the session, starts it and then
 * starts a repeating timer. From there two paths run side by side: the timer calls updateProgress
 * for the percentage, and the session calls exportEnded when it stops. exportEnded reports the
 * outcome and queues the cleanup on the main queue, which readies the fields for another export.
 */
#include "app/clip-editor/mask_exporter.h"

#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/run_loop_mode.h"
#include "platform/core/uuid.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/video_composition_property.h"

namespace sonvelle {

namespace fs = std::filesystem;

namespace {

constexpr double kProgressPollSeconds = 0.05;

}  // namespace

std::string MaskExporter::getDDPathToStoreMaskVideo() {
  const std::string path = core::Paths::documents() + "/MRVideos/MaskVideos/";
  // The error_code overload keeps a filesystem failure from throwing; the path is returned either
  // way.
  std::error_code ignored;
  fs::create_directories(path, ignored);
  return path;
}

// The composition the editing model built last, copied so that later edits do not reach the
// running export.
bool MaskExporter::copyComposition() {
  if (!dataCtrl) dataCtrl = reelforge::DataController::sharedInstance();
  auto built = dataCtrl->getVideoCompositionProperty();
  if (!built || !built->avComposition || !built->avVideoComposition) return false;
  // Copies already present are kept, so cleanAllData has to run between exports for the next one
  // to pick up a newer composition.
  if (!mixComposition) mixComposition = built->avComposition->copy();
  if (!mainCompositionInst) mainCompositionInst = built->avVideoComposition->copy();
  return true;
}

void MaskExporter::exportVideo() {
  auto owner = delegate.lock();
  const std::string path = getDDPathToStoreMaskVideo() + core::uuidString() + ".mov";
  std::error_code ignored;
  fs::remove(path, ignored);
  urlAlbumSavedVideo = core::URL::fileURL(path);
  std::shared_ptr<media::AssetExportSession> session;
  if (copyComposition())
    session = media::AssetExportSession::exportSessionWithAsset(mixComposition, media::AssetExportPreset640x480);
  if (!session) {
    // Nothing built to export: an outcome all the same, so the alert goes.
    core::log("Export Error no composition to export");
    cleanAllData();
    // Posted rather than called, so exportVideo has returned before the delegate hears of the
    // failure. The weak pointer skips a delegate released in the meantime.
    std::weak_ptr<MaskExporterDelegate> weak = delegate;
    core::Queue::main().async([weak] {
      if (auto target = weak.lock()) target->exportSessionStatusFailed();
    });
    return;
  }
  currentExportSession = session;
  session->videoComposition = mainCompositionInst;
  session->outputURL = urlAlbumSavedVideo.absoluteString();
  session->outputFileType = media::FileTypeQuickTimeMovie;
  if (instructionTimeRange) session->timeRange = *instructionTimeRange;
  session->shouldOptimizeForNetworkUse = true;
  // Has to come before exportAsynchronously: the generator turns mask mode on in this call, and
  // frames rendered earlier would miss it.
  if (owner) owner->exportStarted();
  boolSavingVideo = true;
  auto self = shared_from_this();
  // The strong capture keeps the exporter alive until the session has ended, even if its owner
  // lets go of it.
  session->exportAsynchronously([self, session] { self->exportEnded(session); });
  // Stops a timer left from an earlier export before the field is given a new one.
  resetProgressInfo();
  // The exporter owns the timer, so a strong capture in the timer would keep both alive. A timer
  // that outlives its exporter stops itself at the next tick.
  std::weak_ptr<MaskExporter> weak = self;
  timerForSavingProgress =
      core::scheduledTimerInDefaultMode(kProgressPollSeconds, true, [weak, session](core::Timer& timer) {
        auto exporter = weak.lock();
        if (!exporter) {
          timer.invalidate();
          return;
        }
        exporter->updateProgress(session);
      });
}

void MaskExporter::updateProgress(const std::shared_ptr<media::AssetExportSession>& session) {
  switch (session->status()) {
    case media::AssetExportSessionStatus::Exporting: {
      const float fraction = session->progress();
      // The cast cuts off the fraction: 0.426 is reported as 42.
      if (auto owner = delegate.lock()) owner->exportingWithProgress(static_cast<int64_t>(fraction * 100));
      core::log("PROGRESS {:f}", fraction);
      break;
    }
    // Only the polling ends here; the delegate hears of a failure from exportEnded, so it is not
    // told twice.
    case media::AssetExportSessionStatus::Failed:
    case media::AssetExportSessionStatus::Unknown:
      session->cancelExport();
      boolSavingVideo = false;
      resetProgressInfo();
      break;
    // Waiting needs no action and the next tick looks again; after a finished or cancelled export
    // the timer is stopped by the cleanup in exportEnded.
    default:
      break;
  }
}

// On the export's own thread.
void MaskExporter::exportEnded(const std::shared_ptr<media::AssetExportSession>& session) {
  auto self = shared_from_this();
  if (session->status() != media::AssetExportSessionStatus::Completed) {
    // No half-written mask movie stays behind.
    std::error_code ignored;
    fs::remove(urlAlbumSavedVideo.path(), ignored);
  }
  switch (session->status()) {
    case media::AssetExportSessionStatus::Completed:
      // Called directly on this thread, ahead of the cleanup queued below. The delegate reads
      // urlAlbumSavedVideo, which cleanAllData leaves alone.
      if (auto owner = delegate.lock()) owner->exportSessionStatusCompleted();
      break;
    case media::AssetExportSessionStatus::Failed:
      core::Queue::main().async([self, session] {
        core::log("Export Error {}", session->error() ? session->error()->describe() : std::string("(none)"));
        if (auto owner = self->delegate.lock()) owner->exportSessionStatusFailed();
      });
      break;
    case media::AssetExportSessionStatus::Cancelled:
      core::Queue::main().async([self] {
        if (auto owner = self->delegate.lock()) owner->exportSessionStatusCancelled();
      });
      break;
    case media::AssetExportSessionStatus::Waiting:
      core::log("Export Status Waiting");
      break;
    case media::AssetExportSessionStatus::Exporting:
      core::log("Export Status Exporting");
      break;
    default:
      core::log("Export Status Unknown");
      break;
  }
  // Queued after the outcome, and on the main queue because the timer and the fields are used
  // there. The captured self keeps the exporter alive until the cleanup is done.
  core::Queue::main().async([self] {
    self->resetProgressInfo();
    self->cleanAllData();
  });
}

// Does not tell the delegate: the cancelled session ends in exportEnded, which removes the file
// and reports. Without a session it only stops the timer and clears the flag.
void MaskExporter::cancelExportPressedAction() {
  if (currentExportSession) currentExportSession->cancelExport();
  resetProgressInfo();
  boolSavingVideo = false;
}

void MaskExporter::resetProgressInfo() {
  if (timerForSavingProgress) timerForSavingProgress->invalidate();
  timerForSavingProgress.reset();
}

// Drops the inputs of the finished export. The delegate and the output URL stay, so the result can
// still be read afterwards.
void MaskExporter::cleanAllData() {
  dataCtrl.reset();
  mixComposition.reset();
  mainCompositionInst.reset();
  instructionTimeRange.reset();
  currentExportSession.reset();
}

}  // namespace sonvelle
