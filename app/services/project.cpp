/*
 * Stores a project's clip, mask file name, effect list and music as child records that point back
 * to it through parentGuid, and removes them together with its files. The clip, mask and effect
 * list are single values: child(), addChild() and setChild() find or insert the record and keep a
 * pointer to it. Music is a list of records, replaced as a whole and cached until it is next
 * removed. Changes live in the managed object context until it is saved, so the order of edits,
 * saves and file deletions matters.
 */
#include "app/services/project.h"

#include <filesystem>

#include "app/services/clip_editor_link.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/gpu/image.h"

namespace sonvelle {

namespace {

// When several records share the parent, the first one read wins; with no match the result is
// null.
template <class T>
std::shared_ptr<T> firstChild(const std::string& guid, const std::shared_ptr<wickbase::ManagedObjectContext>& context) {
  auto found = wickbase::MRCoreObject::read<T>({{"parentGuid", guid}}, context);
  return found.empty() ? nullptr : found.front();
}

}  // namespace

// A failed save is only logged, so callers cannot tell; remove() therefore saves by itself to see
// the result.
void Project::saveContext() {
  auto context = managedObjectContext();
  if (!context) return;
  core::Error error;
  if (!context->save(&error)) core::log("ERROR {}", error.describe());
}

void Project::save() { saveContext(); }

bool Project::remove() {
  // The deletion reaches the disk before any file goes: a crash in between must not bring the
  // project back without its mask movie.
  std::optional<std::string> maskPath = maskVideoPath();
  // Both paths are taken before the records go, since the mask's name is stored in a child record.
  std::string thumbnail = thumbPath();
  auto context = managedObjectContext();
  if (!context) return false;
  std::string projectGuid = guid();
  // Without a guid nothing ties children to this project, so only its own record is deleted.
  if (!projectGuid.empty()) {
    for (auto& c : read<VideoPropertyDTO>({{"parentGuid", projectGuid}}, context)) c->deleteFromContext();
    for (auto& c : read<MaskDTO>({{"parentGuid", projectGuid}}, context)) c->deleteFromContext();
    for (auto& c : read<AIEffectListDTO>({{"parentGuid", projectGuid}}, context)) c->deleteFromContext();
    for (auto& c : read<MusicPropertyDTO>({{"parentGuid", projectGuid}}, context)) c->deleteFromContext();
  }
  deleteFromContext();
  core::Error error;
  if (!context->save(&error)) {
    core::log("ERROR {}", error.describe());
    return false;  // the files stay with the record, which may come back
  }
  // From here on the project counts as removed: a file that is missing or cannot be deleted is not
  // reported to the caller.
  if (maskPath) removeFileAtPath(*maskPath);
  removeFileAtPath(thumbnail);
  return true;
}

bool Project::removeFileAtPath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as present,
  // and the removal below takes the link itself.
  if (!fs::exists(fs::symlink_status(path, ec))) return false;
  std::string name = fs::path(path).filename().string();
  // remove() can return false with no error code when the file vanished after the check, hence the
  // fallback text in the log.
  if (!fs::remove(path, ec) || ec) {
    core::log("removeProject : {}", ec ? ec.message() : std::string("not removed"));
    return false;
  }
  core::log("removeProject : {} Removed Successfully", name);
  return true;
}

// Only a successful load is kept. With no file, or one that does not load, the result is empty and
// the next call tries again.
reelforge::Image Project::thumbImage() {
  if (!thumbImage_) {
    std::error_code ec;
    if (std::filesystem::exists(thumbPath(), ec)) {
      if (auto image = gpu::Image::load(thumbPath())) thumbImage_ = image->pixels;
    }
  }
  return thumbImage_;
}

std::string Project::getImagePath(const std::string& fileName) { return core::Paths::documents() + "/" + fileName; }

// Rewrites the clip's times in its asset's timescale, in place. At a timescale of 600, a start of
// 1.5 s becomes 900/600.
void Project::retimeSlowMotionClip(const std::shared_ptr<reelforge::VideoProperty>& clip) {
  if (!clip || clip->mediaPropertyType != reelforge::kMediaPropertyTypeSlowMoVideo) return;
  auto slow = std::dynamic_pointer_cast<reelforge::SlowMoVideoProperty>(clip);
  auto asset = clip->avVideoAsset;
  if (!asset && clip->url) asset = media::Asset::assetWithPath(clip->url->path());
  int32_t timescale = asset ? asset->duration().timescale : 0;
  // Without an asset there is no timescale to move to; the times stay as they are rather than
  // becoming invalid.
  if (timescale <= 0 || !asset->duration().isNumeric()) return;
  clip->timeStart = core::Time::makeWithSeconds(clip->timeStart.seconds(), timescale);
  clip->timeEnd = core::Time::makeWithSeconds(clip->timeEnd.seconds(), timescale);
  // Taken from the converted ends, not converted on its own, so that start plus duration still
  // meets the end after rounding.
  clip->timeDuration = clip->timeEnd - clip->timeStart;
  if (slow) slow->updateSlowMoRange();
}

