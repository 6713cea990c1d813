#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/media/export_session.h"

namespace media {
class MutableAudioMix;
}

namespace sonvelle {

// What one save asks of the platform's export session.
struct MovieExportRequest {
  std::shared_ptr<media::Asset> asset;  // the composition copy
  std::string presetName;
  std::string outputPath;
  std::string outputFileType = media::FileTypeMPEG4;
  std::shared_ptr<media::MutableVideoComposition> videoComposition;
  std::shared_ptr<media::MutableAudioMix> audioMix;
};

// The export session as the exporter uses it; tests put a scripted one in its place.
class MovieExportSession {
public:
  virtual ~MovieExportSession() = default;
  virtual media::AssetExportSessionStatus status() const = 0;
  virtual float progress() const = 0;         // 0..1
  virtual std::string outputURL() const = 0;  // a file URL
  // The handler runs once, on a worker thread, when the session has ended.
  virtual void exportAsynchronously(std::function<void()> completionHandler) = 0;
  virtual void cancelExport() = 0;
};

using MovieExportSessionFactory = std::function<std::shared_ptr<MovieExportSession>(const MovieExportRequest&)>;

// The real session: the whole duration of the asset from time zero, index before the media
// data. Null when the preset is unknown or there is no asset.
std::shared_ptr<MovieExportSession> makePlatformExportSession(const MovieExportRequest& request);

}  // namespace sonvelle
