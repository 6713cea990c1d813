/*
 * Fetches the picked photos and videos one at a time, from the last index down to 0, and tells the
 * host how it went. There is no loop: each reply hops to the main queue, stores its result or
 * moves the record to the unsuccessful list, and then starts the next index. An index below 0 or
 * an empty work list ends the walk with a hand-over, a failure alert or, after a cancel, a
 * clean-up. The record in flight is kept in processingMediaModel, so two walks must not overlap.
 * Among failures, status 2 counts as a network failure and 1 as an unsupported item.
 */
#include "snapwell/picked_fetch.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/media/asset.h"
#include "platform/photos/cloud_source.h"
#include "platform/ui/application.h"
#include "snapwell/slow_mo_scale.h"

namespace snapwell {

namespace {

class LibraryRequester : public MediaRequester {
public:
  explicit LibraryRequester(std::shared_ptr<photos::ImageManager> manager) : manager_(std::move(manager)) {}
  photos::ImageRequestID requestImage(const photos::AssetPtr& asset, core::Size targetSize,
                                      photos::ProgressHandler progress, photos::ImageResultHandler result) override {
    photos::ImageRequestOptions options;
    // Every result moves the walk on by one index, so a request has to yield one final image, not
    // a preview followed by the full picture.
    options.deliveryMode = photos::ImageRequestOptions::DeliveryMode::HighQualityFormat;
    options.networkAccessAllowed = true;
    options.resizeMode = photos::ImageRequestOptions::ResizeMode::Exact;
    options.progressHandler = std::move(progress);
    return manager_->requestImageForAsset(asset, targetSize, photos::ImageContentMode::AspectFit, options,
                                          std::move(result));
  }
  photos::ImageRequestID requestVideo(const photos::AssetPtr& asset, bool currentVersion,
                                      photos::ProgressHandler progress, photos::AVAssetResultHandler result) override {
    photos::VideoRequestOptions options;
    options.networkAccessAllowed = true;
    // The fetch passes false on a video's first request and true on its second, so the original
    // comes first and the current version after it.
    options.version =
        currentVersion ? photos::VideoRequestOptions::Version::Current : photos::VideoRequestOptions::Version::Original;
    options.progressHandler = std::move(progress);
    return manager_->requestAVAssetForVideo(asset, options, std::move(result));
  }
  void cancel(photos::ImageRequestID id) override { manager_->cancelImageRequest(id); }

private:
  std::shared_ptr<photos::ImageManager> manager_;
};

// The null test must stay first, as the rest dereferences the asset. Being playable is not enough:
// the asset must also allow composition and export and have a video track, which rules out a file
// with sound only.
bool usableVideo(const std::shared_ptr<media::Asset>& asset) {
  return asset && asset->isReadable() && asset->isPlayable() && asset->isComposable() && asset->isExportable() &&
         !asset->tracksWithMediaType(media::MediaType::Video).empty();
}

void setSlowMoPropertiesToMedia(Media& record, const media::Asset& asset) {
  // Each mapping overwrites the one before, so with several the last decides; with none the record
  // keeps the values it had.
  for (const auto& track : videoTrackMappings(asset)) {
    auto properties = slowMoPropertiesOfTrack(track);
    core::log("TrackInfo Final Value: {:f} {:f} {:f}", properties.scale, properties.range.start.seconds(),
              properties.range.duration.seconds());
    record.setSlowMoScale(properties.scale);
    record.setSlowMoTimeRange(properties.range);
  }
}

}  // namespace

std::shared_ptr<MediaRequester> MediaRequester::over(std::shared_ptr<photos::ImageManager> manager) {
  return std::make_shared<LibraryRequester>(std::move(manager));
}

long numOfInternetFailure(const std::vector<MediaPtr>& records) {
  return std::ranges::count_if(records, [](auto& m) { return m->fetchCompletionStatus == 2; });
}

long numOfUnsupportedVideo(const std::vector<MediaPtr>& records) {
  return std::ranges::count_if(records, [](auto& m) { return m->fetchCompletionStatus == 1; });
}

PickedFetch::PickedFetch(PickedFetchHost& host, std::shared_ptr<MediaRequester> requester,
                         std::shared_ptr<MRWDownloadProgress> overlay)
    : host_(host), requester_(std::move(requester)), overlay_(std::move(overlay)) {}

bool PickedFetch::isNetConnnected() const { return NetworkMonitor::shared()->isReachable(); }

void PickedFetch::btnDonePressed(const std::vector<MediaPtr>& picked) {
  if (picked.empty()) return;
  // Done stays disabled until endWalk, which keeps a second press from starting an overlapping
  // walk.
  host_.setDoneEnabled(false);
  cancelling_ = false;
  arrUnsuccessfulMedia.clear();
  // The walk works on its own copy, since failed records are erased from it while the caller's
  // list must stay as it is.
  arrPickedModel = picked;
  long count = static_cast<long>(arrPickedModel.size());
  startSyncOperationForIndex(count - 1, count);
}

void PickedFetch::endWalk() {
  // Has to run before cancelling_ is reset below, because it reads the flag to choose between
  // clean-up and hand-over.
  finalizeDone();
  host_.setDoneEnabled(true);
  cancelling_ = false;
  overlay_->showDownloadProgressView(false);
}

void PickedFetch::removeSelection() { std::erase(arrPickedModel, processingMediaModel); }

// Moves a record from the work list to the unsuccessful one. The reference must not point into
// arrPickedModel, because erasing shifts its elements; callers pass the member or a local copy.
void PickedFetch::fail(const MediaPtr& record, long status) {
  record->fetchCompletionStatus = status;
  arrUnsuccessfulMedia.push_back(record);
  std::erase(arrPickedModel, record);
}

// Going downwards keeps the indices valid while failures are erased: if C of A, B, C fails at
// index 2, the list is A, B and index 1 is still B.
void PickedFetch::startSyncOperationForIndex(long index, long total) {
  if (index < 0 || arrPickedModel.empty()) return endWalk();
  // The work list shrinks as items fail; an index past its end has nothing left to fetch.
  if (index >= static_cast<long>(arrPickedModel.size())) return startSyncOperationForIndex(index - 1, total);
  processingMediaModel = arrPickedModel[static_cast<size_t>(index)];
  // After a cancel the remaining records are set aside without a request.
  if (cancelling_) {
    overlay_->showDownloadProgressView(false);
    arrUnsuccessfulMedia.push_back(processingMediaModel);
    removeSelection();
    return startSyncOperationForIndex(index - 1, total);
  }
  overlay_->setProgress(0);
  // Counts upwards while the index falls: with a total of 3, index 2 shows 1 of 3 and index 0
  // shows 3 of 3. The total stays fixed even when records fail.
  overlay_->updateCompletionCount(total - index, total);
  long type = processingMediaModel->getMediaType();
  if (type == 1) return requestPhoto(index, total);
  if (type == 2) return requestVideo(index, total);
  // Neither photo nor video: nothing to fetch.
  fail(processingMediaModel, 1);
  startSyncOperationForIndex(index - 1, total);
}

photos::ProgressHandler PickedFetch::progressHandler(bool photo) {
  // Held weakly, so a request still running does not keep the fetch alive, and a late report finds
  // nothing to update.
  std::weak_ptr<PickedFetch> weak = weak_from_this();
  return [weak, photo](double progress, const std::optional<core::Error>&, bool& stop, const photos::ResultInfo&) {
    auto self = weak.lock();
    if (!self) return;
    // Checked before the hop, because stop has to be set while the library's call is still
    // running. The flag is atomic as this call need not be on the main thread.
    if (self->cancelling_) {
      stop = true;
      return;
    }
    core::Queue::main().async([weak, photo, progress] {
      auto self = weak.lock();
      if (!self) return;
      auto& overlay = *self->overlay_;
      // A photo's report always shows the overlay. A video's does so only below 1.0, so its final
      // report does not bring back a hidden overlay.
      if (photo)
        overlay.showDownloadProgressView(true);
      else if (progress < 1.0)
        overlay.setHidden(false);
      overlay.showCancelBtn();
      overlay.setProgress(progress);
    });
  };
}

void PickedFetch::requestPhoto(long index, long total) {
  std::weak_ptr<PickedFetch> weak = weak_from_this();
  auto id =
      requester_->requestImage(processingMediaModel->getAsset(), imageSize, progressHandler(true),
                               [weak, index, total](std::shared_ptr<ui::Image> image, const photos::ResultInfo& info) {
                                 // The lists and the current record have no lock, so the reply is
                                 // handled on the main queue.
                                 core::Queue::main().async([weak, index, total, image = std::move(image), info] {
                                   if (auto self = weak.lock()) self->photoArrived(index, total, image, info);
                                 });
                               });
  // Kept so that cancelDownload can cancel the request.
  arrCloudReqId.push_back(id);
}

void PickedFetch::photoArrived(long index, long total, std::shared_ptr<ui::Image> image,
                               const photos::ResultInfo& info) {
  // Reported before the result is examined, so a cloud item counts even when its fetch fails.
  if (info.inCloud) host_.cloudMediaUsed();
  auto record = processingMediaModel;
  if (record && image) {
    record->fetchCompletionStatus = 0;
    record->setImage(std::move(image));
  } else if (record) {
    // The condition groups as (cancelled or online) ? 1 : 2, so a missing image is a network
    // failure only when offline and not cancelled.
    fail(record, cancelling_ || isNetConnnected() ? 1 : 2);
  }
  startSyncOperationForIndex(index - 1, total);
}

void PickedFetch::requestVideo(long index, long total) {
  // A record that already has a video asset is on its second request and asks for the current
  // version.
  bool secondRequest = processingMediaModel->getMediaVideoAsset() != nullptr;
  std::weak_ptr<PickedFetch> weak = weak_from_this();
  auto id = requester_->requestVideo(
      processingMediaModel->getAsset(), secondRequest, progressHandler(false),
      [weak, index, total](std::shared_ptr<media::Asset> asset, const void*, const photos::ResultInfo& info) {
        core::Queue::main().async([weak, index, total, asset = std::move(asset), info] {
          if (auto self = weak.lock()) self->videoArrived(index, total, asset, info);
        });
      });
  arrCloudReqId.push_back(id);
}

void PickedFetch::videoArrived(long index, long total, std::shared_ptr<media::Asset> asset,
                               const photos::ResultInfo& info) {
  if (info.inCloud) host_.cloudMediaUsed();
  auto record = processingMediaModel;
  if (!record) return startSyncOperationForIndex(index - 1, total);
  if (cancelling_) {
    // A cancelled fetch needs only a video track here, not the full usability check, since
    // finalizeDone discards the records anyway.
    if (!asset || asset->tracksWithMediaType(media::MediaType::Video).empty()) {
      fail(record, 1);
    } else {
      record->fetchCompletionStatus = 0;
      record->setAvAsset(asset);
    }
    return startSyncOperationForIndex(index - 1, total);
  }
  if (!usableVideo(asset)) {
    // Being offline is not enough for status 2: the error must also come from the cloud library.
    // An unreadable local file fails with 1 even without a network.
    bool cloudError = info.error && info.error->domain == photos::kCloudPhotoLibraryErrorDomain;
    fail(record, !isNetConnnected() && cloudError ? 2 : 1);
    return startSyncOperationForIndex(index - 1, total);
  }
  bool secondRequest = record->getMediaVideoAsset() != nullptr;
  // Slow motion takes two requests. The original is stored first and the same index is started
  // again; that pass finds the asset, asks for the current version and then moves on.
  if (record->isVideoTypeSlowMo() && !secondRequest) {
    record->setAvAsset(asset);
    return startSyncOperationForIndex(index, total);
  }
  record->fetchCompletionStatus = 0;
  if (record->isVideoTypeSlowMo()) {
    record->setSlowMoAsset(asset);
    // Scale and time range are read from the second asset, the current version, whose track
    // mappings describe the slowed part.
    setSlowMoPropertiesToMedia(*record, *asset);
  } else {
    record->setAvAsset(asset);
  }
  startSyncOperationForIndex(index - 1, total);
}

void PickedFetch::finalizeDone() {
  // Tested first, so that a cancelled walk ends without an alert even if some records failed.
  if (cancelling_) {
    arrUnsuccessfulMedia.clear();
    arrPickedModel.clear();
    host_.clearSelection();
    return;
  }
  if (arrUnsuccessfulMedia.empty()) return didFinishPickingMediaInfo();
  // The first argument says whether anything was fetched; the two counts tell the alert what kinds
  // of failure occurred.
  host_.presentFailureAlert(failureAlertFor(!arrPickedModel.empty(), numOfUnsupportedVideo(arrUnsuccessfulMedia),
                                            numOfInternetFailure(arrUnsuccessfulMedia)));
}

void PickedFetch::didFinishPickingMediaInfo() {
  ui::Application::shared().setIdleTimerDisabled(false);
  core::log("IdleTimerDisabled Picker : NO");
  // The host gets a copy, so a call back that clears arrPickedModel cannot empty the vector it is
  // reading. The hand-over must also come before cancelAction, which clears the lists.
  auto records = arrPickedModel;
  host_.handOver(records);
  cancelAction();
}

void PickedFetch::answer(FailureAnswer answer) {
  switch (answer) {
    case FailureAnswer::Continue:
    case FailureAnswer::ContinueAnyway:
      // Both answers hand over the records that were fetched; the failed ones are dropped.
      return didFinishPickingMediaInfo();
    case FailureAnswer::Retry:
      return retryAction();
    case FailureAnswer::Cancel:
    case FailureAnswer::Ok:
      return cancelAction();
  }
}

void PickedFetch::retryAction() {
  // Failed records go to the end, where the walk begins, so they are tried first. With A fetched
  // and C and B failed the list becomes A, C, B and the walk restarts at index 2, later asking for
  // A again.
  arrPickedModel.insert(arrPickedModel.end(), arrUnsuccessfulMedia.begin(), arrUnsuccessfulMedia.end());
  arrUnsuccessfulMedia.clear();
  if (host_.pickedCount() == 0) return;
  long count = static_cast<long>(arrPickedModel.size());
  startSyncOperationForIndex(count - 1, count);
}

void PickedFetch::cancelAction() {
  arrUnsuccessfulMedia.clear();
  arrPickedModel.clear();
  host_.clearSelection();
}

void PickedFetch::cancelDownload() {
  std::weak_ptr<PickedFetch> weak = weak_from_this();
  core::Queue::main().async([weak] {
    auto self = weak.lock();
    if (!self) return;
    // Set before the requests are cancelled, so that any reply the cancelling causes already sees
    // the flag. The next reply then finds the list empty and ends the walk through endWalk.
    self->cancelling_ = true;
    for (auto id : self->arrCloudReqId) self->requester_->cancel(id);
    self->cancelAction();
  });
}

}  // namespace snapwell
