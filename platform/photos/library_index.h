#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/photos/fetch_result.h"

struct sqlite3;

namespace photos {

inline constexpr const char* kPhotosErrorDomain = "photos";

// One asset touched by a write: its state before and after (absent when it did not exist).
struct AssetDelta {
  int64_t row = 0;
  std::optional<AssetState> before;
  std::optional<AssetState> after;
};

struct CollectionEvent {
  enum class Kind { Added, Removed, Renamed };
  int64_t row = 0;
  Kind kind = Kind::Added;
  AssetCollectionType type = AssetCollectionType::Album;
  AssetCollectionSubtype subtype = AssetCollectionSubtype::AlbumRegular;
};

// One committed write, as the change log keeps it (also for writes of other processes).
struct ChangeLogEntry {
  int64_t seq = 0;
  std::vector<AssetDelta> assets;
  std::vector<CollectionEvent> collections;
};

// The SQLite index of a library folder: assets, albums, album members and the change log.
// Every value is a bound parameter. One connection, used under a lock from any thread; every
// write is one transaction that also appends its change-log entry.
class LibraryIndex : public ObjectSource, public std::enable_shared_from_this<LibraryIndex> {
public:
  // Opens or creates the index. A file that is not a readable index is moved aside to
  // "<path>.corrupt-<n>" (never overwritten) and a fresh index is made; `setAside` names it.
  static std::expected<std::shared_ptr<LibraryIndex>, core::Error> open(const std::string& path,
                                                                        std::string* setAside = nullptr);
  ~LibraryIndex() override;

  std::vector<int64_t> fetchAssetRows(const AssetQuery& query, core::Date now);
  std::vector<int64_t> fetchCollectionRows(const CollectionQuery& query);
  AssetPtr assetForRow(int64_t row) override;
  AssetCollectionPtr collectionForRow(int64_t row) override;
  std::vector<AssetPtr> assetsForRows(const std::vector<int64_t>& rows) override;
  std::optional<int64_t> assetRow(const std::string& localIdentifier);
  std::optional<int64_t> collectionRow(const std::string& localIdentifier);
  int64_t assetCount();

  class Transaction;
  // Runs body inside one transaction; a body error rolls everything back. On success the
  // change-log entry is written in the same transaction and returned.
  std::expected<ChangeLogEntry, core::Error> write(
      const std::function<std::expected<void, core::Error>(Transaction&)>& body);

  // Entries after `seq`, oldest first; their assets leave the object cache.
  std::vector<ChangeLogEntry> changesSince(int64_t seq);
  int64_t lastChangeSeq();
  // SQLite's data_version: changes when another connection committed.
  int64_t dataVersion();

private:
  LibraryIndex() = default;
  std::expected<void, core::Error> createSchema();
  std::optional<AssetState> readState(int64_t row);
  AssetPtr readAsset(int64_t row);
  core::Error sqliteError(const std::string& what) const;

  sqlite3* db_ = nullptr;
  std::recursive_mutex mutex_;
  std::map<int64_t, AssetPtr> assetCache_;
  std::map<int64_t, AssetCollectionPtr> collectionCache_;
  friend class Transaction;
};

class LibraryIndex::Transaction {
public:
  std::expected<int64_t, core::Error> insertAsset(const Asset& asset);
  std::expected<void, core::Error> updateAsset(int64_t row, const Asset& asset);  // every field
  std::expected<void, core::Error> deleteAsset(int64_t row);
  std::expected<int64_t, core::Error> insertCollection(const std::string& localIdentifier, AssetCollectionType type,
                                                       AssetCollectionSubtype subtype, const std::string& title);
  std::expected<void, core::Error> renameCollection(int64_t row, const std::string& title);
  std::expected<void, core::Error> deleteCollection(int64_t row);
  // Appends assets to a user album (already present ones stay where they are).
  std::expected<void, core::Error> addMembers(int64_t collectionRow, const std::vector<int64_t>& assetRows);
  std::expected<void, core::Error> removeMembers(int64_t collectionRow, const std::vector<int64_t>& assetRows);
  LibraryIndex& index() { return index_; }

private:
  friend class LibraryIndex;
  explicit Transaction(LibraryIndex& index) : index_(index) {}
  void touch(int64_t row);  // keeps the state before the first write of this transaction
  void noteCollection(int64_t row, CollectionEvent::Kind kind);
  LibraryIndex& index_;
  std::map<int64_t, std::optional<AssetState>> before_;
  std::vector<CollectionEvent> collections_;
};

}  // namespace photos
