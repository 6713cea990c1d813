#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/photos/asset.h"
#include "platform/photos/asset_collection.h"
#include "platform/photos/fetch_query.h"

namespace photos {

// Reads objects by index row; the library index implements it.
class ObjectSource {
public:
  virtual ~ObjectSource() = default;
  virtual AssetPtr assetForRow(int64_t row) = 0;
  virtual AssetCollectionPtr collectionForRow(int64_t row) = 0;
  // Many assets at once, in the given order (missing rows left out).
  virtual std::vector<AssetPtr> assetsForRows(const std::vector<int64_t>& rows) = 0;
};

// The rows a fetch yielded, in order, with the query that made them. Objects are read on
// demand (a catalogue build only counts), as the snapshot current when asked.
template <class Object, class Query>
class FetchResult {
public:
  FetchResult(std::vector<int64_t> rows, Query query, std::shared_ptr<ObjectSource> source)
      : rows_(std::move(rows)), query_(std::move(query)), source_(std::move(source)) {}

  size_t count() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // Null past the end.
  std::shared_ptr<const Object> objectAtIndex(size_t index) const {
    if (index >= rows_.size() || !source_) return nullptr;
    return load(rows_[index]);
  }
  std::shared_ptr<const Object> firstObject() const { return objectAtIndex(0); }
  std::shared_ptr<const Object> lastObject() const { return rows_.empty() ? nullptr : objectAtIndex(rows_.size() - 1); }
  std::vector<std::shared_ptr<const Object>> objects() const {
    if constexpr (std::is_same_v<Object, Asset>)
      if (source_) return source_->assetsForRows(rows_);
    std::vector<std::shared_ptr<const Object>> out;
    out.reserve(rows_.size());
    for (int64_t row : rows_)
      if (auto object = load(row)) out.push_back(std::move(object));
    return out;
  }
  const std::vector<int64_t>& rows() const { return rows_; }
  const Query& query() const { return query_; }

private:
  std::shared_ptr<const Object> load(int64_t row) const {
    if constexpr (std::is_same_v<Object, Asset>)
      return source_->assetForRow(row);
    else
      return source_->collectionForRow(row);
  }
  std::vector<int64_t> rows_;
  Query query_;
  std::shared_ptr<ObjectSource> source_;
};

using AssetFetchResult = FetchResult<Asset, AssetQuery>;
using CollectionFetchResult = FetchResult<AssetCollection, CollectionQuery>;
using AssetFetchResultPtr = std::shared_ptr<const AssetFetchResult>;
using CollectionFetchResultPtr = std::shared_ptr<const CollectionFetchResult>;

}  // namespace photos
