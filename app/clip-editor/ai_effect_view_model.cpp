/*
 * Turns an effect's description into a record that knows where its frames live, whether they are
 * installed and how to fetch them. A tap enters download, which joins or starts the transfer of
 * the address; when the transfer ends, the archive is unpacked, the installed flag is stored, and
 * only then does control hop to the main queue for the observer and the completion. Records of one
 * address share its running downloader, and joined_ tells whether this record's callbacks are
 * already attached to it. Progress is atomic because it is written off the main thread too.
 */
#include "app/clip-editor/ai_effect_view_model.h"

#include "app/clip-editor/ai_effects_data_manager.h"
#include "app/clip-editor/dd_manager.h"
#include "app/clip-editor/theme_unzipper.h"
#include "app/services/app_bundle.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/user_defaults.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

namespace {

constexpr const char* kEffectsRoot = "AIEffectResources";

// Gives a downloader even without an address, since the record uses it with no null check. A
// running transfer is returned before the clearing below, so its resume data is left alone.
std::shared_ptr<ThemeDownloader> downloaderFor(const std::optional<core::URL>& address) {
  if (!address) return ThemeDownloader::make();
  if (auto running = ThemeDownloader::runningFor(address->absoluteString())) return running;
  auto downloader = ThemeDownloader::make();
  downloader->setUrlDownloading(*address);
  // A new record never resumes an earlier attempt.
  downloader->clearResumeData();
  return downloader;
}

}  // namespace

std::shared_ptr<AIEffectViewModel> AIEffectViewModel::make(Description description) {
  // The address has to be read here, before the description is moved from. The constructor is
  // private, which rules out make_shared.
  auto downloader = downloaderFor(description.downloadURL);
  return std::shared_ptr<AIEffectViewModel>(new AIEffectViewModel(std::move(description), std::move(downloader)));
}

// resourceFolder_ comes from folderURL, which reads type, isDownloadable and downloadURL. Members
// are initialised in the order of their declaration, so the header must keep resourceFolder_ below
// those three.
AIEffectViewModel::AIEffectViewModel(Description d, std::shared_ptr<ThemeDownloader> downloader)
    : name(std::move(d.name)),
      type(d.type),
      hasSubdirectory(d.hasSubdirectory),
      seq1Name(std::move(d.seq1Name)),
      seq1Count(d.seq1Count),
      seq2Name(std::move(d.seq2Name)),
      seq2Count(d.seq2Count),
      isDownloadable(d.isDownloadable),
      downloadURL(std::move(d.downloadURL)),
      version(d.version),
      downloader(std::move(downloader)),
      resourceFolder_(folderURL()) {}

core::URL AIEffectViewModel::resourceFolderURL() const { return resourceFolder_; }

core::URL AIEffectViewModel::folderURL() const {
  const core::URL root = core::URL::fileURL(DDManager::pathInDocuments(kEffectsRoot));
  if (isDownloadable) {
    const std::string file = downloadURL ? downloadURL->lastPathComponent() : std::string();
    // Drops the four characters of ".zip": "disco.zip" gives "disco". A name of four characters or
    // fewer leaves nothing, and the effects root is used instead.
    const std::string folder = file.size() < 4 ? std::string() : file.substr(0, file.size() - 4);
    return folder.empty() ? root : root.appendingPathComponent(folder);
  }
  return type == reelforge::EffectType::polygon ? root.appendingPathComponent("polygon") : root;
}

std::optional<core::URL> AIEffectViewModel::archiveURL() const {
  if (isDownloadable) {
    if (!downloadURL) return std::nullopt;
    return core::URL::fileURL(DDManager::pathInDocuments(downloadURL->lastPathComponent()));
  }
  if (type != reelforge::EffectType::polygon) return std::nullopt;
  auto path = AppBundle::pathForResource("polygon", "zip");
  if (!path) return std::nullopt;
  return core::URL::fileURL(*path);
}

void AIEffectViewModel::printThemeInfo() const { core::log("ThemeInfo {} => {}", name, version); }

void AIEffectViewModel::observeDownloadUpdate(std::function<void()> update) { downloadUpdate_ = std::move(update); }

// An effect without an address has an empty key, so isInstalled answers false for it and
// setInstalled stores nothing.
std::string AIEffectViewModel::storageKey() const {
  return downloadURL ? downloadURL->absoluteString() : std::string();
}

bool AIEffectViewModel::isInstalled() const {
  const std::string key = storageKey();
  return !key.empty() && core::UserDefaults::standard().boolForKey(key);
}

