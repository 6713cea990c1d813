/*
 * Passes timeline edits, selection and filter choices on to one process-wide store, adding index
 * and null checks, matching transitions and redraw updates. Calls that change the media list or a
 * clip's filter write to the store first and then call publishRenderState. The filter catalogue is
 * read from the bundle's folders and kept under its own mutex, and the renderer is a weak link
 * under another. The selected indexes decide where copy, split and filter calls act. The instance
 * must come from sharedInstance, whose init sets the data link that the forwarding methods
 * dereference.
 */
#include "reelforge/model/facade/data_controller.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/media/asset.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "reelforge/model/core_data.h"
#include "reelforge/model/image_to_video_converter.h"
#include "reelforge/model/music_property.h"
#include "reelforge/model/image_property.h"
#include "reelforge/model/img_video_property.h"
#include "reelforge/model/transition_property.h"
#include "reelforge/model/video_composition_property.h"
#include "reelforge/model/video_property.h"

namespace reelforge {

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, so the lock is ready even when sharedInstance is
// called while other globals are still being set up.
std::mutex& classLock() {
  static std::mutex lock;
  return lock;
}

// Entries of a folder by name, sorted so that the catalogue is the same on every machine.
std::vector<std::string> sortedListing(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A folder that is missing or cannot be opened gives an empty list, not an exception, because
  // the iterator reports through ec.
  if (ec) return names;
  for (const auto& entry : it) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Matches a turn of 90 degrees either way and compares exactly, so a half turn or a scaled matrix
// is not a match. The translation part is ignored.
bool isQuarterTurn(const core::AffineTransform& t) {
  return (t.a == 0 && t.b == 1 && t.c == -1 && t.d == 0) || (t.a == 0 && t.b == -1 && t.c == 1 && t.d == 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Instance

std::shared_ptr<DataController> DataController::sharedInstance() {
  static std::shared_ptr<DataController> instance;
  // Held through init as well, so a second thread cannot receive the controller before its data
  // link is set. std::mutex is not recursive: anything init reaches must not call sharedInstance,
  // or it would deadlock.
  std::lock_guard<std::mutex> guard(classLock());
  if (!instance) {
    instance.reset(new DataController());
    instance->init();
  }
  return instance;
}

// Makes no second controller: it returns the shared one after running init again, which rereads
// the catalogue and replaces whatever the catalogue setters had stored.
std::shared_ptr<DataController> DataController::allocInit() {
  auto instance = sharedInstance();
  instance->init();
  return instance;
}

// May run again on a live controller. The link is written only when it differs, so a repeat leaves
// alone the pointer that another queue may be reading.
DataController& DataController::init() {
  // The store is one instance for the process; the renderer reads this link on its own queue.
  if (auto store = CoreData::sharedInstance(); store != data) data = std::move(store);
  storeAllFiltername();
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Filter catalogue

void DataController::storeAllFiltername() {
  fs::path root = fs::path(core::Paths::bundle()) / "filters";
  // Both lists are built in locals and moved in under the lock at the end, so readers do not wait
  // for the disk and never see a half-filled catalogue.
  std::vector<std::vector<std::string>> categories;
  std::vector<std::string> names;
  for (const auto& name : sortedListing(root)) {
    names.push_back(name);
    std::vector<std::string> filters = sortedListing(root / name);
    // The first three entries of a category folder are not filters.
    if (filters.size() > 3) {
      // The listing is sorted, so the entries dropped are the first three by name: from a, b, c,
      // d, e the filters d and e remain, and filter 0 is d.
      filters.erase(filters.begin(), filters.begin() + 3);
    } else {
      // The category keeps its place with an empty list, so one index means the same category in
      // both arrays.
      filters.clear();
    }
    categories.push_back(std::move(filters));
  }
  std::lock_guard guard(catalogueMutex_);
  arrFilterCategory = std::move(categories);
  arrFilterCategoryName = std::move(names);
}

// Returns a copy made under the lock, so the caller can walk it while another thread replaces the
// catalogue.
std::vector<std::vector<std::string>> DataController::getArrFilterCategory() const {
  std::lock_guard guard(catalogueMutex_);
  return arrFilterCategory;
}

std::vector<std::string> DataController::getArrFilterCategoryName() const {
  std::lock_guard guard(catalogueMutex_);
  return arrFilterCategoryName;
}

void DataController::setArrFilterCategory(std::vector<std::vector<std::string>> value) {
  std::lock_guard guard(catalogueMutex_);
  arrFilterCategory = std::move(value);
}

void DataController::setArrFilterCategoryName(std::vector<std::string> value) {
  std::lock_guard guard(catalogueMutex_);
  arrFilterCategoryName = std::move(value);
}

std::optional<std::string> DataController::lookupImagePathForFilterCategory(int64_t category, int64_t filter) const {
  std::lock_guard guard(catalogueMutex_);
  // Both sizes are tested because the two setters lock and replace their arrays separately, so the
  // lengths may differ between those calls.
  if (category < 0 || category >= static_cast<int64_t>(arrFilterCategoryName.size()) ||
      category >= static_cast<int64_t>(arrFilterCategory.size())) {
    return std::nullopt;
  }
  const auto& filters = arrFilterCategory[static_cast<size_t>(category)];
  if (filter < 0 || filter >= static_cast<int64_t>(filters.size())) return std::nullopt;
  // The path is relative to the bundle folder. It is only put together from the names; no check is
  // made that the file exists.
  return "filters/" + arrFilterCategoryName[static_cast<size_t>(category)] + "/" +
         filters[static_cast<size_t>(filter)] + "/lookup.png";
}

void DataController::compositionFilterCategory(int64_t category, int64_t filter) {
  if (!core::Queue::isMain()) {
    core::log("compositionFilterCategory: Context level errors: not in main thread");
    return;
  }
  (void)lookupImagePathForFilterCategory(category, filter);
}

// ---------------------------------------------------------------------------------------------
// Filter choices

namespace {

// A lookup filter and a glitch exclude each other: this and applyGlitch each clear the other's
// fields. Since 0 is also a valid category and filter index, the flags tell whether a choice is in
// force, not the numbers.
void applyLookupFilter(VideoProperty& clip, int64_t category, int64_t filter) {
  clip.intFilterCategory = category;
  clip.intFilter = filter;
  clip.isFilterApplied = true;
  clip.intGlitchFilter = 0;
  clip.isGlitchApplied = false;
}

void applyGlitch(VideoProperty& clip, int64_t glitch) {
  clip.intGlitchFilter = glitch;
  clip.isGlitchApplied = true;
  clip.intFilterCategory = 0;
  clip.intFilter = 0;
  clip.isFilterApplied = false;
}

}  // namespace

void DataController::updateVideoPropertyWithAppliedFilterCategory(int64_t category, int64_t filter) {
  // A selection that is out of range or names a plain image gives null; no clip changes then, but
  // the state is still published.
  if (auto clip = getSelectedMediaProperty()) applyLookupFilter(*clip, category, filter);
  publishRenderState();
}

void DataController::updateAllVideoPropertyWithAppliedFilterCategory(int64_t category, int64_t filter) {
  for (int32_t i = 0; i < getMediaPropertyCount(); ++i) {
    // Records that are not video clips fail the cast and are passed over, so a mixed timeline
    // needs no separate test.
    if (auto clip = std::dynamic_pointer_cast<VideoProperty>(getMediaPropertyByIndex(i))) {
      applyLookupFilter(*clip, category, filter);
    }
  }
  publishRenderState();
}

void DataController::updateVideoPropertyWithAppliedGLitchFilter(int64_t glitch) {
  if (auto clip = getSelectedMediaProperty()) applyGlitch(*clip, glitch);
  publishRenderState();
}

void DataController::updateAllVideoPropertyWithAppliedGLitchFilter(int64_t glitch) {
  for (int32_t i = 0; i < getMediaPropertyCount(); ++i) {
    if (auto clip = std::dynamic_pointer_cast<VideoProperty>(getMediaPropertyByIndex(i))) applyGlitch(*clip, glitch);
  }
  publishRenderState();
}

// ---------------------------------------------------------------------------------------------
// Timeline

int32_t DataController::getMediaPropertyCount() const { return data->getMediaPropertyCount(); }
int32_t DataController::getMusicPropertyCount() const { return data->getMusicPropertyCount(); }

MediaPropertyPtr DataController::getMediaPropertyByIndex(int32_t index) const {
  return data->getMediaPropertyByIndex(index);
}

MusicPropertyPtr DataController::getMusicPropertyByIndex(int32_t index) const {
  return data->getMusicPropertyByIndex(index);
}

// Every change of the media list republishes the renderer's copy of the clips' choices: a
// restored or added clip is drawn with its own filter before any build.
void DataController::addMediaProperty(const MediaPropertyPtr& record) {
  data->addMediaProperty(record);
  publishRenderState();
}

void DataController::removeMediaPropertyByIndex(int32_t index) {
  data->removeMediaPropertyByIndex(index);
  publishRenderState();
}

bool DataController::insertMediaProperty(const MediaPropertyPtr& record, int32_t index) {
  // An index equal to the count is accepted and means the end of the list. A refused call changes
  // neither clips nor transitions.
  if (!record || index < 0 || index > getMediaPropertyCount()) return false;
  // The clip gets a transition of zero length at the same index, so the transitions behind it
  // shift together with their clips. isTransitionPropertyOfIndex reports such an entry as no
  // transition.
  auto transition = std::make_shared<TransitionProperty>();
  transition->transitionType = 0;
  transition->flTransitionThumbnailPositionX = 0.0;
  transition->flDuration = 0.0;
  transition->timeDuration = core::Time::zero();
  data->insertTransitionProperty(transition, index);
  data->insertMediaProperty(record, index);
  publishRenderState();
  return true;
}

bool DataController::swapMediaPropertyFirstIndex(int32_t first, int32_t second) {
  const bool swapped = data->swapMediaPropertyFirstIndex(first, second);
  publishRenderState();
  return swapped;
}

bool DataController::swapMusicPropertyFirstIndex(int32_t first, int32_t second) {
  // Both indexes must name existing records; with two records only 0 and 1 pass. A refused swap
  // never reaches the store.
  int32_t count = getMusicPropertyCount();
  if (first < 0 || second < 0 || first >= count || second >= count) return false;
  return data->swapMusicPropertyFirstIndex(first, second);
}

void DataController::addVideoProperty(const core::URL& url, bool asSlowMoVideo) {
  data->addVideoProperty(url, asSlowMoVideo);
  publishRenderState();
}

void DataController::addVideoPropertyWith(const VideoPropertyPtr& record) {
  if (record) data->addVideoPropertyWith(record);
  publishRenderState();
}

void DataController::addMusicProperty(const MusicPropertyPtr& record) {
  if (!record) return;
  data->addMusicProperty(record);
  // Selects the last record, so calls on the selected music act on that one. The other ways of
  // adding music here leave the selection as it was.
  intSelectedMusicIndex = getMusicPropertyCount() - 1;
}

void DataController::addMusicPropertyWithURL(const core::URL& url) { data->addMusicPropertyWithURL(url); }

void DataController::addMusicPropertyWithAsset(const std::shared_ptr<media::Asset>& asset) {
  if (asset) data->addMusicPropertyWithAsset(asset);
}

void DataController::addMusicPropertyWith(const MusicPropertyPtr& record) {
  if (record) data->addMusicPropertyWith(record);
}

bool DataController::insertMusicProperty(const MusicPropertyPtr& record, int32_t index) {
  if (!record || index < 0 || index > getMusicPropertyCount()) return false;
  data->insertMusicProperty(record, index);
  return true;
}

void DataController::removeMusicPropertyByIndex(int32_t index) { data->removeMusicPropertyByIndex(index); }

void DataController::addTransitionProperty(const TransitionPropertyPtr& record) {
  if (record) data->addTransitionProperty(record);
}

bool DataController::insertTransitionProperty(const TransitionPropertyPtr& record, int32_t index) {
  // Inserting allows one index more than removing: with three transitions, insert takes 0 to 3 and
  // remove takes 0 to 2.
  if (!record || index < 0 || index > static_cast<int32_t>(data->getAllTransitionProperty().size())) return false;
  data->insertTransitionProperty(record, index);
  return true;
}

bool DataController::removeTransitionPropertyByIndex(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(data->getAllTransitionProperty().size())) return false;
  data->removeTransitionPropertyByIndex(index);
  return true;
}

std::vector<TransitionPropertyPtr> DataController::getAllTransitionProperty() const {
  return data->getAllTransitionProperty();
}

void DataController::removeAllMediaProperty() {
  data->removeAllMediaProperty();
  publishRenderState();
}

std::shared_ptr<VideoCompositionProperty> DataController::getVideoCompositionProperty() const {
  return data->getVideoCompositionProperty();
}

int32_t DataController::getOrientationType() const { return data->getOrientationType(); }
int32_t DataController::getOutputQualityType() const { return data->getOutputQualityType(); }

void DataController::updateHumanMaskVideo(const core::URL& url) { data->updateHumanMaskVideo(url); }

std::optional<core::URL> DataController::getHUmanMaskVideoUrl() const { return data->getHUmanMaskVideoUrl(); }

VideoPropertyPtr DataController::getHumanMaskVideoProperty() const { return data->getHumanMaskVideoProperty(); }

void DataController::startFilterSelection(int64_t effect, int64_t category, core::Time time) {
  data->startFilterSelection(effect, category, time);
}

void DataController::endFilterSelection(int64_t effect, int64_t category, core::Time time) {
  data->endFilterSelection(effect, category, time);
}

std::vector<AIFilterTimeRange> DataController::getAIFilterTimeRanges() const {
  // The caller gets its own vector; changes to it reach the store only through
  // setAIFilterTimeRanges.
  return std::vector<AIFilterTimeRange>(data->getAIFilterTimeRanges());
}

void DataController::setAIFilterTimeRanges(const std::vector<AIFilterTimeRange>& ranges) {
  data->setAIFilterTimeRanges(ranges);
}

void DataController::clearAllAIFilters() { data->clearAllAIFilters(); }

// ---------------------------------------------------------------------------------------------
// Kind tests and typed getters

bool DataController::isVideoPropertyOfIndex(int32_t index) const {
  return std::dynamic_pointer_cast<VideoProperty>(getMediaPropertyByIndex(index)) != nullptr;
}

bool DataController::isImagePropertyOfIndex(int32_t index) const {
  return std::dynamic_pointer_cast<ImageProperty>(getMediaPropertyByIndex(index)) != nullptr;
}

bool DataController::isTransitionPropertyOfIndex(int32_t index) const {
  auto transition = data->getTransitionPropertyByIndex(index);
  // Length is held in two fields and both must be non-zero, so clearing either one, or setting
  // shouldIgnore, is enough to switch a transition off.
  return transition && !transition->shouldIgnore && transition->timeDuration != core::Time::zero() &&
         transition->flDuration != 0.0;
}

VideoPropertyPtr DataController::getVideoPropertyOfIndex(int32_t index) const {
  return getVideoPropertyForMediaIndex(index);
}

VideoPropertyPtr DataController::getVideoPropertyForMediaIndex(int64_t index) const {
  if (index < 0 || index >= getMediaPropertyCount()) return nullptr;
  // The range test has to come before this narrowing: an index of 4294967296 would otherwise
  // become 0 and return the first clip.
  auto record = getMediaPropertyByIndex(static_cast<int32_t>(index));
  if (!record) return nullptr;
  // The type field decides before the class does: a record with any other type gives null even if
  // it is a VideoProperty, whereas isVideoPropertyOfIndex looks at the class alone.
  switch (record->mediaPropertyType) {
    case kMediaPropertyTypeVideo:
      core::log("Media {}: VideoProperty", index);
      break;
    case kMediaPropertyTypeSlowMoVideo:
      core::log("Media {}: SlowMoVideoProperty", index);
      break;
    case kMediaPropertyTypeImgVideo:
      core::log("Media {}: ImageProperty", index);
      break;
    default:
      return nullptr;
  }
  return std::dynamic_pointer_cast<VideoProperty>(record);
}

ImagePropertyPtr DataController::getImagePropertyOfIndex(int32_t index) const {
  return std::dynamic_pointer_cast<ImageProperty>(getMediaPropertyByIndex(index));
}

TransitionPropertyPtr DataController::getTransitionPropertyOfIndex(int32_t index) const {
  return data->getTransitionPropertyByIndex(index);
}

int32_t DataController::getVideoPropertyCount() const {
  int32_t count = 0;
  // Counted anew on each call from the class of each record, so there is no stored total to keep
  // in step with edits.
  for (int32_t i = 0; i < getMediaPropertyCount(); ++i) count += isVideoPropertyOfIndex(i) ? 1 : 0;
  return count;
}

// ---------------------------------------------------------------------------------------------
// Selection and editing

VideoPropertyPtr DataController::getSelectedMediaProperty() const {
  // Null when the index is out of range or the record is not a video kind, so callers have to test
  // the result.
  return getVideoPropertyOfIndex(intSelectedMediaIndex);
}

MusicPropertyPtr DataController::getSelectedMusicProperty() const {
  return data->getMusicPropertyByIndex(intSelectedMusicIndex);
}

ThemePropertyPtr DataController::getSelectedThemeProperty() const {
  return data->getThemePropertyByIndex(intSelectedThemeIndex);
}

void DataController::copySelectedMusic() {
  auto music = getSelectedMusicProperty();
  if (!music) return;
  auto copy = std::dynamic_pointer_cast<MusicProperty>(music->copy());
  // The copy goes right after the original, and the selected index still names the original.
  if (copy) data->insertMusicProperty(copy, intSelectedMusicIndex + 1);
}

void DataController::copySelectedMedia() {
  const int32_t s = intSelectedMediaIndex;
  auto record = getMediaPropertyByIndex(s);
  if (!record) return;
  MediaPropertyPtr copy;
  switch (record->mediaPropertyType) {
    case kMediaPropertyTypeVideo:
    case kMediaPropertyTypeSlowMoVideo:
    case kMediaPropertyTypeImage:
      copy = record->copy();
      break;
    case kMediaPropertyTypeImgVideo: {
      auto source = std::dynamic_pointer_cast<ImgVideoProperty>(record);
      auto clip = source ? std::dynamic_pointer_cast<ImgVideoProperty>(source->copy()) : nullptr;
      // Leaves before anything is inserted, so a failed copy adds neither a clip nor a transition.
      if (!clip) return;
      std::string name = clip->getImgVideoSavingName();
      auto& converter = MRImageToVideoConverter::sharedInstance();
      std::string path = converter.getSavePathForVideoName(name);
      core::log("URL {}", source->url ? source->url->absoluteString() : std::string("(null)"));
      // This kind of clip has a movie file behind it, so the file is duplicated under the copy's
      // own saving name. The copy's url changes only once the duplicate has been written.
      if (source->url && !path.empty() && converter.copyImgVideoAtPath(source->url->path(), path)) {
        clip->url = core::URL::fileURL(path);
        core::log("COPY URL {}", clip->url->absoluteString());
      }
      copy = clip;
      break;
    }
    default:
      return;
  }
  if (!copy) return;
  // Placed at the original's own index, unlike copied music: the original moves to s + 1 and the
  // selected index now names the copy.
  data->insertMediaProperty(copy, s);
  auto transition = std::make_shared<TransitionProperty>();
  // A zero here is enough for isTransitionPropertyOfIndex to report no transition, whatever
  // timeDuration holds.
  transition->flDuration = 0.0;
  transition->transitionType = 0;
  data->insertTransitionProperty(transition, s);
  publishRenderState();
}

// Clip keeps the later part and a copy takes the earlier one: 2 to 10 split at 6 gives a copy of 2
// to 6 and leaves clip with 6 to 10. The copy is inserted at the selected index, so clip must be
// the selected record for the halves to end up side by side and in order.
bool DataController::splitVideo(const VideoPropertyPtr& clip, core::Time splitTime) {
  const int32_t s = intSelectedMediaIndex;
  // The tests and the copy come before the first write to clip, so a refused split leaves it
  // whole. The index test matches the one in insertMediaProperty, so the insert at the end is not
  // refused after clip has been cut.
  if (!clip || s < 0 || s > getMediaPropertyCount()) return false;
  // A split outside the kept part would leave a half of negative length.
  if (!(splitTime > clip->timeStart && splitTime < clip->timeEnd)) return false;
  auto first = std::dynamic_pointer_cast<VideoProperty>(clip->copy());
  if (!first) return false;

  // Makes a half a clip in its own right: its new bounds also become the actual ones and it no
  // longer counts as trimmed. It reads timeStart and timeEnd, so the moved bound must be set
  // before the call.
  auto reset = [](VideoProperty& half) {
    half.timeDuration = half.timeEnd - half.timeStart;
    half.actualTimeStart = half.timeStart;
    half.actualTimeEnd = half.timeEnd;
    half.boolTrimmed = false;
    half.timeDurationWithTranx = half.timeDuration;
    half.setTimeSpeedDivisor(half.timeSpeedDivisor);
  };
  clip->timeStart = splitTime;
  reset(*clip);
  first->timeEnd = splitTime;
  reset(*first);
  if (auto slow = std::dynamic_pointer_cast<SlowMoVideoProperty>(clip);
      slow && clip->mediaPropertyType == kMediaPropertyTypeSlowMoVideo) {
    // Runs after reset, once this half has its new bounds and durations; the copy gets the same
    // treatment below.
    slow->updateSlowMoRange();
  }
  if (auto slow = std::dynamic_pointer_cast<SlowMoVideoProperty>(first);
      slow && first->mediaPropertyType == kMediaPropertyTypeSlowMoVideo) {
    slow->updateSlowMoRange();
  }
  // Only the later half starts at a new time; the copy still begins at the old timeStart.
  updateColViewVideoCellImage(clip);
  return insertMediaProperty(first, s);
}

void DataController::removeProjectInformation() {
  removeAllMediaProperty();
  selectedProjectGuid.reset();
  // intSelectedMediaIndex is not reset here and may point past the emptied list;
  // getVideoPropertyForMediaIndex answers null for that.
  intSelectedThemeIndex = 0;
  setRenderSizeWithOrientation(0, 0);
}

// ---------------------------------------------------------------------------------------------
// Values kept for the app

std::optional<std::string> DataController::applicationCacheDirectory() const {
  std::string caches = core::Paths::caches();
  if (caches.empty()) return std::nullopt;
  return caches;
}

std::string DataController::getDDPathToStoreOutputVideo() const {
  std::string path = core::Paths::documents() + "/Videos";
  std::error_code ec;
  // Creates a single level, so the documents folder must already exist. A failure goes into ec and
  // the path is returned all the same, so having the path does not prove the folder is there.
  if (!fs::exists(path, ec)) fs::create_directory(path, ec);
  return path;
}

void DataController::deleteAllStoredOutputVideos() {
  std::string folder = getDDPathToStoreOutputVideo();
  // The Videos entry could be a link to somewhere else, and the loop below deletes whatever it
  // lists, so the resolved place must lie within the documents folder before anything is removed.
  if (!core::isInsideResolved(core::Paths::documents(), folder, true)) {
    core::log("FAILED: {} leads out of the documents folder", folder);
    return;
  }
  // Names are collected before the first removal, so the loop does not walk a directory that is
  // changing under it.
  std::vector<std::string> items = sortedListing(folder);
  core::log("MRVideos: {}", items.size());
  for (const auto& item : items) {
    // A fresh code for each item: one that cannot be removed is logged and the rest are still
    // tried. Folders go with everything in them.
    std::error_code ec;
    fs::remove_all(fs::path(folder) / item, ec);
    if (ec) {
      core::log("FAILED: Saved Video Removed: {}{}", folder, item);
    } else {
      core::log("SUCCESS: Saved Video Removed: {}{}", folder, item);
    }
  }
}

// Tells only whether the first video track is stored turned by 90 degrees: a matrix of 0, 1, -1, 0
// gives true, the identity false. No asset or no video track also gives false.
bool DataController::getAssetInformation(const std::shared_ptr<media::Asset>& asset) const {
  if (!asset) return false;
  auto tracks = asset->tracksWithMediaType(media::MediaType::Video);
  return !tracks.empty() && isQuarterTurn(tracks.front()->preferredTransform());
}

// ---------------------------------------------------------------------------------------------
// Weak links

void DataController::setAiEffectsDownloadDelegate(const std::shared_ptr<AIEffectsDownloadDelegate>& delegate) {
  // Held weakly, so the caller must keep the delegate alive; once its last owner lets go, the
  // getter returns null.
  aiEffectsDownloadDelegate_ = delegate;
}

std::shared_ptr<AIEffectsDownloadDelegate> DataController::aiEffectsDownloadDelegate() const {
  return aiEffectsDownloadDelegate_.lock();
}

void DataController::updateSharedRenderer(const std::shared_ptr<CompositionRenderer>& renderer) {
  {
    // The lock covers only the pointer and is released before the renderer is called, so those
    // calls may use sharedRenderer without deadlocking. Passing null just detaches the current
    // renderer.
    std::lock_guard guard(rendererMutex_);
    openglRenderer = renderer;
  }
  if (!renderer) return;
  renderer->setCompositionRenderSize(getRenderSize());
  renderer->cacheFilterTextures();
}

}  // namespace reelforge

namespace reelforge {

void DataController::addImagePropertyWithURL(const std::optional<core::URL>& url, const Image& image,
                                             bool withOwnVideo) {
  data->addImagePropertyWithURL(url, image, withOwnVideo);
  publishRenderState();
}

void DataController::addImgVideoProperty(const Image& image, bool withOwnVideo) {
  data->addImgVideoProperty(image, withOwnVideo);
  publishRenderState();
}

void DataController::addThemeProperty(const ThemePropertyPtr& record) {
  if (record) data->addThemeProperty(record);
}

bool DataController::insertThemeProperty(const ThemePropertyPtr& record, int32_t index) {
  // An index equal to the count adds at the end; the removal below needs one less, as it must name
  // an existing record.
  if (!record || index < 0 || index > getThemePropertyCount()) return false;
  data->insertThemeProperty(record, index);
  return true;
}

void DataController::removeThemePropertyByIndex(int32_t index) {
  if (index < 0 || index >= getThemePropertyCount()) return;
  data->removeThemePropertyByIndex(index);
}

std::shared_ptr<CompositionRenderer> DataController::sharedRenderer() const {
  std::lock_guard guard(rendererMutex_);
  // Turns the weak link into an owning pointer under the lock, so the renderer lives at least as
  // long as the caller holds the result. Null means none was set or it is already gone.
  return openglRenderer.lock();
}

}  // namespace reelforge
