#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/photos/asset_collection.h"
#include "platform/photos/fetch_query.h"
#include "platform/photos/fetch_result.h"
#include "snapwell/media_model.h"

namespace snapwell {

// One album of the picker's catalogue: its collection, the assets passing the picker's filter
// and, once built, one media model per shown asset.
class AlbumModel {
public:
  static std::shared_ptr<AlbumModel> initAlbumModelWithIdentifier(
      std::string identifier, photos::AssetFetchResultPtr assetFetchResult, std::string albumName, long mediaCount,
      photos::AssetCollectionPtr assetCollection, long mediaType,
      std::shared_ptr<const photos::FetchOptions> fetchOption);

  // Fetches the collection's assets again with `option` and rebuilds the media models.
  void refetchItems();
  // Appends a model per asset of the fetch result, leaving out 3GPP files.
  void initMediaModels();
  // Grid item i is model n - 1 - i: item 0 is the newest asset. Null outside.
  std::shared_ptr<MediaModel> getMediaModelAtIndex(long index) const;
  // The fetch result (not the collection): what change details are asked for.
  photos::AssetFetchResultPtr getAssetCollection() const { return assetFetchResult; }
  const std::string& getAlbumName() const { return strAlbumName; }
  long getTotalMediaCount() const { return iMediaCount; }
  long getMediaCountForType(long type) const;
  photos::AssetPtr getAssetForThumb() const;
  bool isAlbumSelected() const { return isSelected; }
  void setIsAlbumSelected(bool selected) { isSelected = selected; }

  std::string localIdentifier;
  photos::AssetFetchResultPtr assetFetchResult;
  std::string strAlbumName;
  long iMediaCount = 0;
  std::vector<std::shared_ptr<MediaModel>> arrMediaModel;
  bool isSelected = false;
  long assetMediaType = 0;
  photos::AssetCollectionPtr assetCollection;
  std::shared_ptr<const photos::FetchOptions> option;
  long iImageMediaCount = 0;
  long iVideoMediaCount = 0;
};

}  // namespace snapwell
