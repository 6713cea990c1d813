/*
 * Separates the subtypes that name a smart-album rule from those that do not.
 */
#include "platform/photos/asset_collection.h"

namespace photos {

bool isSmartRule(AssetCollectionSubtype subtype) {
  switch (subtype) {
    case AssetCollectionSubtype::SmartAlbumGeneric:
    case AssetCollectionSubtype::SmartAlbumVideos:
    case AssetCollectionSubtype::SmartAlbumFavorites:
    case AssetCollectionSubtype::SmartAlbumRecentlyAdded:
    case AssetCollectionSubtype::SmartAlbumSlomoVideos:
    case AssetCollectionSubtype::SmartAlbumUserLibrary:
    case AssetCollectionSubtype::SmartAlbumPhotos:
    case AssetCollectionSubtype::SmartAlbumTrash:
      return true;
    // AlbumRegular and Any end here, as does any value not listed above, so a new rule needs its
    // own case before creationRequestForSmartAlbum() accepts it.
    default:
      return false;
  }
}

}  // namespace photos
