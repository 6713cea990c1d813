#pragma once

#include <memory>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/photos/image_manager.h"
#include "snapwell/download_progress.h"
#include "snapwell/failure_alert.h"
#include "snapwell/media.h"
#include "snapwell/network_monitor.h"

namespace snapwell {

// The photo library's image and video requests as the fetch uses them (a fake in tests).
class MediaRequester {
public:
  virtual ~MediaRequester() = default;
  virtual photos::ImageRequestID requestImage(const photos::AssetPtr& asset, core::Size targetSize,
                                              photos::ProgressHandler progress, photos::ImageResultHandler result) = 0;
  virtual photos::ImageRequestID requestVideo(const photos::AssetPtr& asset, bool currentVersion,
                                              photos::ProgressHandler progress,
                                              photos::AVAssetResultHandler result) = 0;
  virtual void cancel(photos::ImageRequestID id) = 0;

  // High quality, network allowed (photos: exact resize, aspect fit).
  static std::shared_ptr<MediaRequester> over(std::shared_ptr<photos::ImageManager> manager);
};

// What the fetch needs from the picker screen. Called on the main thread.
class PickedFetchHost {
public:
  virtual ~PickedFetchHost() = default;
  virtual void setDoneEnabled(bool enabled) = 0;
  virtual void presentFailureAlert(const FailureAlert& alert) = 0;
  virtual void handOver(const std::vector<MediaPtr>& records) = 0;
  // Empties the picked set and the library's marks, shows Done for 0 and reloads the page.
  virtual void clearSelection() = 0;
  virtual size_t pickedCount() const = 0;
  virtual void cloudMediaUsed() {}
};

// Turns the picked set into fetched records, one request at a time from the last index down,
// and ends with a hand-over, one failure alert or (after a cancel) a silent clean-up.
class PickedFetch : public MRWDownloadProgressDelegate, public std::enable_shared_from_this<PickedFetch> {
public:
  PickedFetch(PickedFetchHost& host, std::shared_ptr<MediaRequester> requester,
              std::shared_ptr<MRWDownloadProgress> overlay);

  void btnDonePressed(const std::vector<MediaPtr>& picked);
  void startSyncOperationForIndex(long index, long total);
  void answer(FailureAnswer answer);  // a button of the failure alert
  void cancelDownload() override;

  void finalizeDone();
  void didFinishPickingMediaInfo();
  void retryAction();
  void cancelAction();
  void removeSelection();
  bool isNetConnnected() const;

  core::Size imageSize;
  std::vector<MediaPtr> arrPickedModel;
  std::vector<MediaPtr> arrUnsuccessfulMedia;
  std::vector<photos::ImageRequestID> arrCloudReqId;
  MediaPtr processingMediaModel;
  bool cancelling() const { return cancelling_.load(); }

private:
  void endWalk();
  void fail(const MediaPtr& record, long status);
  void requestPhoto(long index, long total);
  void requestVideo(long index, long total);
  void photoArrived(long index, long total, std::shared_ptr<ui::Image> image, const photos::ResultInfo& info);
  void videoArrived(long index, long total, std::shared_ptr<media::Asset> asset, const photos::ResultInfo& info);
  photos::ProgressHandler progressHandler(bool photo);

  PickedFetchHost& host_;
  std::shared_ptr<MediaRequester> requester_;
  std::shared_ptr<MRWDownloadProgress> overlay_;
  std::atomic<bool> cancelling_{false};
};

long numOfInternetFailure(const std::vector<MediaPtr>& records);
long numOfUnsupportedVideo(const std::vector<MediaPtr>& records);

}  // namespace snapwell
