/*
 * Decides what belongs to a fetch, both in memory and as SQL text. The smart album rules exist
 * twice, as a test on one asset and as a condition for the database, and the two must be changed
 * together or a fetch and a later change check would disagree. AssetQuery::matches picks the
 * membership test by kind, then applies the predicate.
 */
#include "platform/photos/fetch_query.h"

#include <algorithm>

namespace photos {

namespace {
constexpr double kSecondsPerDay = 86400.0;
}

bool smartRuleMatches(AssetCollectionSubtype rule, const Asset& asset, core::Date now) {
  // This has to precede the next check, which would otherwise empty the trash album.
  if (rule == AssetCollectionSubtype::SmartAlbumTrash) return asset.trashed;
  if (asset.trashed) return false;
  switch (rule) {
    case AssetCollectionSubtype::SmartAlbumFavorites:
      return asset.favorite;
    case AssetCollectionSubtype::SmartAlbumVideos:
      return asset.mediaType == AssetMediaType::Video;
    case AssetCollectionSubtype::SmartAlbumPhotos:
      return asset.mediaType == AssetMediaType::Image;
    case AssetCollectionSubtype::SmartAlbumSlomoVideos:
      return asset.isHighFrameRate();
    case AssetCollectionSubtype::SmartAlbumRecentlyAdded:
      // The limit is inclusive: 30 days are 2592000 seconds, so with now at 10000000 an asset
      // added at 7408000 still matches.
      return asset.addedDate.timeIntervalSince1970 >= now.timeIntervalSince1970 - kRecentlyAddedDays * kSecondsPerDay;
    default:
      return true;
  }
}

std::string smartRuleSql(AssetCollectionSubtype rule, std::vector<double>& binds, core::Date now) {
  switch (rule) {
    case AssetCollectionSubtype::SmartAlbumTrash:
      return "a.trashed = 1";
    case AssetCollectionSubtype::SmartAlbumFavorites:
      return "a.trashed = 0 AND a.favorite = 1";
    case AssetCollectionSubtype::SmartAlbumVideos:
      return "a.trashed = 0 AND a.media_type = 2";
    case AssetCollectionSubtype::SmartAlbumPhotos:
      return "a.trashed = 0 AND a.media_type = 1";
    case AssetCollectionSubtype::SmartAlbumSlomoVideos:
      return "a.trashed = 0 AND (a.subtypes & " + std::to_string(kAssetMediaSubtypeVideoHighFrameRate) + ") != 0";
    case AssetCollectionSubtype::SmartAlbumRecentlyAdded:
      // Only this rule adds a bind, so the caller's other values must follow the order of the
      // placeholders in the full statement.
      binds.push_back(now.timeIntervalSince1970 - kRecentlyAddedDays * kSecondsPerDay);
      return "a.trashed = 0 AND a.added_date >= ?";
    default:
      return "a.trashed = 0";
  }
}

bool AssetQuery::matches(const AssetState& state, core::Date now) const {
  const Asset& asset = state.asset;
  bool member = false;
  switch (kind) {
    case Kind::All:
      member = !asset.trashed;
      break;
    case Kind::WithIdentifiers:
      // A trashed asset fails even when it is named explicitly.
      member = !asset.trashed &&
               std::find(identifiers.begin(), identifiers.end(), asset.localIdentifier) != identifiers.end();
      break;
    case Kind::InCollection:
      if (collectionType == AssetCollectionType::SmartAlbum) {
        member = smartRuleMatches(rule, asset, now);
      } else {
        member = !asset.trashed &&
                 std::find(state.albumRows.begin(), state.albumRows.end(), collectionRow) != state.albumRows.end();
      }
      break;
  }
  return member && predicate.matches(asset);
}

bool CollectionQuery::matchesKind(AssetCollectionType collectionType, AssetCollectionSubtype collectionSubtype) const {
  if (collectionType != type) return false;
  // AlbumRegular acts as a wildcard here, just like Any: a query with it accepts each subtype of
  // the same type. Identifiers and predicate are not checked in this method.
  if (subtype == AssetCollectionSubtype::Any || subtype == AssetCollectionSubtype::AlbumRegular) return true;
  return subtype == collectionSubtype;
}

}  // namespace photos