void AIEffectViewModel::setInstalled(bool installed) const {
  const std::string key = storageKey();
  if (key.empty()) return;
  auto& defaults = core::UserDefaults::standard();
  defaults.setBool(key, installed);
  defaults.setFloat(key + "_version", version);
}

bool AIEffectViewModel::isDownloadRunning() const { return !isUpdating && downloader->isDownloading(); }

// The order of the checks matters: an installed effect needs no network, and joining running work
// comes before the connection test. The join is given a copy of the completion, which is therefore
// still usable for a fresh start.
void AIEffectViewModel::download(std::function<void(bool)> completion) {
  if (isInstalled()) {
    if (completion) completion(true);
    return;
  }
  // This record's work (the hop to the transfer, the transfer, the unpack) still runs: the tap
  // adds nothing. A transfer stopped for the background is continued by a new start below.
  if (joined_ && !downloader->shouldResumeDownload()) return;
  // Another record of the address started it: follow it from here on, unpack included.
  if (!joined_ && downloadURL && startTransfer(completion, true)) {
    joined_ = true;
    return;
  }
  auto& connection = wickbase::MRWInternetConnection::sharedInstance();
  if (!connection.isInternetConnected()) {
    connection.showNoInternetAlert();
    if (completion) completion(false);
    return;
  }
  if (!AIEffectsDataManager::shared()->isfirebaseDataLoaded()) return;
  if (!downloadURL) {
    if (completion) completion(false);
    return;
  }
  // Set before the hop to the background queue, so a second tap made before the transfer begins is
  // already turned away above.
  joined_ = true;
  auto self = shared_from_this();
  core::Queue::global(core::Queue::Priority::Background).async([self, completion = std::move(completion)] {
    self->currentDownloadProgress = 0;
    self->notifyUpdate();
    self->startTransfer(completion);
  });
}

// Both callbacks hold a shared pointer to the record, which therefore lives as long as the
// downloader keeps them. The address is dereferenced unchecked: callers must have tested
// downloadURL.
bool AIEffectViewModel::startTransfer(std::function<void(bool)> completion, bool joinOnly) {
  auto self = shared_from_this();
  ThemeDownloader::Progress progress = [self](float fraction) { self->onProgress(fraction); };
  ThemeDownloader::Completion ended = [self, completion](bool succeeded) {
    self->onTransferEnded(succeeded, completion);
  };
  if (joinOnly) return downloader->join(*downloadURL, std::move(progress), std::move(ended));
  downloader->start(*downloadURL, std::move(progress), std::move(ended));
  return true;
}

void AIEffectViewModel::onProgress(float fraction) {
  core::log("ThemeViewModel download {} : => {}", name, fraction);
  currentDownloadProgress = fraction;
  notifyUpdate();
}

void AIEffectViewModel::onTransferEnded(bool succeeded, const std::function<void(bool)>& completion) {
  // The short circuit keeps a failed transfer from being unpacked. The unpacking runs on the
  // thread that reports the end, ahead of the hop to the main queue.
  const bool installed = succeeded && installFromArchive();
  currentDownloadProgress = 0;
  auto self = shared_from_this();
  core::Queue::main().async([self, completion, installed] {
    // While the transfer can still be resumed, the attached callbacks may report again, so the
    // record stays joined.
    if (!self->downloader->shouldResumeDownload()) self->joined_ = false;
    if (self->downloadUpdate_) self->downloadUpdate_();
    if (completion) completion(installed);
  });
}

// Installed only when the frames are in place; the archive goes either way, so a failed unpack
// downloads afresh at the next tap.
bool AIEffectViewModel::installFromArchive() const {
  // The callback writes this local by reference, so it has to run before unzip returns. If it is
  // not called, the effect counts as not installed.
  bool unpacked = false;
  ThemeUnzipper::unzip(*this, [&](const std::string&, bool succeeded, const std::optional<core::Error>& error) {
    unpacked = succeeded;
    if (error) core::log("ThemeViewModel unpack {} failed: {}", name, error->message);
  });
  if (unpacked) setInstalled(true);
  downloader->deleteArchive();
  return unpacked;
}

// The observer is looked up when the main queue runs the block, so one replaced in the meantime
// gets the call.
void AIEffectViewModel::notifyUpdate() {
  auto self = shared_from_this();
  core::Queue::main().async([self] {
    if (self->downloadUpdate_) self->downloadUpdate_();
  });
}

}  // namespace sonvelle
