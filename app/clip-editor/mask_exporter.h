#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/time.h"
#include "platform/core/timer.h"
#include "platform/core/url.h"
#include "platform/media/composition.h"
#include "platform/media/export_session.h"
#include "platform/media/video_composition.h"

namespace reelforge {
class DataController;
}

namespace sonvelle {

// What the mask export tells its owner. Every operation is optional.
class MaskExporterDelegate {
public:
  virtual ~MaskExporterDelegate() = default;
  virtual void exportStarted() {}                        // inside exportVideo, before any frame
  virtual void exportingWithProgress(int64_t) {}         // percent, from the progress poll (main thread)
  virtual void exportSessionStatusCompleted() {}         // on the export's thread
  virtual void exportSessionStatusFailed() {}            // main thread
  virtual void exportSessionStatusCancelled() {}         // main thread
  virtual void errorInSaveVideoToDestination() {}        // never sent: nothing is saved to the library
  virtual void assetNilInSaveVideoToDestination() {}     // never sent
  virtual void successfullySavedVideoToDestination() {}  // never sent
};

// One export of the editing model's last built composition at the 640 x 480 preset into
// Documents/MRVideos/MaskVideos/<UUID>.mov (QuickTime, no audio mix), its progress polled every
// 0.05 s on the main run loop. Main thread, except where the delegate says otherwise.
class MaskExporter : public std::enable_shared_from_this<MaskExporter> {
public:
  static std::shared_ptr<MaskExporter> make() { return std::shared_ptr<MaskExporter>(new MaskExporter()); }

  // Documents + "/MRVideos/MaskVideos/", created when missing.
  static std::string getDDPathToStoreMaskVideo();
  void exportVideo();
  void cancelExportPressedAction();
  void resetProgressInfo();
  void cleanAllData();
  bool isVideoSaving() const { return boolSavingVideo; }

  bool boolSavingVideo = false;
  core::URL urlAlbumSavedVideo = core::URL::fileURL("/");
  std::weak_ptr<MaskExporterDelegate> delegate;
  std::shared_ptr<reelforge::DataController> dataCtrl;
  std::shared_ptr<media::MutableComposition> mixComposition;
  std::shared_ptr<media::MutableVideoComposition> mainCompositionInst;
  std::optional<core::TimeRange> instructionTimeRange;  // limits the export when set; nothing sets it
  std::shared_ptr<core::Timer> timerForSavingProgress;
  std::shared_ptr<media::AssetExportSession> currentExportSession;

private:
  MaskExporter() = default;
  bool copyComposition();
  void updateProgress(const std::shared_ptr<media::AssetExportSession>& session);
  void exportEnded(const std::shared_ptr<media::AssetExportSession>& session);
};

}  // namespace sonvelle
