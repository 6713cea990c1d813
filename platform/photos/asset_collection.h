#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace photos {

enum class AssetCollectionType : int { Album = 1, SmartAlbum = 2 };

// Subtypes a fetch can ask for. `Any` and `AlbumRegular` match every collection of the type
// (the smart-album list is fetched with the regular subtype); a smart subtype matches the smart
// album with that rule.
enum class AssetCollectionSubtype : int {
  AlbumRegular = 2,
  SmartAlbumGeneric = 200,
  SmartAlbumVideos = 202,
  SmartAlbumFavorites = 203,
  SmartAlbumRecentlyAdded = 206,
  SmartAlbumSlomoVideos = 208,
  SmartAlbumUserLibrary = 209,
  SmartAlbumPhotos = 212,  // every image
  SmartAlbumTrash = 290,
  Any = 0x7fffffff,
};

// Which assets a smart album holds; the rule is the smart album's subtype.
bool isSmartRule(AssetCollectionSubtype subtype);

// One album as read from the index (immutable snapshot).
struct AssetCollection {
  int64_t rowId = 0;
  std::string localIdentifier;
  std::string localizedTitle;
  AssetCollectionType assetCollectionType = AssetCollectionType::Album;
  AssetCollectionSubtype assetCollectionSubtype = AssetCollectionSubtype::AlbumRegular;
  int64_t estimatedAssetCount = 0;  // members that are not trashed (user albums); smart albums: 0
};

using AssetCollectionPtr = std::shared_ptr<const AssetCollection>;

}  // namespace photos
