#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/editor/export_contract.h"
#include "app/export/album_saver.h"
#include "app/export/movie_export_session.h"
#include "platform/core/error.h"
#include "platform/core/timer.h"
#include "platform/media/composition.h"

namespace sonvelle {

// The current project's composition, copied for one export.
struct CompositionSnapshot {
  std::shared_ptr<media::MutableComposition> composition;
  std::shared_ptr<media::MutableVideoComposition> videoComposition;
  std::shared_ptr<media::MutableAudioMix> audioMix;
};

// One export of the current project: rebuild the composition, write it to the movie file at
// the quality's preset, save the file to the photo library, report progress every 0.2 s and end
// with exactly one status code (3 saved, 4 failed, 5 cancelled, 6 no storage, 7 not saved).
// Main thread; every delegate call arrives there.
class MRWVideoExporter : public std::enable_shared_from_this<MRWVideoExporter> {
public:
  // The outside world of an export; each has a real default.
  struct Services {
    // The composition of the timeline, rebuilt by the editing model; nullopt when there is none.
    std::function<std::optional<CompositionSnapshot>()> composition;
    MovieExportSessionFactory makeSession;
    std::shared_ptr<AlbumSaver> album;
  };
  static Services platformServices();

  static std::shared_ptr<MRWVideoExporter> make(Services services = platformServices());
  ~MRWVideoExporter();

  void setVExportDelegate(std::weak_ptr<MRWVideoExporterDelegate> d) { vExportDelegate = std::move(d); }
  void setShouldCancel(bool cancel) { shouldCancel = cancel; }

  // Starts an export and returns at once: the progress timer now, the session 1.0 s later.
  void exportCurrentVideoWith(int quality);
  // Cancels the session if there is one, stops the timer and releases both.
  void cancelExport();

  // Quality 0 720p, 2 2160p, anything else 1080p.
  static const char* presetForQuality(int quality);
  static constexpr double kProgressInterval = 0.2;
  static constexpr double kSessionDelay = 1.0;

  std::shared_ptr<MovieExportSession> avExportCancel;
  std::shared_ptr<core::Timer> timerProgress;
  std::string strDestinationPath;
  bool shouldCancel = false;
  std::weak_ptr<MRWVideoExporterDelegate> vExportDelegate;
  std::string urlSavedVideoExportSession;  // file URL of the movie, after code 3
  std::string urlSavedVideoAsset;          // the same path without a scheme, after code 3

private:
  explicit MRWVideoExporter(Services services) : services_(std::move(services)) {}
  void initSavingProgress();
  void startExportCurrentVideoWith(int quality);
  void sessionDidEnd(const std::shared_ptr<MovieExportSession>& session);
  void updateProgress();
  void videoDidFinishSaving(const std::string& movieURL, const std::string& path,
                            const std::optional<core::Error>& error);
  void report(unsigned code);

  Services services_;
  bool reported_ = false;
};

}  // namespace sonvelle
