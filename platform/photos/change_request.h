#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/photos/asset.h"
#include "platform/photos/library_index.h"
#include "platform/ui/image.h"

namespace photos {

// The identifier an object will have once the change is committed.
struct ObjectPlaceholder {
  std::string localIdentifier;
};

// One asset to add. The original is copied into the library (or moved, when moveFile is set
// and the file is on the same file system), probed and thumbnailed before the transaction.
struct AssetCreationRequest {
  enum class Source { File, Image, Cloud, Duplicate };
  Source source = Source::File;
  std::string path;                   // File: the original; Cloud: a local copy to probe
  std::shared_ptr<ui::Image> image;   // Image
  std::optional<CloudStorage> cloud;  // Cloud: where the original stays
  std::string duplicateOf;            // Duplicate: the asset whose files and fields are reused
  bool moveFile = false;
  std::optional<core::Date> creationDate;  // default: now
  bool favorite = false;
  ObjectPlaceholder placeholder;

  ObjectPlaceholder placeholderForCreatedAsset() const { return placeholder; }
};

// The writes of one performChanges call; they commit together or not at all. Identifiers may
// name objects created earlier in the same request (their placeholders).
class ChangeRequest {
public:
  AssetCreationRequest& creationRequestForAssetFromVideo(const std::string& fileURL);
  AssetCreationRequest& creationRequestForAssetFromImageAtFileURL(const std::string& fileURL);
  AssetCreationRequest& creationRequestForAssetFromImage(std::shared_ptr<ui::Image> image);
  // An asset whose original stays in the cloud; `sample` is a local copy of it, read only for
  // the asset's fields and its kept thumbnail.
  AssetCreationRequest& creationRequestForCloudAsset(const std::string& sample, CloudStorage storage);

  // Another asset with the same content as an existing one (files linked, not re-probed):
  // large libraries for tools and benchmarks.
  AssetCreationRequest& creationRequestForDuplicateOfAsset(const std::string& asset);

  ObjectPlaceholder creationRequestForAssetCollectionWithTitle(const std::string& title);
  // A smart album of the given rule (tools: libraries with more smart albums).
  ObjectPlaceholder creationRequestForSmartAlbum(AssetCollectionSubtype rule, const std::string& title);
  void addAssets(const std::string& album, const std::vector<std::string>& assets);
  void removeAssets(const std::string& album, const std::vector<std::string>& assets);
  void setTitle(const std::string& collection, const std::string& title);  // user or smart album
  void deleteAssetCollections(const std::vector<std::string>& collections);

  void setFavorite(const std::string& asset, bool favorite);
  void deleteAssets(const std::vector<std::string>& assets);  // to the trash
  void restoreAssets(const std::vector<std::string>& assets);
  void setEdit(const std::string& asset, std::vector<EditSegment> segments);  // empty: revert

  using Operation = std::function<std::expected<void, core::Error>(LibraryIndex::Transaction&)>;
  std::deque<AssetCreationRequest>& creations() { return creations_; }
  const std::vector<Operation>& operations() const { return operations_; }

private:
  void updateAsset(const std::string& asset, std::function<void(Asset&)> edit);
  std::deque<AssetCreationRequest> creations_;
  std::vector<Operation> operations_;
};

}  // namespace photos