// Queries once and keeps the record found. A null result is not remembered, so a later call looks
// again.
template <class Child>
std::shared_ptr<Child> Project::child(std::shared_ptr<Child>& kept) {
  if (!kept) kept = firstChild<Child>(guid(), managedObjectContext());
  return kept;
}

// Inserts without looking for an existing record, then makes the new one the kept one and saves.
// If the insert fails, the kept record stays as it was.
template <class Child, class Value>
void Project::addChild(std::shared_ptr<Child>& kept, const Value& value) {
  auto added = ProjectChildRecord::insertChild<Child>(managedObjectContext(), guid());
  if (!added) return;
  added->setValue(value);
  kept = added;
  saveContext();
}

// Reuses the existing record when there is one. That branch does not call saveContext(), whereas
// adding does.
template <class Child, class Value>
void Project::setChild(std::shared_ptr<Child>& kept, const Value& value) {
  if (auto existing = child(kept))
    existing->setValue(value);
  else
    addChild(kept, value);
}

// The caller's own clip is retimed here, not a copy.
void Project::addVideo(const std::shared_ptr<reelforge::VideoProperty>& clip) {
  retimeSlowMotionClip(clip);
  addChild(video_, clip);
}

std::shared_ptr<reelforge::VideoProperty> Project::getVideoProperty() {
  auto stored = child(video_);
  return stored ? stored->value() : nullptr;
}

void Project::setVideoProperty(const std::shared_ptr<reelforge::VideoProperty>& clip) {
  // The record is handed a copy, so the caller's clip object is not the one passed on; a null clip
  // is passed on as null.
  setChild(video_, clip ? std::dynamic_pointer_cast<reelforge::VideoProperty>(clip->copy()) : nullptr);
}

// Replaces the whole list: old records go first, and the single save at the end covers both
// deletions and inserts. An invalid entry is logged and skipped without stopping the rest.
void Project::addMusics(const std::vector<std::shared_ptr<reelforge::MusicProperty>>& musics) {
  removeAllMusicProperties();
  auto context = managedObjectContext();
  const std::string projectGuid = guid();
  for (const auto& music : musics) {
    if (!music || projectGuid.empty() || !context) {
      core::log("ProjectSaving => MusicProperty Invalid");
      continue;
    }
    auto child = ProjectChildRecord::insertChild<MusicPropertyDTO>(context, projectGuid);
    if (!child) {
      core::log("ProjectSaving => MusicProperty Invalid");
      continue;
    }
    child->setValue(music);
    core::log("ProjectSaving => MusicProperty insertIntoContext");
  }
  saveContext();
}

// No guid gives nullopt, while a project without music gives an empty list. The list is read once
// and then served from musics_.
std::optional<std::vector<std::shared_ptr<reelforge::MusicProperty>>> Project::getAllMusicProperty() {
  const std::string projectGuid = guid();
  if (projectGuid.empty()) return std::nullopt;
  if (!musics_) {
    std::vector<std::shared_ptr<reelforge::MusicProperty>> records;
    for (const auto& child : read<MusicPropertyDTO>({{"parentGuid", projectGuid}}, managedObjectContext()))
      records.push_back(child->value());
    musics_ = std::move(records);
  }
  return musics_;
}

// Leaves saving to the caller. Dropping musics_ makes the next getAllMusicProperty() read the
// records again.
void Project::removeAllMusicProperties() {
  const std::string projectGuid = guid();
  auto context = managedObjectContext();
  if (projectGuid.empty() || !context) return;
  for (auto& child : read<MusicPropertyDTO>({{"parentGuid", projectGuid}}, context)) child->deleteFromContext();
  musics_.reset();
}

void Project::addMaskVideo(const std::optional<std::string>& fileName) { addChild(mask_, fileName); }

void Project::setHumanMaskVideo(const std::optional<std::string>& fileName) { setChild(mask_, fileName); }

std::optional<std::string> Project::getHumanMaskVideo() {
  auto stored = child(mask_);
  return stored ? stored->value() : std::nullopt;
}

// A missing, empty or refused name gives nullopt, in which case remove() leaves mask files alone.
std::optional<std::string> Project::maskVideoPath() {
  auto name = getHumanMaskVideo();
  if (!name || name->empty()) return std::nullopt;
  auto path = core::safeJoin(ClipEditorLink::shared()->getDDPathToStoreMaskVideo(), *name);
  if (!path) core::log("Project => mask file name refused: {}", *name);
  return path;
}

// Inserts a new record each time, unlike the setter below, which changes the existing one if it
// finds it.
void Project::addAIEffectListAsNSObject(const std::optional<core::Value>& list) { addChild(aiList_, list); }

void Project::setAIEffectListAsNSObject(const std::optional<core::Value>& list) { setChild(aiList_, list); }

std::optional<core::Value> Project::getAIEffctListAsNSObject() {
  auto stored = child(aiList_);
  return stored ? stored->value() : std::nullopt;
}

}  // namespace sonvelle
