#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/date.h"
#include "platform/photos/fetch_result.h"
#include "platform/photos/library_index.h"

namespace photos {

// How a fetch result differs after a change. Indexes refer to the before result (removed,
// changed) and to the after result (inserted).
template <class ResultPtr>
struct FetchResultChangeDetails {
  ResultPtr fetchResultBeforeChanges;
  ResultPtr fetchResultAfterChanges;
  std::vector<size_t> removedIndexes;
  std::vector<size_t> insertedIndexes;
  std::vector<size_t> changedIndexes;
  bool hasIncrementalChanges = true;
};

using AssetChangeDetails = FetchResultChangeDetails<AssetFetchResultPtr>;
using CollectionChangeDetails = FetchResultChangeDetails<CollectionFetchResultPtr>;

// One or more committed writes, handed to change observers. Details are answered per query,
// not per snapshot: an asset fetch result gets details when a write touched an asset that its
// query yields before or after the write, so a holder that already refetched still sees them.
// A collection list gets details only when a collection of its kind was added, removed or
// renamed. The after result is fetched when asked.
class Change {
public:
  Change(std::vector<ChangeLogEntry> entries, std::shared_ptr<LibraryIndex> index, core::Date now);

  std::optional<AssetChangeDetails> changeDetailsForFetchResult(const AssetFetchResultPtr& result) const;
  std::optional<CollectionChangeDetails> changeDetailsForFetchResult(const CollectionFetchResultPtr& result) const;

  const std::vector<ChangeLogEntry>& entries() const { return entries_; }
  // Whether the write touched this asset (by local identifier).
  bool touchedAsset(const std::string& localIdentifier) const;

private:
  std::vector<ChangeLogEntry> entries_;
  std::shared_ptr<LibraryIndex> index_;
  core::Date now_;
};

using ChangePtr = std::shared_ptr<const Change>;

// Told of every committed write, on a background serial queue. Held weakly by the library.
class ChangeObserver {
public:
  virtual ~ChangeObserver() = default;
  virtual void photoLibraryDidChange(const ChangePtr& change) = 0;
};

}  // namespace photos
