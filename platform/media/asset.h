#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/geometry.h"
#include "platform/core/time.h"

namespace media {

enum class MediaType { Video, Audio, Text, Unknown };

// Error domain of this module and its codes.
inline constexpr const char* kMediaErrorDomain = "media";
enum MediaErrorCode : int {
  kMediaErrorUnknown = -11800,
  kMediaErrorFileNotReadable = -11829,   // cannot open or parse the file
  kMediaErrorNoVideoTrack = -11830,      // no decodable video track where one is needed
  kMediaErrorInvalidTimeRange = -11831,  // zero, negative, invalid or outside the source
  kMediaErrorDecodeFailed = -11832,      // corrupt or truncated media data
  kMediaErrorCannotWrite = -11833,       // output path not writable or encoder failure
  kMediaErrorCancelled = -11834,
  kMediaErrorCompositorFailed = -11835,  // the custom compositor finished with an error or no frame
  kMediaErrorInvalidArgument = -11836,
  kMediaErrorNoAudioTrack = -11837,  // no decodable audio stream where one is needed
};
core::Error makeMediaError(int code, std::string message);

class Asset;

class AssetTrack {
public:
  virtual ~AssetTrack();

  int32_t trackID() const { return trackID_; }
  MediaType mediaType() const { return mediaType_; }
  virtual core::Size naturalSize() const { return naturalSize_; }  // encoded size
  // Exact quarter turns from the rotation metadata; identity when there is none.
  virtual core::AffineTransform preferredTransform() const { return preferredTransform_; }
  float nominalFrameRate() const { return nominalFrameRate_; }
  virtual core::TimeRange timeRange() const { return timeRange_; }
  std::shared_ptr<Asset> asset() const { return asset_.lock(); }  // owning asset (may be a composition)
  int sampleRate() const { return sampleRate_; }                  // audio tracks
  int channelCount() const { return channelCount_; }              // audio tracks
  // For a file track: the path and the stream index inside the file ("" and -1 otherwise).
  const std::string& sourcePath() const { return sourcePath_; }
  int streamIndex() const { return streamIndex_; }
  // For a file track: the stream timestamp of its first decoded sample. The track's own times
  // (its time range, the times a composition takes from it) count from there, so an encoder delay
  // or a trimmed head never places the media late.
  core::Time sourceStart() const { return sourceStart_; }
  // A decoder for the track's codec exists (for a composition track: one of its sources decodes).
  virtual bool isDecodable() const { return decodable_; }
  // Rotation in degrees clockwise (0, 90, 180, 270) that the preferred transform applies.
  int rotationDegrees() const { return rotation_; }

protected:
  AssetTrack() = default;
  friend class Asset;
  friend class MutableComposition;
  int32_t trackID_ = 0;
  MediaType mediaType_ = MediaType::Unknown;
  core::Size naturalSize_{};
  core::AffineTransform preferredTransform_{};
  int rotation_ = 0;
  float nominalFrameRate_ = 0;
  core::TimeRange timeRange_{};
  std::weak_ptr<Asset> asset_;
  int sampleRate_ = 0;
  int channelCount_ = 0;
  std::string sourcePath_;
  int streamIndex_ = -1;
  core::Time sourceStart_ = core::Time::zero();
  bool decodable_ = false;
};

class Asset : public std::enable_shared_from_this<Asset> {
public:
  // Never null. A file that cannot be opened gives an asset with no tracks and an invalid duration.
  static std::shared_ptr<Asset> assetWithPath(const std::string& path);
  virtual ~Asset();

  virtual core::Time duration() const { return duration_; }
  virtual std::vector<std::shared_ptr<AssetTrack>> tracks() const { return tracks_; }  // file order
  std::vector<std::shared_ptr<AssetTrack>> tracksWithMediaType(MediaType type) const;
  std::shared_ptr<AssetTrack> trackWithTrackID(int32_t trackID) const;

  // All four hold when the asset opened and has at least one decodable track.
  bool isReadable() const;
  bool isPlayable() const;
  bool isComposable() const;
  bool isExportable() const;

  std::optional<std::string> commonMetadataTitle() const { return title_; }
  const std::string& path() const { return path_; }  // "" for compositions
  virtual bool isComposition() const { return false; }
  // Why the file could not be opened, when it could not.
  const std::optional<core::Error>& loadError() const { return loadError_; }

protected:
  Asset() = default;
  std::string path_;
  core::Time duration_ = core::Time::invalid();
  std::vector<std::shared_ptr<AssetTrack>> tracks_;
  std::optional<std::string> title_;
  std::optional<core::Error> loadError_;
};

// The quarter-turn matrix for a clockwise rotation of `degrees` (multiples of 90) applied to a
// frame of `size`, translated so that the rotated frame sits at the origin.
core::AffineTransform transformForRotation(int degrees, core::Size size);

// The file path an output URL names: a file:// URL (percent escapes decoded) or a plain path.
// Empty for a malformed file URL and for a path holding a control byte (NUL included).
std::string pathFromURLString(const std::string& url);

}  // namespace media
