/*
 * Drives the editing model for the app: it fills the model from a picked video or a stored
 * project, keeps the render size in step with the clip, and passes the music list back to the
 * active project on save. Stored music URLs are first rebuilt against this installation's folders,
 * and only then opened and added to the model. The data controller, the active project and the
 * user defaults are shared state, so order matters: the model is cleared before a clip is added,
 * and the clip must be in place before the render size is computed.
 */
#include "app/services/snvl_data_controller.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "app/services/project_manager.h"
#include "app/services/resettable_shared.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/user_defaults.h"

namespace sonvelle {

namespace {

ResettableShared<SNVLDataController> sharedFacade;

// Built-in track names start with a seven-character prefix that is not shown.
constexpr size_t kStoreTrackPrefixLength = 7;

// The byte offset of code point `count` in UTF-8 text (its size when shorter).
size_t codePointOffset(std::string_view text, size_t count) {
  size_t offset = 0;
  while (count > 0 && offset < text.size()) {
    // Steps over one lead byte, then over its continuation bytes (10xxxxxx), so a cut never splits
    // a character: for "éa" and a count of 1 the offset is 2.
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
    --count;
  }
  return offset;
}

// Works in one pass from left to right and does not search inserted text again. `from` must not be
// empty, because `pos` would then stop advancing and the loop would not end.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, pos)) {
    out.append(text.substr(pos, at - pos));
    out.append(to);
    pos = at + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

bool hasAudioTrack(const std::shared_ptr<media::Asset>& asset) {
  return asset && !asset->tracksWithMediaType(media::MediaType::Audio).empty();
}

// Only file URLs are opened; a missing URL or another scheme gives null, which `hasAudioTrack`
// treats as having no audio.
std::shared_ptr<media::Asset> assetFor(const std::optional<core::URL>& url) {
  if (!url || !url->isFileURL()) return nullptr;
  return media::Asset::assetWithPath(url->path());
}

}  // namespace

std::shared_ptr<SNVLDataController> SNVLDataController::sharedInstance() {
  return sharedFacade.get([] {
    // The constructor is private, so `make_shared` cannot reach it. Initialization runs before the
    // facade is handed out because the other methods use `dataCntl` without a null check.
    std::shared_ptr<SNVLDataController> facade(new SNVLDataController());
    facade->initialization();
    return facade;
  });
}

void SNVLDataController::resetForTesting() { sharedFacade.reset(); }

void SNVLDataController::initialization() {
  dataCntl = reelforge::DataController::sharedInstance();
  dataCntl->init();
  // The lookup filter makes its GPU pass on first use, so a facade that never filters a
  // thumbnail never opens the GPU.
}

// ---- Built-in tracks ----

const std::vector<reelforge::MusicPropertyPtr>& SNVLDataController::getStoreMusic() {
  if (arrStoreMusic) return *arrStoreMusic;
  // Filled before the folder is read, so a missing folder is remembered as an empty list and later
  // calls do not read the disk again.
  arrStoreMusic.emplace();
  namespace fs = std::filesystem;
  const std::string folder = core::Paths::bundle() + "/StoreTracks";
  std::vector<std::string> names;
  std::error_code ec;
  // A listing error ends the loop but keeps the names gathered so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  // A listing's order is the file system's; sorted, the list is the same on every machine.
  std::sort(names.begin(), names.end());
  for (const auto& fileName : names) {
    size_t dot = fileName.rfind('.');
    if (dot == 0) dot = std::string::npos;  // searched down to the second character only
    std::string baseName = fileName.substr(0, dot);
    // For "abc123_Sunrise.mp3" the base name is "abc123_Sunrise", the offset is 7 and "Sunrise" is
    // shown. For "Short" the offset equals the size, 5, so the full name is used.
    size_t shownFrom = codePointOffset(baseName, kStoreTrackPrefixLength);
    // A name without the prefix is shown whole.
    std::string shown = shownFrom < baseName.size() ? baseName.substr(shownFrom) : baseName;
    auto music = std::make_shared<reelforge::MusicProperty>();
    music->strMusicName = shown;
    music->url = core::URL::fileURL(folder + "/" + fileName);
    // Type 1 makes `reRootedMusicURL` look the track up by its stored URL string when a project is
    // resumed.
    music->intAudioType = 1;
    music->avMusicAsset = media::Asset::assetWithPath(folder + "/" + fileName);
    arrStoreMusic->push_back(music);
  }
  return *arrStoreMusic;
}

// ---- Projects ----

void SNVLDataController::createNewProjectWith(const Media& picked) {
  // The old content goes first, so a picked item without a video leaves the model empty and
  // creates no project.
  dataCntl->removeAllMediaProperty();
  auto asset = picked.getMediaVideoAsset();
  if (!asset || asset->path().empty()) {
    core::log("SNVLDataController => the picked item carries no video");
    return;
  }
  dataCntl->addVideoProperty(core::URL::fileURL(asset->path()), picked.isVideoTypeSlowMo());
  auto clip = getActiveVideoProperty();
  if (clip) {
    // Must come before `createNewProject` below, which is handed the clip's `imgThumbnail`.
    updateThumbImageFor(clip);
    clip->flVolume = 0.0;  // a new project starts with the clip's sound silent
  }
  if (auto slow = std::dynamic_pointer_cast<reelforge::SlowMoVideoProperty>(clip);
      slow && slow->mediaPropertyType == reelforge::kMediaPropertyTypeSlowMoVideo) {
    // A scale below 1 would make the divisor 1/0; such a clip plays at its own speed.
    auto scale = static_cast<int32_t>(std::trunc(picked.getSlowMoScale()));
    // The scale was truncated above: 4.7 gives make(1, 4), while 0.5 becomes 0 and is raised to 1.
    slow->setTimeSlowMoRangeDivisor(core::Time::make(1, std::max(scale, 1)));
    slow->setTimeSlowMoRange(picked.getSlowMoTimeRange());
    slow->setTimeSlowMoRangeActual(picked.getSlowMoTimeRange());
  }
  updateRenderSizeForSave(false);
  auto& defaults = core::UserDefaults::standard();
  // The counter is raised and stored before the name is built, so a number is not reused when
  // projects are deleted: a stored 4 gives "SNVL  5".
  int64_t number = defaults.integerForKey("TotalProjectCreated") + 1;
  defaults.setInteger("TotalProjectCreated", number);
  ProjectManager::shared()->createNewProject({fmt::format("SNVL  {}", number), clip ? clip->imgThumbnail : nullptr});
}

reelforge::VideoPropertyPtr SNVLDataController::getActiveVideoProperty() {
  // The active clip is the model's first media entry. While the model is empty, the clip found
  // last is returned; a first entry of another type makes the result null.
  if (dataCntl->getMediaPropertyCount() > 0)
    vpActive = std::dynamic_pointer_cast<reelforge::VideoProperty>(dataCntl->getMediaPropertyByIndex(0));
  return vpActive;
}

std::shared_ptr<media::Asset> SNVLDataController::getActiveAVAsset() {
  auto clip = getActiveVideoProperty();
  return clip ? clip->avVideoAsset : nullptr;
}

// Changes the clip object itself, so everyone who shares it sees the reset. The duration is
// derived after both ends are set, and its URL and asset stay as they are.
void SNVLDataController::setVideoProperty(const reelforge::VideoPropertyPtr& clip) {
  if (!clip) return;
  clip->boolGetThumbnails = false;
  clip->timeStart = core::Time::zero();
  clip->flLeftPosition = 0.0;
  clip->timeEnd = clip->avVideoAsset ? clip->avVideoAsset->duration() : core::Time::invalid();
  clip->flRightPosition = 0.0;
  clip->timeDuration = clip->timeEnd - clip->timeStart;
  clip->boolTrimmed = false;
  clip->flVolume = 0.0;
  clip->isFilterApplied = false;
  clip->intFilter = 0;
  clip->intFilterCategory = 0;
}

// Reopens the asset of each track in the model and gives the active project only those with audio.
// Without an active project the tracks are still renumbered, but no list is stored.
void SNVLDataController::updateMusicProperties() {
  std::vector<reelforge::MusicPropertyPtr> kept;
  int64_t serial = 0;
  for (int32_t i = 0; i < dataCntl->getMusicPropertyCount(); ++i) {
    auto music = dataCntl->getMusicPropertyByIndex(i);
    if (!music) continue;
    music->avMusicAsset = assetFor(music->url);
    if (!hasAudioTrack(music->avMusicAsset)) {
      core::log("NIL MUSIC");
      continue;
    }
    // Skipped tracks use up no number: if the second of three has no audio, the first and third
    // get 0 and 1. Resuming sorts by this value.
    music->intMusicSelected = serial++;
    kept.push_back(music);
  }
  if (auto active = ProjectManager::shared()->activeProject()) active->addMusics(kept);
}

void SNVLDataController::saveCurrentProject() {
  // Has to run first, so that the project holds the current music list when it is saved.
  updateMusicProperties();
  ProjectManager::shared()->saveCurrentProject();
}

// ---- Resume ----

int32_t SNVLDataController::getResumableStatusForSelectedProject() {
  int32_t status = updataResumableVideoProperties();
  // Music is added only once the clip is in place, since loading the clip clears the model.
  if (status != kResumable) return status;
  return updataResumableMusicProperties();
}

// Runs the same two steps as the status query, but without stopping early, and discards both
// results.
void SNVLDataController::setResumableProperties() {
  updataResumableVideoProperties();
  updataResumableMusicProperties();
}

int32_t SNVLDataController::updataResumableVideoProperties() {
  auto project = ProjectManager::shared()->activeProject();
  auto stored = project ? project->getVideoProperty() : nullptr;
  // Returns before the model is cleared, so a missing video leaves the content already loaded
  // there untouched.
  if (!stored || !stored->url || !ProjectManager::isProjectValid(*stored->url)) return kResumableVideoMissing;
  stored->avVideoAsset = media::Asset::assetWithPath(stored->url->path());
  // Clearing first makes the stored clip entry 0, which is where `getActiveVideoProperty` looks
  // for it.
  dataCntl->removeAllMediaProperty();
  dataCntl->addVideoPropertyWith(stored);
  auto clip = std::dynamic_pointer_cast<reelforge::VideoProperty>(dataCntl->getMediaPropertyByIndex(0));
  // Reads the active clip's asset, so it depends on the asset assigned above and on the clip
  // already being in the model.
  updateRenderSizeForSave(false);
  Project::retimeSlowMotionClip(clip);
  if (auto maskPath = project->maskVideoPath()) dataCntl->updateHumanMaskVideo(core::URL::fileURL(*maskPath));
  applyStoredAIList(project->getAIEffctListAsNSObject());
  return kResumable;
}

int32_t SNVLDataController::updataResumableMusicProperties() {
  auto project = ProjectManager::shared()->activeProject();
  auto stored = project ? project->getAllMusicProperty() : std::nullopt;
  // No active project, or a project without a music list, counts as fully resumable.
  if (!stored) return kResumable;
  int32_t status = kResumable;
  std::vector<reelforge::MusicPropertyPtr> musics;
  for (const auto& music : *stored) {
    if (music)
      musics.push_back(music);
    else
      status = kResumableMusicMissing;  // a record that does not decode
  }
  // Null records were left out above, so the comparison may dereference both sides. Being stable,
  // the sort keeps the stored order of tracks with equal numbers.
  std::stable_sort(musics.begin(), musics.end(),
                   [](const auto& a, const auto& b) { return a->intMusicSelected < b->intMusicSelected; });
  for (const auto& music : musics) {
    // A refused path is never opened.
    bool placed = processMusicUrlForNewResourcePath(music);
    music->avMusicAsset = placed ? assetFor(music->url) : nullptr;
    if (!hasAudioTrack(music->avMusicAsset)) {
      core::log("NIL MUSIC");
      // One unusable track changes the status but does not stop the rest from being added.
      status = kResumableMusicMissing;
      continue;
    }
    dataCntl->addMusicPropertyWith(music);
  }
  return status;
}

// ---- Music paths ----

core::URL SNVLDataController::getDocumentDirectoryURL() { return core::URL::fileURL(core::Paths::documents()); }

std::optional<core::URL> SNVLDataController::getBundlePathForMusic(const std::string& urlString) {
  constexpr std::string_view kDocuments = "Documents/";
  size_t first = urlString.find(kDocuments);
  bool twoParts = first != std::string::npos && urlString.find(kDocuments, first + 1) == std::string::npos;
  if (twoParts) {
    // Only "%20" is decoded; other escapes stay in the path as written.
    std::string relative = replaceAll(urlString.substr(first + kDocuments.size()), "%20", " ");
    auto path = core::safeJoin(core::Paths::documents(), relative);
    if (!path) return std::nullopt;
    return core::URL::fileURL(*path);
  }
  size_t slash = urlString.rfind('/');
  std::string name = replaceAll(slash == std::string::npos ? urlString : urlString.substr(slash + 1), "%20", " ");
  // Built-in tracks lie in the bundle's "StoreTracks" folder.
  for (const std::string& folder : {core::Paths::bundle() + "/StoreTracks", core::Paths::bundle()}) {
    auto path = core::safeJoin(folder, name);
    if (!path || name.find('/') != std::string::npos) return std::nullopt;
    std::error_code ec;
    // "StoreTracks" wins over the bundle root, and the file must exist. The Documents branch above
    // makes no such check, so a missing file there shows up only when the asset is opened.
    if (std::filesystem::is_regular_file(*path, ec)) return core::URL::fileURL(*path);
  }
  return std::nullopt;
}

std::optional<core::URL> SNVLDataController::reRootedMusicURL(const reelforge::MusicProperty& music) {
  if (!music.url) return std::nullopt;
  // Type 3 keeps its URL unchanged. Type 0, a recording, keeps only its file name, which is placed
  // under Documents/SNVL whatever folder was stored. Types 1 and 2 are resolved from the URL text,
  // and other types are refused.
  switch (music.intAudioType) {
    case 3:
      return music.url;
    case 0: {
      auto path = core::safeJoin(core::Paths::documents() + "/SNVL", music.url->lastPathComponent());
      if (!path) return std::nullopt;
      return core::URL::fileURL(*path);
    }
    case 1:
    case 2:
      return getBundlePathForMusic(music.url->absoluteString());
    default:
      return std::nullopt;
  }
}

bool SNVLDataController::processMusicUrlForNewResourcePath(const reelforge::MusicPropertyPtr& music) {
  if (!music) return false;
  auto url = reRootedMusicURL(*music);
  if (!url && music->url) core::log("CDM - refused stored music path: {}", music->url->absoluteString());
  // A refusal also clears the stored URL, so the old path cannot be opened later through this
  // record.
  music->url = url;
  core::log("CDM - Full targetDDPath: {}", url ? url->absoluteString() : std::string("(null)"));
  return url.has_value();
}

// ---- Sizes ----

core::Size SNVLDataController::getVideoActualSizeFromAsset(const std::shared_ptr<media::Asset>& asset) {
  std::vector<std::shared_ptr<media::AssetTrack>> tracks;
  if (asset) tracks = asset->tracksWithMediaType(media::MediaType::Video);
  if (tracks.empty()) return {};
  core::Size n = tracks.front()->naturalSize();
  core::AffineTransform t = tracks.front()->preferredTransform();
  // Applies the rotation and scale of the track's transform but not its translation. The result
  // can be negative: 1920 x 1080 with a=0, b=1, c=-1, d=0 gives -1080 x 1920, so callers that need
  // lengths must take absolute values.
  return {n.width * t.a + n.height * t.c, n.width * t.b + n.height * t.d};
}

// Fits the clip into a square of `maxSize` without enlarging it. With a limit of 1280, 2000 x 3000
// first becomes 1280 x 1920, then 853.33 x 1280, and is returned as 853 x 1280.
core::Size SNVLDataController::getVideoSizeFromAsset(const std::shared_ptr<media::Asset>& asset, double maxSize) {
  core::Size shown = getVideoActualSizeFromAsset(asset);
  double width = std::fabs(shown.width), height = std::fabs(shown.height);
  if (width > maxSize) {
    // Height is scaled first because the ratio needs the width before it is overwritten; the
    // second step mirrors this.
    height = height / width * maxSize;
    width = maxSize;
  }
  if (height > maxSize) {
    width = width / height * maxSize;
    height = maxSize;
  }
  return {std::trunc(width), std::trunc(height)};
}

void SNVLDataController::updateRenderSizeForSave(bool forSave) {
  // The longer side is capped at 3840 for saving and at 1280 otherwise. Without an active asset
  // the model receives an empty size.
  core::Size size = getVideoSizeFromAsset(getActiveAVAsset(), forSave ? 3840 : 1280);
  core::log("RENDER SIZE {{{}, {}}}", size.width, size.height);
  dataCntl->setDynamicRenderSize(size);
}

core::Size SNVLDataController::getCurrentVideoSize() { return getVideoActualSizeFromAsset(getActiveAVAsset()); }

// ---- Recordings ----

std::string SNVLDataController::getNameForRecordedMusic() {
  auto project = ProjectManager::shared()->activeProject();
  // Each project counts its own recordings through its guid; without an active project the bare
  // prefix serves as a common key.
  std::string key = "RECORDED_VIDEO_NO_" + (project ? project->guid() : std::string());
  auto& defaults = core::UserDefaults::standard();
  int64_t number = defaults.integerForKey(key) + 1;
  // Stored at once, so a number is used up even if the recording is never kept: a stored 2 gives
  // "Recorded_3".
  defaults.setInteger(key, number);
  return fmt::format("Recorded_{}", number);
}

void SNVLDataController::updateCurrentProjectPosition() { ProjectManager::shared()->updateCurrentProjectPosition(); }

void SNVLDataController::clearRequiredThings() {
  auto project = ProjectManager::shared()->activeProject();
  auto musics = project ? project->getAllMusicProperty() : std::nullopt;
  if (!musics) return;
  // Walks the project's stored list, not the model's, and may pass null records, which the callee
  // ignores.
  for (const auto& music : *musics) clearMemoryForMusicProperty(music);
}

void SNVLDataController::clearMemoryForMusicProperty(const reelforge::MusicPropertyPtr& music) {
  // Only type 0 has a file of its own to delete; bundled and other tracks are left alone.
  if (!music || music->intAudioType != 0 || !music->url) return;
  // Recordings live in Documents/SNVL; a stored path anywhere else is never deleted.
  std::string path = music->url->isFileURL() ? music->url->path() : std::string();
  if (!core::isInside(core::Paths::documents() + "/SNVL", path)) {
    core::log("Remove Record Music ERROR => {} lies outside the recordings folder", music->url->absoluteString());
    return;
  }
  std::error_code ec;
  // `remove` returns false without an error code when the file does not exist, so that case needs
  // its own text in the log.
  if (std::filesystem::remove(path, ec) && !ec)
    core::log("Remove Record Music => {}", music->url->absoluteString());
  else
    core::log("Remove Record Music ERROR => {}", ec ? ec.message() : std::string("no such file"));
}

}  // namespace sonvelle
