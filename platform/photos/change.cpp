/*
 * Works out how a held fetch result differs after a batch of committed writes. Both overloads scan
 * the log entries for something that concerns the result's query and return nullopt when there is
 * nothing. Otherwise they run the query again and let diffRows() compare the old and new row
 * lists, using the rows touched in the scan to tell changed from unchanged.
 */
#include "platform/photos/change.h"

#include <algorithm>
#include <set>

namespace photos {

namespace {

// Compares by membership, not position. Rows 1, 2, 3 before and 3, 1, 4 after, with row 3 touched,
// give removed index 1, changed index 2 and inserted index 2. That rows 1 and 3 swapped order is
// not reported. Both results must be set before the call.
template <class ResultPtr>
void diffRows(FetchResultChangeDetails<ResultPtr>& details, const std::set<int64_t>& touched) {
  const auto& before = details.fetchResultBeforeChanges->rows();
  const auto& after = details.fetchResultAfterChanges->rows();
  std::set<int64_t> beforeSet(before.begin(), before.end());
  std::set<int64_t> afterSet(after.begin(), after.end());
  for (size_t i = 0; i < before.size(); ++i) {
    if (!afterSet.contains(before[i]))
      details.removedIndexes.push_back(i);
    else if (touched.contains(before[i]))
      details.changedIndexes.push_back(i);
  }
  for (size_t i = 0; i < after.size(); ++i)
    if (!beforeSet.contains(after[i])) details.insertedIndexes.push_back(i);
}

}  // namespace

Change::Change(std::vector<ChangeLogEntry> entries, std::shared_ptr<LibraryIndex> index, core::Date now)
    : entries_(std::move(entries)), index_(std::move(index)), now_(now) {}

std::optional<AssetChangeDetails> Change::changeDetailsForFetchResult(const AssetFetchResultPtr& result) const {
  // Without a result or an index there is nothing to compare, which callers see as "no change".
  if (!result || !index_) return std::nullopt;
  const AssetQuery& query = result->query();
  const auto& held = result->rows();
  std::set<int64_t> touched;
  bool relevant = false;
  for (const auto& entry : entries_) {
    for (const auto& delta : entry.assets) {
      // Every touched row is collected, relevant or not; diffRows() looks up only rows of the
      // before result.
      touched.insert(delta.row);
      // The before side catches an asset leaving the query and the after side one entering it. The
      // search in the held rows catches an asset the caller still holds although neither side
      // matches.
      if ((delta.before && query.matches(*delta.before, now_)) || (delta.after && query.matches(*delta.after, now_)) ||
          std::find(held.begin(), held.end(), delta.row) != held.end())
        relevant = true;
    }
    // An album that was removed takes its members with it.
    for (const auto& event : entry.collections)
      if (query.kind == AssetQuery::Kind::InCollection && event.row == query.collectionRow &&
          event.kind == CollectionEvent::Kind::Removed)
        relevant = true;
  }
  if (!relevant) return std::nullopt;
  AssetChangeDetails details;
  details.fetchResultBeforeChanges = result;
  // Uses the same now_ as the matching above, so both judge dates from one moment.
  details.fetchResultAfterChanges =
      std::make_shared<const AssetFetchResult>(index_->fetchAssetRows(query, now_), query, index_);
  diffRows(details, touched);
  return details;
}

std::optional<CollectionChangeDetails> Change::changeDetailsForFetchResult(
    const CollectionFetchResultPtr& result) const {
  if (!result || !index_) return std::nullopt;
  const CollectionQuery& query = result->query();
  std::set<int64_t> touched;
  bool relevant = false;
  for (const auto& entry : entries_)
    for (const auto& event : entry.collections) {
      touched.insert(event.row);
      // Only events of the query's own kind count. Asset changes are not looked at here, so a
      // write that logs no collection event gives no details.
      if (query.matchesKind(event.type, event.subtype)) relevant = true;
    }
  if (!relevant) return std::nullopt;
  CollectionChangeDetails details;
  details.fetchResultBeforeChanges = result;
  details.fetchResultAfterChanges =
      std::make_shared<const CollectionFetchResult>(index_->fetchCollectionRows(query), query, index_);
  diffRows(details, touched);
  return details;
}

// Either side of a delta may be absent, so both are checked; one match in any entry is enough.
bool Change::touchedAsset(const std::string& localIdentifier) const {
  for (const auto& entry : entries_)
    for (const auto& delta : entry.assets)
      if ((delta.before && delta.before->asset.localIdentifier == localIdentifier) ||
          (delta.after && delta.after->asset.localIdentifier == localIdentifier))
        return true;
  return false;
}

}  // namespace photos
