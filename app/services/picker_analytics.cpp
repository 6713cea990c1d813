/*
 * Counts the photos, videos and albums of a photo library and sends the three totals, as strings,
 * in one event. sendPickerEvents() tests for a library and full access, then calls the three
 * counters, which also log what they find. The default library comes from a shared slot that
 * setDefaultLibrary() writes; an instance goes on using the library it was constructed with.
 */
#include "app/services/picker_analytics.h"

#include "app/services/event_catalogue.h"
#include "app/services/event_tracker.h"
#include "app/services/mrw_base_analytics.h"
#include "app/services/resettable_shared.h"
#include "platform/core/log.h"

namespace sonvelle {
namespace {

constexpr int kMediaTypeImage = 1;
constexpr int kMediaTypeVideo = 2;
constexpr int kCollectionAlbum = 1;
constexpr int kCollectionSmartAlbum = 2;
constexpr int kSmartAlbumSubtype = 2;

ResettableShared<PickerPhotoLibrary>& librarySlot() {
  // A function-local static is built on first use, so the order in which other statics start does
  // not matter.
  static ResettableShared<PickerPhotoLibrary> slot;
  return slot;
}

}  // namespace

PickerAnalytics::PickerAnalytics(std::shared_ptr<PickerPhotoLibrary> library) : library_(std::move(library)) {}

std::shared_ptr<PickerPhotoLibrary> PickerAnalytics::defaultLibrary() {
  return librarySlot().get([] { return std::make_shared<PhotosPickerLibrary>(); });
}

void PickerAnalytics::setDefaultLibrary(std::shared_ptr<PickerPhotoLibrary> library) {
  librarySlot().set(std::move(library));
}

int64_t PickerAnalytics::getTotalPhotosCount() {
  // A missing library counts as 0.
  int64_t count = library_ ? library_->assetCount(kMediaTypeImage) : 0;
  core::log("Total photos: {}", count);
  return count;
}

int64_t PickerAnalytics::getTotalVideosCount() {
  int64_t count = library_ ? library_->assetCount(kMediaTypeVideo) : 0;
  core::log("Total videos: {}", count);
  return count;
}

int64_t PickerAnalytics::getTotalAlbumCount() {
  int64_t count = 0;
  if (library_) {
    // Two queries added up: smart albums of one subtype, then ordinary albums of any subtype; 3
    // and 5 give 8.
    count = library_->collectionCount(kCollectionSmartAlbum, kSmartAlbumSubtype) +
            library_->collectionCount(kCollectionAlbum, std::nullopt);
  }
  core::log("Total albums: {}", count);
  return count;
}

void PickerAnalytics::sendPickerEvents() {
  // Tested before counting, since the counters themselves do not look at the authorization.
  if (!library_ || library_->authorizationStatus() != PickerPhotoLibrary::kAuthorized) return;
  EventAttributes attributes;
  attributes[events::kKeyTotalPhotos] = MRWBaseAnalytics::getIntNumberAsString(getTotalPhotosCount());
  attributes[events::kKeyTotalVideos] = MRWBaseAnalytics::getIntNumberAsString(getTotalVideosCount());
  attributes[events::kKeyTotalAlbums] = MRWBaseAnalytics::getIntNumberAsString(getTotalAlbumCount());
  EventTracker::tagEvent(events::kPickerInformation, attributes);
}

}  // namespace sonvelle
