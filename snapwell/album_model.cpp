/*
 * Turns the fetch result of one photo album into a list of media models with image and video
 * counts. A new album carries only what the caller passes in, including its count;
 * initMediaModels() or refetchItems() then fills the list and replaces that count. Lookups by
 * index run from the end of the list.
 */
#include "snapwell/album_model.h"

#include <algorithm>
#include <cctype>

#include "platform/core/log.h"
#include "platform/photos/photo_library.h"

namespace snapwell {

namespace {

std::string lowerCased(std::string text) {
  // tolower() needs a value in the unsigned char range, so a negative char must be converted
  // first.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::shared_ptr<AlbumModel> AlbumModel::initAlbumModelWithIdentifier(
    std::string identifier, photos::AssetFetchResultPtr assetFetchResult, std::string albumName, long mediaCount,
    photos::AssetCollectionPtr assetCollection, long mediaType,
    std::shared_ptr<const photos::FetchOptions> fetchOption) {
  auto album = std::make_shared<AlbumModel>();
  album->localIdentifier = std::move(identifier);
  album->assetFetchResult = std::move(assetFetchResult);
  album->strAlbumName = std::move(albumName);
  album->iMediaCount = mediaCount;
  album->assetCollection = std::move(assetCollection);
  album->assetMediaType = mediaType;
  album->option = std::move(fetchOption);
  album->isSelected = false;
  return album;
}

void AlbumModel::refetchItems() {
  if (auto library = photos::PhotoLibrary::shared())
    assetFetchResult = library->fetchAssetsInAssetCollection(assetCollection, option.get());
  // initMediaModels() appends, so old models would stay in the list beside the new ones. With no
  // library available, the rebuild uses the earlier fetch result.
  arrMediaModel.clear();
  initMediaModels();
}

void AlbumModel::initMediaModels() {
  static const std::vector<std::string> excludedTypes = {"public.3gpp"};
  iImageMediaCount = 0;
  iVideoMediaCount = 0;
  if (assetFetchResult) {
    for (const auto& asset : assetFetchResult->objects()) {
      auto model = MediaModel::initMediaModelWithPHAsset(asset);
      std::string type = lowerCased(asset->valueForKey("uniformTypeIdentifier"));
      // An excluded item enters neither the list nor the counts. An item that is neither image nor
      // video is kept, but counts only towards iMediaCount.
      if (std::find(excludedTypes.begin(), excludedTypes.end(), type) != excludedTypes.end()) continue;
      arrMediaModel.push_back(model);
      if (asset->mediaType == photos::AssetMediaType::Image)
        ++iImageMediaCount;
      else if (asset->mediaType == photos::AssetMediaType::Video)
        ++iVideoMediaCount;
    }
  }
  iMediaCount = static_cast<long>(arrMediaModel.size());
  core::log("Media Models {}", iMediaCount);
}

std::shared_ptr<MediaModel> AlbumModel::getMediaModelAtIndex(long index) const {
  long count = static_cast<long>(arrMediaModel.size());
  // Index 0 is the last model. With 5 models, index 0 reads position 4 and index 4 position 0,
  // while index 5 gives -1 and index -1 gives 5, both answered with null.
  long position = count - 1 - index;
  core::log("Index No : {}", index);
  core::log("Index No : {}", position);
  core::log("Arr count : {}", count);
  if (position < 0 || position >= count) return nullptr;
  return arrMediaModel[static_cast<size_t>(position)];
}

long AlbumModel::getMediaCountForType(long type) const {
  if (type == 1) return iImageMediaCount;
  if (type == 2) return iVideoMediaCount;
  return 0;
}

photos::AssetPtr AlbumModel::getAssetForThumb() const {
  // Taken from the fetch result, so the type exclusion of initMediaModels() does not apply.
  return assetFetchResult ? assetFetchResult->firstObject() : nullptr;
}

}  // namespace snapwell
