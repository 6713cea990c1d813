#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/photos/change.h"
#include "platform/photos/fetch_query.h"
#include "platform/photos/fetch_result.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/collection_view.h"
#include "snapwell/album_model.h"
#include "snapwell/photo_manager_delegate.h"

namespace snapwell {

inline constexpr const char* kPhotoLibraryDidChangeNotificaion = "kPhotoLibraryDidChangeNotificaion";

// The picker's gateway to the photo library: access, the ordered album catalogue, the selection
// shared by all album pages, and library changes. Used on the main thread.
class PhotoManager : public photos::ChangeObserver, public std::enable_shared_from_this<PhotoManager> {
public:
  static std::shared_ptr<PhotoManager> photoManagerWithType(long type, std::weak_ptr<PhotoManagerDelegate> delegate);
  ~PhotoManager() override;

  void setPhotoMediaType(long type);
  bool isUserAuthorized();
  std::shared_ptr<const photos::FetchOptions> fetchOption();
  void fetchAlbumsWithMediaType(long type);
  void sortAlbumList(std::vector<std::shared_ptr<AlbumModel>>& list);
  std::shared_ptr<AlbumModel> getAlbumModelAtIndex(long index) const;
  long getAlbumCount() const { return static_cast<long>(albumList.size()); }
  long getMediaType() const { return mediaType; }
  void photoLibraryDidChange(const photos::ChangePtr& change) override;
  void refetchAlbumChangeRequest(const photos::ChangePtr& change);
  void checkCollectionsChanges(const photos::ChangePtr& change);
  long findAlbumNo(const std::string& localIdentifier) const;
  long findAlbumIndexByName(const std::string& title) const;
  std::optional<ui::IndexPath> findIndexPath(const std::shared_ptr<AlbumModel>& album) const;
  std::shared_ptr<AlbumModel> newAlbumModelForOldModel(const std::shared_ptr<AlbumModel>& album) const;
  bool mediaExist(const std::string& localIdentifier);
  void removeAlbum(const std::shared_ptr<AlbumModel>& album);
  void reset() { dictSelection.clear(); }
  void unregisterPhotoManager() {}  // the observer goes when the manager is released

  std::map<std::string, bool> dictSelection;
  photos::AssetFetchResultPtr currentFetchResult;
  std::vector<std::shared_ptr<AlbumModel>> albumList;
  long mediaType = 0;
  std::weak_ptr<PhotoManagerDelegate> customDelegate;
  long assetMediaType = 0;
  std::vector<photos::CollectionFetchResultPtr> sectionFetchResults;

private:
  PhotoManager() = default;
  void handleLibraryChange(const photos::ChangePtr& change);
  // Builds the album of a collection when it has assets passing the filter.
  std::shared_ptr<AlbumModel> albumForCollection(const photos::AssetCollectionPtr& collection);
  // The smart-album placement: "Videos" first, "Camera Roll" / "All Photos" next, others after.
  void placeAlbum(const std::shared_ptr<AlbumModel>& album);
  void sendEmptyWarning();

  std::shared_ptr<const photos::FetchOptions> fetchOption_;
  bool videosPlaced_ = false;
  std::weak_ptr<photos::PhotoLibrary> observedLibrary_;
};

}  // namespace snapwell
