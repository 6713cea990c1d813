#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/photos/asset.h"
#include "platform/photos/asset_collection.h"
#include "platform/photos/predicate.h"

namespace photos {

// Options of a fetch: a filter (the predicate formats of the callers, typed).
struct FetchOptions {
  Predicate predicate;
};

// An asset as the change log keeps it: the record and the user albums holding it.
struct AssetState {
  Asset asset;
  std::vector<int64_t> albumRows;
};

// Recently added: added within this many days.
inline constexpr double kRecentlyAddedDays = 30.0;

// What an asset fetch asked for. A fetch result keeps its query so that a change can tell
// whether it touched what the query yields, before or after the change.
struct AssetQuery {
  enum class Kind { InCollection, All, WithIdentifiers };
  Kind kind = Kind::All;
  int64_t collectionRow = 0;
  AssetCollectionType collectionType = AssetCollectionType::Album;
  AssetCollectionSubtype rule = AssetCollectionSubtype::AlbumRegular;  // smart albums
  std::vector<std::string> identifiers;
  Predicate predicate;

  bool matches(const AssetState& state, core::Date now) const;
};

struct CollectionQuery {
  AssetCollectionType type = AssetCollectionType::Album;
  AssetCollectionSubtype subtype = AssetCollectionSubtype::Any;
  std::vector<std::string> identifiers;  // empty: any
  Predicate predicate;                   // over estimatedAssetCount

  bool matchesKind(AssetCollectionType collectionType, AssetCollectionSubtype collectionSubtype) const;
};

// Whether an asset belongs to a smart album of that rule.
bool smartRuleMatches(AssetCollectionSubtype rule, const Asset& asset, core::Date now);
// The same as a SQL condition over the assets table (alias `a`); `now` is appended to binds
// where the rule reads it.
std::string smartRuleSql(AssetCollectionSubtype rule, std::vector<double>& binds, core::Date now);

}  // namespace photos
