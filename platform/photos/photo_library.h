#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/queue.h"
#include "platform/core/timer.h"
#include "platform/photos/asset.h"
#include "platform/photos/asset_collection.h"
#include "platform/photos/change.h"
#include "platform/photos/change_request.h"
#include "platform/photos/cloud_source.h"
#include "platform/photos/fetch_result.h"
#include "platform/photos/library_index.h"

namespace photos {

// The default titles of the smart albums a new library starts with, in list order.
struct SmartAlbumDefault {
  AssetCollectionSubtype rule;
  const char* title;
};
const std::vector<SmartAlbumDefault>& defaultSmartAlbums();

// A photo library: a folder holding index.sqlite, the originals (named by the library: an
// upper-case UUID and the container's extension) under originals/, and one kept thumbnail per
// asset under thumbnails/ (at least 260 pixels on the shorter side, upright PNG).
class PhotoLibrary : public std::enable_shared_from_this<PhotoLibrary> {
public:
  // The folder: --photos <dir> (configure), else SONVELLE_PHOTOS, else <home>/PhotoLibrary.
  static void configure(int argc, char** argv);
  static std::string defaultFolder();
  static std::shared_ptr<PhotoLibrary> shared();  // null when the folder cannot be used
  // Tests: forget the shared library; the next shared() opens `folder` (or the default).
  static void resetForTesting(std::string folder = "");
  // Tests: make this library the shared one.
  static void setSharedForTesting(std::shared_ptr<PhotoLibrary> library);

  static std::expected<std::shared_ptr<PhotoLibrary>, core::Error> open(const std::string& folder);
  ~PhotoLibrary();

  const std::string& folder() const { return folder_; }
  std::string pathForFile(const std::string& libraryRelativeName) const;  // "" for ""
  // Where an unreadable index was moved when the library opened, if it was.
  const std::optional<std::string>& setAsideIndex() const { return setAsideIndex_; }
  const std::shared_ptr<LibraryIndex>& index() const { return index_; }

  // Fetching. Results keep the natural order: smart albums oldest first, user albums in member
  // order, other asset fetches by creation date. Trashed assets appear only in the trash album.
  CollectionFetchResultPtr fetchAssetCollections(AssetCollectionType type, AssetCollectionSubtype subtype,
                                                 const FetchOptions* options = nullptr);
  CollectionFetchResultPtr fetchAssetCollectionsWithLocalIdentifiers(const std::vector<std::string>& identifiers);
  AssetFetchResultPtr fetchAssetsInAssetCollection(const AssetCollectionPtr& collection, const FetchOptions* options);
  AssetFetchResultPtr fetchAssets(const FetchOptions* options);
  AssetFetchResultPtr fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& identifiers,
                                                      const FetchOptions* options);
  AssetPtr assetWithLocalIdentifier(const std::string& identifier);  // also trashed ones

  // Observation. Observers are held weakly and told on one background serial queue, in commit
  // order, of this process's writes and (after pollForChanges) other processes'.
  void registerChangeObserver(const std::shared_ptr<ChangeObserver>& observer);
  void unregisterChangeObserver(const ChangeObserver* observer);
  // Picks up writes of other processes (SQLite's data_version moved). Called by the polling
  // timer on the clock, or directly.
  void pollForChanges();
  void startPolling(double intervalSeconds = 1.0);
  void stopPolling();

  // Writes. `changes` fills the request at once (placeholders are known when it returns); the
  // files are copied in, probed and thumbnailed, then everything commits in one transaction.
  // The completion runs on a worker thread.
  void performChanges(const std::function<void(ChangeRequest&)>& changes,
                      std::function<void(bool success, std::optional<core::Error> error)> completion);
  std::expected<void, core::Error> performChangesAndWait(const std::function<void(ChangeRequest&)>& changes);

  // Cloud originals.
  void setCloudSource(std::shared_ptr<CloudSource> source);
  // Downloads a cloud original into the library: a temporary file, progress 0..1 (answer false
  // to stop), size and sha256 check, rename, index update (observers get a change). A local
  // asset answers at once. Any failure leaves the asset cloud-only and is a cloud-domain error.
  std::expected<AssetPtr, core::Error> downloadOriginal(const AssetPtr& asset,
                                                        const std::function<bool(double progress)>& progress);

  // Waits until every change dispatched so far reached the observers (tests).
  void waitForObservers();

private:
  PhotoLibrary() = default;
  std::expected<void, core::Error> ensureSmartAlbums();
  void deliverPendingChanges();
  struct Prepared;
  std::expected<Prepared, core::Error> prepareCreation(AssetCreationRequest& request);
  std::expected<Prepared, core::Error> prepareDuplicate(AssetCreationRequest& request);
  std::expected<std::string, core::Error> linkFile(const std::string& name, const std::string& newName);

  std::string folder_;
  std::shared_ptr<LibraryIndex> index_;
  std::optional<std::string> setAsideIndex_;
  std::mutex observersMutex_;
  std::vector<std::weak_ptr<ChangeObserver>> observers_;
  std::shared_ptr<core::Queue> observerQueue_;
  std::mutex deliverMutex_;
  int64_t deliveredSeq_ = 0;
  int64_t lastDataVersion_ = 0;
  std::shared_ptr<core::Timer> pollTimer_;
  std::mutex cloudMutex_;
  std::shared_ptr<CloudSource> cloudSource_;
};

}  // namespace photos
