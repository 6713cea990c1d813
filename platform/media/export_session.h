#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/error.h"
#include "platform/core/geometry.h"
#include "platform/core/time.h"
#include "platform/media/asset.h"
#include "platform/media/video_composition.h"

namespace media {

class MutableAudioMix;
struct ExportPlan;

inline constexpr const char* AssetExportPreset640x480 = "AssetExportPreset640x480";
inline constexpr const char* AssetExportPreset1280x720 = "AssetExportPreset1280x720";
inline constexpr const char* AssetExportPreset1920x1080 = "AssetExportPreset1920x1080";
inline constexpr const char* AssetExportPreset3840x2160 = "AssetExportPreset3840x2160";
inline constexpr const char* FileTypeMPEG4 = "public.mpeg-4";
inline constexpr const char* FileTypeQuickTimeMovie = "com.apple.quicktime-movie";

enum class AssetExportSessionStatus : int {
  Unknown = 0,
  Waiting = 1,
  Exporting = 2,
  Completed = 3,
  Failed = 4,
  Cancelled = 5
};

// The box of a preset (width x height), or nullopt for an unknown name.
std::optional<core::Size> presetBox(const std::string& presetName);
// Output size rule: the render size scaled to fit inside the preset box with its aspect ratio
// kept, never scaled up, each side rounded down to an even number (at least 2). A portrait
// render size is fitted into the box turned a quarter (1920x1080 takes 1080x1920 as it is).
core::Size fitRenderSizeToPreset(core::Size renderSize, core::Size box);

// Writes an asset (a file or a composition, through its video composition and audio mix) to a
// movie: H.264 (yuv420p) and AAC, MPEG-4 or QuickTime, index before the media data.
// Decode and composition run on one thread, encoding on another, audio rendering on a third;
// bounded queues link them, and no frame is dropped.
class AssetExportSession : public std::enable_shared_from_this<AssetExportSession> {
public:
  // Null for an unknown preset.
  static std::shared_ptr<AssetExportSession> exportSessionWithAsset(std::shared_ptr<Asset> asset,
                                                                    const std::string& presetName);
  ~AssetExportSession();  // cancels and joins a running export

  // Settings; read when the export starts.
  std::string outputURL;                       // a path or a file:// URL
  std::string outputFileType = FileTypeMPEG4;  // FileTypeMPEG4 or FileTypeQuickTimeMovie
  core::TimeRange timeRange = core::TimeRange::make(core::Time::zero(), core::Time::positiveInfinity());
  std::shared_ptr<MutableVideoComposition> videoComposition;
  std::shared_ptr<MutableAudioMix> audioMix;
  bool shouldOptimizeForNetworkUse = true;  // the index always precedes the media data
  std::string x264Preset = "veryfast";
  int crf = 20;

  const std::shared_ptr<Asset>& asset() const { return asset_; }
  const std::string& presetName() const { return presetName_; }
  AssetExportSessionStatus status() const { return status_.load(); }
  float progress() const { return progress_.load(); }  // 0..1, any thread
  std::optional<core::Error> error() const;
  core::Size outputSize() const;  // the encoded frame size (after the export starts)

  // Starts the export and returns at once. The handler runs once, on a worker thread, when the
  // status is Completed, Failed or Cancelled. A second call while running is ignored.
  void exportAsynchronously(std::function<void()> completionHandler);
  void cancelExport();

private:
  AssetExportSession(std::shared_ptr<Asset> asset, std::string presetName);
  void run(std::function<void()> handler);
  // Checks the settings, opens the frame engine and the encoder.
  std::optional<core::Error> prepare(ExportPlan& plan);
  void fail(core::Error e);
  std::shared_ptr<Asset> asset_;
  std::string presetName_;
  std::atomic<AssetExportSessionStatus> status_{AssetExportSessionStatus::Unknown};
  std::atomic<float> progress_{0.0f};
  std::atomic<bool> cancelled_{false};
  mutable std::mutex mutex_;
  std::optional<core::Error> error_;
  core::Size outputSize_{};
  std::thread worker_;
};

}  // namespace media
