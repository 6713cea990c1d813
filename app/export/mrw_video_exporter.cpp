/*
 * Turns the editing model's project into a movie file and a photo library entry, reporting to a
 * weakly held delegate. Starting an export sets the progress timer at once and queues the session
 * for later; that step rebuilds the composition, removes the old movie and starts the session. The
 * session ends on a worker thread, from where a finished movie goes to the album, whose answer
 * returns to the main queue. Codes pass through report(), which lets only the first one out.
 */
#include "app/export/mrw_video_exporter.h"

#include <unistd.h>

#include "app/export/mrw_dd_path_manager.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/run_loop_mode.h"
#include "platform/media/composition.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/video_composition_property.h"

namespace sonvelle {

namespace {
// Passes on copies of the two compositions, while the audio mix is handed over as it is. No
// record, or one without a composition, gives nullopt, which ends in code 4.
std::optional<CompositionSnapshot> editingModelComposition() {
  auto controller = reelforge::DataController::allocInit();
  auto record = controller ? controller->createVideoComposition() : nullptr;
  if (!record || !record->avComposition) return std::nullopt;
  return CompositionSnapshot{record->avComposition->copy(),
                             record->avVideoComposition ? record->avVideoComposition->copy() : nullptr,
                             record->avAudioMix};
}

bool isEmpty(const std::shared_ptr<media::MutableComposition>& composition) {
  core::Time d = composition->duration();
  // The negated comparison also treats a NaN length as empty, which a test for seconds() <= 0
  // would let through.
  return !d.isValid() || !(d.seconds() > 0);
}
}  // namespace

MRWVideoExporter::Services MRWVideoExporter::platformServices() {
  return {editingModelComposition, makePlatformExportSession, std::make_shared<PhotoLibraryAlbumSaver>()};
}

std::shared_ptr<MRWVideoExporter> MRWVideoExporter::make(Services services) {
  return std::shared_ptr<MRWVideoExporter>(new MRWVideoExporter(std::move(services)));
}

MRWVideoExporter::~MRWVideoExporter() {
  if (timerProgress) timerProgress->invalidate();
  avExportCancel.reset();
  urlSavedVideoAsset.clear();
  urlSavedVideoExportSession.clear();
}

const char* MRWVideoExporter::presetForQuality(int quality) {
  if (quality == 0) return media::AssetExportPreset1280x720;
  if (quality == 2) return media::AssetExportPreset3840x2160;
  return media::AssetExportPreset1920x1080;
}

void MRWVideoExporter::exportCurrentVideoWith(int quality) {
  initSavingProgress();
  std::weak_ptr<MRWVideoExporter> weak = weak_from_this();
  core::Queue::main().asyncAfter(kSessionDelay, [weak, quality] {
    auto self = weak.lock();
    if (!self) return;
    // shouldCancel is read here and nowhere later, so setting it once the session has started
    // changes nothing.
    if (self->shouldCancel) {
      self->report(5);
      return;
    }
    self->startExportCurrentVideoWith(quality);
  });
}

void MRWVideoExporter::initSavingProgress() {
  std::weak_ptr<MRWVideoExporter> weak = weak_from_this();
  if (timerProgress) timerProgress->invalidate();
  timerProgress = core::scheduledTimerInDefaultMode(kProgressInterval, true, [weak](core::Timer&) {
    if (auto self = weak.lock()) self->updateProgress();
  });
  if (auto d = vExportDelegate.lock()) d->initSavingProgress();
}

void MRWVideoExporter::startExportCurrentVideoWith(int quality) {
  auto snapshot = services_.composition ? services_.composition() : std::nullopt;
  if (!snapshot || !snapshot->composition || isEmpty(snapshot->composition)) {
    core::log("Nothing to export: the composition is empty");
    report(4);
    return;
  }
  // The old movie is removed before the session is made, so a failure from here on leaves no
  // earlier movie behind.
  strDestinationPath = MRWDDPathManager::getDDPathForVideoSaving();
  ::unlink(strDestinationPath.c_str());
  MovieExportRequest request{snapshot->composition, presetForQuality(quality),  strDestinationPath,
                             media::FileTypeMPEG4,  snapshot->videoComposition, snapshot->audioMix};
  auto session = services_.makeSession ? services_.makeSession(request) : nullptr;
  if (!session) {
    core::log("The export session could not be made for {}", request.presetName);
    report(4);
    return;
  }
  // Set before savingWillStart(), so that the delegate already finds the session there.
  avExportCancel = session;
  if (auto d = vExportDelegate.lock()) d->savingWillStart();
  // The completion owns the exporter and the session, so both last until the worker thread has
  // called back, even if the caller lets go.
  auto self = shared_from_this();
  session->exportAsynchronously([session, self] { self->sessionDidEnd(session); });
}

// On the session's worker thread.
void MRWVideoExporter::sessionDidEnd(const std::shared_ptr<MovieExportSession>& session) {
  std::weak_ptr<MRWVideoExporter> weak = weak_from_this();
  // Weak, unlike the album path below: an exporter that nobody owns by the time the main queue
  // gets here reports nothing.
  auto reportLater = [weak](unsigned code) {
    core::Queue::main().async([weak, code] {
      if (auto self = weak.lock()) self->report(code);
    });
  };
  switch (session->status()) {
    case media::AssetExportSessionStatus::Completed: {
      auto album = services_.album;
      if (!album || !album->isVideoCompatible(strDestinationPath)) {
        core::log("The movie is not compatible with the saved-photos album: {}", strDestinationPath);
        reportLater(4);
        return;
      }
      auto self = shared_from_this();
      std::string movieURL = session->outputURL();
      album->saveVideo(strDestinationPath, [self, movieURL](const std::string& path, std::optional<core::Error> error) {
        // The result fields and the delegate belong to the main thread, so the album's answer is
        // taken there first.
        core::Queue::main().async([self, movieURL, path, error] { self->videoDidFinishSaving(movieURL, path, error); });
      });
      return;
    }
    case media::AssetExportSessionStatus::Failed:
      reportLater(4);
      return;
    case media::AssetExportSessionStatus::Cancelled:
      reportLater(5);
      return;
    default:
      core::log("Export session status {}", static_cast<int>(session->status()));
  }
}

void MRWVideoExporter::videoDidFinishSaving(const std::string& movieURL, const std::string& path,
                                            const std::optional<core::Error>& error) {
  // Error code -1 counts as saved. Otherwise the path decides: error 8 with a path gives code 7,
  // error 9 with an empty path gives code 6.
  if (!error || error->code == -1) {
    urlSavedVideoAsset = path;
    urlSavedVideoExportSession = movieURL;
    report(3);
  } else if (!path.empty()) {
    core::log("Saving to the library failed: {}", error->describe());
    report(7);
  } else {
    core::log("Saving to the library failed: {}", error->describe());
    report(6);
  }
}

void MRWVideoExporter::updateProgress() {
  if (auto d = vExportDelegate.lock()) d->updateSavingProgressFor(avExportCancel ? avExportCancel->progress() : 0.0);
}

// Sends no code itself; code 5 follows when the session ends as Cancelled. During the first second
// there is no session yet, so only the timer stops and the queued start still goes ahead unless
// shouldCancel is set.
void MRWVideoExporter::cancelExport() {
  if (avExportCancel) avExportCancel->cancelExport();
  if (timerProgress) timerProgress->invalidate();
  avExportCancel.reset();
  timerProgress.reset();
}

// The flag is not cleared again, so an exporter serves one attempt and a new export needs a new
// object.
void MRWVideoExporter::report(unsigned code) {
  if (reported_) return;  // one code per attempt
  reported_ = true;
  if (auto d = vExportDelegate.lock()) d->finishSavingWithStatus(static_cast<int>(code));
}

}  // namespace sonvelle
