#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/time.h"

namespace photos {

enum class AssetMediaType : int { Unknown = 0, Image = 1, Video = 2, Audio = 3 };

// Subtype bits of an asset.
inline constexpr uint32_t kAssetMediaSubtypeVideoHighFrameRate = 0x20000;
// A video of at least this many frames a second counts as high frame rate.
inline constexpr double kHighFrameRateThreshold = 100.0;

// Where the original of an asset lives when it is not in the library folder.
struct CloudStorage {
  std::string url;     // http(s) (or file, for local mirrors)
  int64_t size = 0;    // bytes of the original
  std::string sha256;  // lower-case hex of the original
  friend bool operator==(const CloudStorage&, const CloudStorage&) = default;
};

// One piece of an edited version: a range of the original played over targetDuration.
struct EditSegment {
  core::TimeRange source;
  core::Time targetDuration;
};

// One library asset as it was read from the index: an immutable snapshot. A write to the
// library makes a new snapshot; fetch results hand out the snapshot current when asked.
struct Asset {
  std::string localIdentifier;
  AssetMediaType mediaType = AssetMediaType::Unknown;
  uint32_t mediaSubtypes = 0;
  int pixelWidth = 0;  // as displayed (after rotation metadata or EXIF orientation)
  int pixelHeight = 0;
  double duration = 0;  // seconds; 0 for photos
  core::Date creationDate;
  core::Date addedDate;
  std::string uniformTypeIdentifier;  // from the probed container, e.g. "public.3gpp"
  bool favorite = false;
  bool trashed = false;
  std::optional<CloudStorage> cloud;  // set while the original is only in the cloud
  std::vector<EditSegment> edit;      // segments of the current version; empty when not edited

  // Library-relative names of the kept files ("" when absent).
  std::string originalFile;
  std::string thumbnailFile;

  bool isInCloud() const { return cloud.has_value(); }
  bool isEdited() const { return !edit.empty(); }
  bool isHighFrameRate() const { return (mediaSubtypes & kAssetMediaSubtypeVideoHighFrameRate) != 0; }
  // Key-value access the picker uses ("uniformTypeIdentifier", "localIdentifier"); "" otherwise.
  std::string valueForKey(std::string_view key) const;
};

using AssetPtr = std::shared_ptr<const Asset>;

}  // namespace photos
