/*
 * Records library edits to be carried out later in a transaction. New assets are collected in
 * creations_ as descriptions, and the other edits become closures in operations_ that take the
 * transaction and return an error or nothing. The closures hold string identifiers and look up row
 * numbers only when they run, so an unknown asset or album is reported then and not at the call.
 * Identifiers of new objects are chosen at the call, so the caller can refer to them before they
 * are written.
 */
#include "platform/photos/change_request.h"

#include "platform/core/uuid.h"
#include "platform/media/asset.h"

namespace photos {

namespace {

// Assets and albums share code 5; only the text tells them apart, as in "no album" followed by the
// identifier.
core::Error missing(const std::string& what, const std::string& identifier) {
  return core::Error{kPhotosErrorDomain, 5, "no " + what + " " + identifier};
}

std::expected<int64_t, core::Error> assetRowOf(LibraryIndex::Transaction& tx, const std::string& identifier) {
  if (auto row = tx.index().assetRow(identifier)) return *row;
  return std::unexpected(missing("asset", identifier));
}

std::expected<int64_t, core::Error> collectionRowOf(LibraryIndex::Transaction& tx, const std::string& identifier) {
  if (auto row = tx.index().collectionRow(identifier)) return *row;
  return std::unexpected(missing("album", identifier));
}

// Gives up at the first unknown identifier, so the caller gets rows for all of them or an error.
// Order and duplicates are kept.
std::expected<std::vector<int64_t>, core::Error> assetRowsOf(LibraryIndex::Transaction& tx,
                                                             const std::vector<std::string>& identifiers) {
  std::vector<int64_t> rows;
  for (const auto& id : identifiers) {
    auto row = assetRowOf(tx, id);
    if (!row) return std::unexpected(row.error());
    rows.push_back(*row);
  }
  return rows;
}

}  // namespace

// The returned reference is the queued request itself, so fields the caller sets on it become part
// of the request. The path is taken from the URL here, but the file is not opened.
AssetCreationRequest& ChangeRequest::creationRequestForAssetFromVideo(const std::string& fileURL) {
  AssetCreationRequest& r = creations_.emplace_back();
  r.source = AssetCreationRequest::Source::File;
  r.path = media::pathFromURLString(fileURL);
  r.placeholder.localIdentifier = core::uuidString();
  return r;
}

// Video and image files are queued alike; the request does not record which of the two calls made
// it.
AssetCreationRequest& ChangeRequest::creationRequestForAssetFromImageAtFileURL(const std::string& fileURL) {
  return creationRequestForAssetFromVideo(fileURL);
}

// The request shares ownership of the image, which therefore stays alive while the request exists.
AssetCreationRequest& ChangeRequest::creationRequestForAssetFromImage(std::shared_ptr<ui::Image> image) {
  AssetCreationRequest& r = creations_.emplace_back();
  r.source = AssetCreationRequest::Source::Image;
  r.image = std::move(image);
  r.placeholder.localIdentifier = core::uuidString();
  return r;
}

// Carries both the path of the sample and the storage record of the original.
AssetCreationRequest& ChangeRequest::creationRequestForCloudAsset(const std::string& sample, CloudStorage storage) {
  AssetCreationRequest& r = creations_.emplace_back();
  r.source = AssetCreationRequest::Source::Cloud;
  r.path = media::pathFromURLString(sample);
  r.cloud = std::move(storage);
  r.placeholder.localIdentifier = core::uuidString();
  return r;
}

// Keeps only the identifier of the asset to copy, without checking here that it exists. The copy
// gets an identifier of its own.
AssetCreationRequest& ChangeRequest::creationRequestForDuplicateOfAsset(const std::string& asset) {
  AssetCreationRequest& r = creations_.emplace_back();
  r.source = AssetCreationRequest::Source::Duplicate;
  r.duplicateOf = asset;
  r.placeholder.localIdentifier = core::uuidString();
  return r;
}

ObjectPlaceholder ChangeRequest::creationRequestForAssetCollectionWithTitle(const std::string& title) {
  ObjectPlaceholder placeholder{core::uuidString()};
  // The closure holds a copy of the placeholder, so the album is inserted under the same
  // identifier the caller receives.
  operations_.push_back([placeholder, title](LibraryIndex::Transaction& tx) -> std::expected<void, core::Error> {
    auto row = tx.insertCollection(placeholder.localIdentifier, AssetCollectionType::Album,
                                   AssetCollectionSubtype::AlbumRegular, title);
    if (!row) return std::unexpected(row.error());
    return {};
  });
  return placeholder;
}

ObjectPlaceholder ChangeRequest::creationRequestForSmartAlbum(AssetCollectionSubtype rule, const std::string& title) {
  ObjectPlaceholder placeholder{core::uuidString()};
  operations_.push_back([placeholder, rule, title](LibraryIndex::Transaction& tx) -> std::expected<void, core::Error> {
    // The call itself can only return a placeholder, so a wrong rule is reported when the
    // operation runs: AlbumRegular gives error 6 and nothing is inserted.
    if (!isSmartRule(rule)) return std::unexpected(core::Error{kPhotosErrorDomain, 6, "not a smart-album rule"});
    auto row = tx.insertCollection(placeholder.localIdentifier, AssetCollectionType::SmartAlbum, rule, title);
    if (!row) return std::unexpected(row.error());
    return {};
  });
  return placeholder;
}

// The album is looked up before the assets, so when both are unknown the error names the album.
// addMembers() is reached only once every asset has a row; one unknown identifier means that none
// are added.
void ChangeRequest::addAssets(const std::string& album, const std::vector<std::string>& assets) {
  operations_.push_back([album, assets](LibraryIndex::Transaction& tx) -> std::expected<void, core::Error> {
    auto collection = collectionRowOf(tx, album);
    if (!collection) return std::unexpected(collection.error());
    auto rows = assetRowsOf(tx, assets);
    if (!rows) return std::unexpected(rows.error());
    return tx.addMembers(*collection, *rows);
  });
}

// An unknown asset fails the whole removal and is not skipped. Whether a known asset is in the
// album is not checked here.
void ChangeRequest::removeAssets(const std::string& album, const std::vector<std::string>& assets) {
  operations_.push_back([album, assets](LibraryIndex::Transaction& tx) -> std::expected<void, core::Error> {
    auto collection = collectionRowOf(tx, album);
    if (!collection) return std::unexpected(collection.error());
    auto rows = assetRowsOf(tx, assets);
    if (!rows) return std::unexpected(rows.error());
    return tx.removeMembers(*collection, *rows);
  });
}

// The type of the collection is not checked here, so a smart album's title takes the same path as
// a user album's.
void ChangeRequest::setTitle(const std::string& collection, const std::string& title) {
  operations_.push_back([collection, title](LibraryIndex::Transaction& tx) -> std::expected<void, core::Error> {
    auto row = collectionRowOf(tx, collection);
    if (!row) return std::unexpected(row.error());
    return tx.renameCollection(*row, title);
  });
}

void ChangeRequest::deleteAssetCollections(const std::vector<std::string>& collections) {
  operations_.push_back([collections](LibraryIndex::Transaction& tx) -> std::expected<void, core::Error> {
    for (const auto& id : collections) {
      auto row = collectionRowOf(tx, id);
      if (!row) return std::unexpected(row.error());
      // Stops at the first failure. Deletions made earlier in the loop are already in the
      // transaction, so undoing them is a matter for whoever runs it.
      if (auto done = tx.deleteCollection(*row); !done) return done;
    }
    return {};
  });
}

// The shared path for changes to a single asset: read, edit, write back. The edit sees the asset
// as the index has it when the operation runs, not as it was at the call. It must not be empty,
// and whatever it captures must stay valid until then.
void ChangeRequest::updateAsset(const std::string& asset, std::function<void(Asset&)> edit) {
  operations_.push_back([asset, edit](LibraryIndex::Transaction& tx) -> std::expected<void, core::Error> {
    auto row = assetRowOf(tx, asset);
    if (!row) return std::unexpected(row.error());
    auto current = tx.index().assetForRow(*row);
    if (!current) return std::unexpected(missing("asset", asset));
    // Snapshots are const and may be shared with fetch results, so the edit works on a copy.
    Asset changed = *current;
    edit(changed);
    return tx.updateAsset(*row, changed);
  });
}

void ChangeRequest::setFavorite(const std::string& asset, bool favorite) {
  updateAsset(asset, [favorite](Asset& a) { a.favorite = favorite; });
}

// Deleting only sets a flag, which restoreAssets() clears again; no row or file is removed here.
// Each asset becomes an operation of its own, and an empty list adds none.
void ChangeRequest::deleteAssets(const std::vector<std::string>& assets) {
  for (const auto& id : assets) updateAsset(id, [](Asset& a) { a.trashed = true; });
}

// Restoring an asset that is not trashed just writes the same flag value again.
void ChangeRequest::restoreAssets(const std::vector<std::string>& assets) {
  for (const auto& id : assets) updateAsset(id, [](Asset& a) { a.trashed = false; });
}

// Replaces the whole list of segments and does not add to it; an empty list makes isEdited()
// false. The closure copies the segments and does not move them, so it can run more than once.
void ChangeRequest::setEdit(const std::string& asset, std::vector<EditSegment> segments) {
  updateAsset(asset, [segments = std::move(segments)](Asset& a) { a.edit = segments; });
}

}  // namespace photos
