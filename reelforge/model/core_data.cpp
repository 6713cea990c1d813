/*
 * Keeps the open project's timeline in memory and builds the records that go into it. New clips
 * are filled from a URL, then join the media list together with a neutral transition, because
 * clips and transitions are matched by index. Lookups outside a list give null and most edits
 * outside it do nothing. The mask record, the AI-effect ranges and the render size have a lock
 * each, while the other lists have none and rely on their callers staying on one thread. Changing
 * the render size can also reset the placement of the clips.
 */
#include "reelforge/model/core_data.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/paths.h"
#include "platform/media/asset.h"
#include "platform/media/audio_mix.h"
#include "platform/media/composition.h"
#include "platform/media/image_generator.h"
#include "platform/media/video_composition.h"
#include "reelforge/model/image_to_video_converter.h"
#include "reelforge/model/rf_file_manager.h"
#include "reelforge/model/rf_utils.h"

namespace reelforge {

namespace {

// The person-mask record is written from a mask export's completion thread while the main
// thread and compositors read it.
std::mutex& maskMutex() {
  // A function-local static is built on first use, and the language makes that first use
  // thread-safe.
  static std::mutex m;
  return m;
}

template <class T>
bool inRange(const std::vector<T>& list, int64_t index) {
  // The size is converted to signed before comparing, so a negative index is not turned into a
  // huge unsigned one.
  return index >= 0 && index < static_cast<int64_t>(list.size());
}

std::shared_ptr<media::Asset> assetForURL(const std::optional<core::URL>& url) {
  if (!url) return nullptr;
  // A file URL is opened by its plain path, any other URL by its full string.
  return media::Asset::assetWithPath(url->isFileURL() ? url->path() : url->absoluteString());
}

// Fills a clip from a whole file; `fixedEnd` stands in for the file's duration.
void fillClip(CoreData& store, VideoProperty& record, const std::shared_ptr<VideoProperty>& shared,
              const core::URL& url, std::optional<core::Time> fixedEnd) {
  record.url = url;
  record.avVideoAsset = assetForURL(url);
  record.timeStart = core::Time::zero();
  record.timeEnd = fixedEnd ? *fixedEnd : record.avVideoAsset->duration();
  record.timeDuration = record.timeEnd - record.timeStart;
  // 10/10 is a divisor of one, meaning normal speed. It has to be set before the adjusted
  // duration, which is computed from it.
  record.setTimeSpeedDivisor(core::Time::make(10, 10));
  record.timeDurationSpeedAdjusted = RFUtils::getCMTimeWithDividend(record.timeDuration, record.timeSpeedDivisor);
  record.boolIsPropertyChanged = true;
  record.timeDurationWithTranx = record.timeDurationSpeedAdjusted;
  record.flVolume = 1.0;
  record.actualTimeStart = record.timeStart;
  record.actualTimeEnd = record.timeEnd;
  // This comes last because the thumbnail is read through the shared pointer, which refers to the
  // same record, and needs its asset and timeStart already in place.
  record.imgThumbnail = store.generateSecondThumbImageOfVideoProperty(shared, {400, 400});
}

}  // namespace

std::shared_ptr<CoreData> CoreData::sharedInstance() {
  // The constructor is private, so make_shared cannot be used here.
  static std::shared_ptr<CoreData> instance(new CoreData());
  return instance;
}

// ----- media and transitions -----

int32_t CoreData::getMediaPropertyCount() const { return static_cast<int32_t>(media_.size()); }

std::shared_ptr<MediaProperty> CoreData::getMediaPropertyByIndex(int32_t index) const {
  return inRange(media_, index) ? media_[index] : nullptr;
}

void CoreData::addMediaProperty(std::shared_ptr<MediaProperty> record) {
  if (record) media_.push_back(std::move(record));
}

void CoreData::insertMediaProperty(std::shared_ptr<MediaProperty> record, int32_t index) {
  // An index equal to the count is accepted and appends.
  if (!record || index < 0 || index > getMediaPropertyCount()) return;
  media_.insert(media_.begin() + index, std::move(record));
}

void CoreData::removeMediaPropertyByIndex(int32_t index) {
  // Holding the record here keeps it alive after the erase below, when its saved movie still has
  // to be dealt with.
  auto r = getMediaPropertyByIndex(index);
  auto video = std::dynamic_pointer_cast<VideoProperty>(r);
  bool reversed = video && video->bReverse;
  core::log("Video is Reverse {}", reversed ? "YES" : "NO");
  int users = 0;
  if (reversed && video->url) {
    for (const auto& m : media_) {
      auto other = std::dynamic_pointer_cast<VideoProperty>(m);
      // Counts the reversed clips that use the same file, this one included, and must run before
      // the erase. With two such clips the count reaches 2 and the file stays; removing the second
      // one later counts 1, and the file goes too.
      if (other && other->bReverse && other->url && other->url->absoluteString() == video->url->absoluteString())
        if (++users >= 2) break;
    }
  }
  if (!inRange(media_, index)) return;
  media_.erase(media_.begin() + index);
  // The transition at the same index leaves with its clip, otherwise all later clips would be
  // paired with their neighbour's transition.
  if (inRange(transitions_, index)) transitions_.erase(transitions_.begin() + index);
  // Still-picture clips remove their own saved movie. The shared-file count matters just for the
  // other branch.
  if (auto img = std::dynamic_pointer_cast<ImgVideoProperty>(r);
      img && r->mediaPropertyType == kMediaPropertyTypeImgVideo) {
    img->removeSavedVideo();
  } else if (users == 1) {
    RFFileManager::sharedInstance().removeSavedVideo(video->url);
  }
}

bool CoreData::swapMediaPropertyFirstIndex(int64_t a, int64_t b) {
  int64_t lo = std::min(a, b), hi = std::max(a, b);
  // Testing the smaller and the larger index covers both arguments, whichever way the clip moves.
  if (hi >= getMediaPropertyCount() || lo < 0) return false;
  auto record = media_[a];
  // Here b is the position after removal: moving 0 to 2 in A B C D gives B C D, then B C A D.
  // Since b is below the old count, the insertion point is valid in the shortened list.
  media_.erase(media_.begin() + a);
  media_.insert(media_.begin() + b, record);
  // The transition makes the same move to stay with its clip, but only if both positions exist in
  // the transition list.
  if (inRange(transitions_, a) && b <= static_cast<int64_t>(transitions_.size()) - 1) {
    auto t = transitions_[a];
    transitions_.erase(transitions_.begin() + a);
    transitions_.insert(transitions_.begin() + b, t);
  }
  return true;
}

std::shared_ptr<TransitionProperty> CoreData::getTransitionPropertyByIndex(int32_t index) const {
  return inRange(transitions_, index) ? transitions_[index] : nullptr;
}

void CoreData::addTransitionProperty(std::shared_ptr<TransitionProperty> transition) {
  if (transition) transitions_.push_back(std::move(transition));
}

void CoreData::insertTransitionProperty(std::shared_ptr<TransitionProperty> transition, int32_t index) {
  if (!transition || index < 0 || index > static_cast<int32_t>(transitions_.size())) return;
  transitions_.insert(transitions_.begin() + index, std::move(transition));
}

void CoreData::removeTransitionPropertyByIndex(int32_t index) {
  if (inRange(transitions_, index)) transitions_.erase(transitions_.begin() + index);
}

void CoreData::swapTransitionPropertyFirstIndex(int64_t a, int64_t b) {
  // A true exchange: the transitions between the two positions stay where they are, unlike in the
  // media move.
  if (inRange(transitions_, a) && inRange(transitions_, b)) std::swap(transitions_[a], transitions_[b]);
}

void CoreData::removeAllMediaProperty() {
  media_.clear();
  music_.clear();
  transitions_.clear();
  {
    // The braces release the mask lock before clearAllAIFilters takes its own, so the two are not
    // held together.
    std::lock_guard lock(maskMutex());
    mask_.clear();
  }
  clearAllAIFilters();
}

// ----- new clips -----

std::shared_ptr<TransitionProperty> CoreData::getNoneTransitionProperty() {
  auto t = std::make_shared<TransitionProperty>();
  // Type 0 with zero duration is the placeholder that gives a clip an entry in the transition list
  // without a visible transition.
  t->transitionType = 0;
  t->flTransitionThumbnailPositionX = 0;
  t->flDuration = 0.0;
  t->timeDuration = core::Time::make(0, 600);
  return t;
}

std::shared_ptr<VideoProperty> CoreData::getVideoPropertyForURL(const core::URL& url) {
  auto record = std::make_shared<VideoProperty>();
  setVideoProperty(record, url);
  return record;
}

void CoreData::setVideoProperty(const std::shared_ptr<VideoProperty>& record, const core::URL& url) {
  if (!record) return;
  fillClip(*this, *record, record, url, std::nullopt);
  // Placement and orientation follow fillClip because they work on a record that already has its
  // asset.
  record->updateOpenglCoordinatesForRenderSize(renderSize_, true);
  record->setVideoOrientation();
}

void CoreData::setImgVideoProperty(const std::shared_ptr<ImgVideoProperty>& record, const core::URL& url) {
  if (!record) return;
  // The clip gets a fixed end of 3000/600, that is five seconds, whatever the length of the movie
  // behind it.
  fillClip(*this, *record, record, url, core::Time::make(5 * 600, 600));
  // The still picture is let go here; the record carries on with its movie and thumbnail.
  record->imgImage = nullptr;
  record->updateOpenglCoordinatesForRenderSize(renderSize_, true);
  record->setVideoOrientation();
}

void CoreData::addVideoProperty(const core::URL& url, bool asSlowMoVideo) {
  insertVideoProperty(url, getMediaPropertyCount(), asSlowMoVideo);
}

std::shared_ptr<VideoProperty> CoreData::insertVideoProperty(const core::URL& url, int32_t index, bool asSlowMoVideo) {
  // Checked before anything is built, so a bad index opens no asset and adds no lone transition.
  if (index < 0 || index > getMediaPropertyCount()) return nullptr;
  std::shared_ptr<VideoProperty> record;
  if (!asSlowMoVideo) {
    record = getVideoPropertyForURL(url);
  } else {
    auto slow = std::make_shared<SlowMoVideoProperty>();
    setVideoProperty(slow, url);
    slow->mediaPropertyType = kMediaPropertyTypeSlowMoVideo;
    // A slow-motion clip starts with a divisor of one and an empty range.
    slow->setTimeSlowMoRangeDivisor(core::Time::make(1, 1));
    slow->setTimeSlowMoRange(core::TimeRange::make(core::Time::zero(), core::Time::zero()));
    record = slow;
  }
  // Both insertions use the same index, which keeps the clip and its transition paired.
  insertTransitionProperty(getNoneTransitionProperty(), index);
  insertMediaProperty(record, index);
  return record;
}

std::shared_ptr<VideoProperty> CoreData::insertVideoProperty(std::shared_ptr<VideoProperty> record, int32_t index) {
  if (!record || index < 0 || index > getMediaPropertyCount()) return record;
  insertTransitionProperty(getNoneTransitionProperty(), index);
  insertMediaProperty(record, index);
  return record;
}

void CoreData::addVideoPropertyWith(const std::shared_ptr<VideoProperty>& r) {
  addTransitionProperty(getNoneTransitionProperty());
  if (!r) return;
  std::shared_ptr<VideoProperty> record;
  // The copy must have the same concrete type as its source, since the casts further down decide
  // which extra fields are carried over.
  switch (r->mediaPropertyType) {
    case kMediaPropertyTypeVideo:
      record = std::make_shared<VideoProperty>();
      break;
    case kMediaPropertyTypeImgVideo:
      record = std::make_shared<ImgVideoProperty>();
      break;
    case kMediaPropertyTypeSlowMoVideo:
      record = std::make_shared<SlowMoVideoProperty>();
      break;
    default:
      return;  // the transition stays appended
  }
  record->copyFrom(r);
  // The copy opens an asset of its own from the URL.
  record->avVideoAsset = assetForURL(r->url);
  record->boolIsPropertyChanged = true;
  if (!record->imgThumbnail) record->imgThumbnail = generateSecondThumbImageOfVideoProperty(record, {400, 400});
  if (auto img = std::dynamic_pointer_cast<ImgVideoProperty>(record)) {
    // The fields that belong to the subclass are carried over here, in addition to what copyFrom
    // does.
    if (auto from = std::dynamic_pointer_cast<const ImgVideoProperty>(r)) {
      img->isKanbanEnabled = from->isKanbanEnabled;
      img->isReverseVideo = from->isReverseVideo;
    }
    // The copy uses its thumbnail as the still picture, not the source's image.
    img->imgImage = img->imgThumbnail;
  } else if (auto slow = std::dynamic_pointer_cast<SlowMoVideoProperty>(record)) {
    if (auto from = std::dynamic_pointer_cast<const SlowMoVideoProperty>(r)) {
      slow->setTimeSlowMoRangeDivisor(from->timeSlowMoRangeDivisor);
      slow->setTimeSlowMoRange(from->timeSlowMoRange);
      slow->setTimeSlowMoRangeActual(from->timeSlowMoRangeActual);
    }
    core::log("Came here!!!");
  }
  // The record joins the list only once it is filled; its transition was appended at the start.
  media_.push_back(record);
}

Image CoreData::generateSecondThumbImageOfVideoProperty(const std::shared_ptr<VideoProperty>& record, core::Size) {
  if (!record) return nullptr;
  // A record without an asset gets one opened from its URL, and it stays in the record for later
  // use.
  if (!record->avVideoAsset) record->avVideoAsset = assetForURL(record->url);
  if (!record->avVideoAsset) return nullptr;
  auto generator = media::AssetImageGenerator::assetImageGeneratorWithAsset(record->avVideoAsset);
  if (!generator) return nullptr;
  // Applies the track's rotation, so a clip filmed sideways gives an upright picture.
  generator->appliesPreferredTrackTransform = true;
  generator->maximumSize = {200, 200};
  return generator->copyCGImageAtTime(record->timeStart);
}

void CoreData::addImagePropertyWithURL(const std::optional<core::URL>& url, const Image& image, bool) {
  auto record = std::make_shared<ImageProperty>();
  record->url = url;
  record->imgImage = image;
  // A quarter of the screen width less 12 points: 375 gives 81.75.
  double side = screenWidth / 4 - 12;
  record->imgThumbnail = resizeImage(image, {side, side});
  record->flDuration = 3.0;
  media_.push_back(record);
  addTransitionProperty(getNoneTransitionProperty());
  core::log("IMAGE PROPERTY {}", getMediaPropertyCount());
}

Image CoreData::resizeImage(const Image& image, core::Size size) {
  // Rejecting empty dimensions also protects the divisions below from a zero.
  if (!image || image->width() <= 0 || image->height() <= 0) return nullptr;
  double w = image->width(), h = image->height();
  core::Size out = size;
  // The shorter side is fitted and the longer one overflows: 400 x 200 into 100 x 100 becomes 200
  // x 100, and 200 x 400 becomes 100 x 200. A square image takes the requested size as it is.
  if (w > h)
    out = {w * size.height / h, size.height};
  else if (w < h)
    out = {size.width, h * size.width / w};
  // The casts drop fractions, so a side of 81.75 becomes 81 pixels.
  return scaleImage(*image, static_cast<int>(out.width), static_cast<int>(out.height));
}

void CoreData::addImgVideoProperty(const Image& image, bool withOwnVideo) {
  auto record = std::make_shared<ImgVideoProperty>();
  record->imgImage = image;
  record->mediaPropertyType = kMediaPropertyTypeImgVideo;
  record->isKanbanEnabled = true;
  // With a movie of its own, the record can enter the list before that movie exists; the
  // converter's completion fills it later through the shared pointer.
  setImgVideo(record, withOwnVideo);
  media_.push_back(record);
  addTransitionProperty(getNoneTransitionProperty());
  core::log("IMAGE PROPERTY {}", getMediaPropertyCount());
}

std::string CoreData::blankMoviePath() { return core::Paths::bundle() + "/blank.m4v"; }

void CoreData::setImgVideo(const std::shared_ptr<ImgVideoProperty>& record, bool withOwnVideo) {
  if (!record) return;
  if (!withOwnVideo) {
    // Without its own movie the clip uses the built-in blank one, and no conversion is started.
    setImgVideoProperty(record, core::URL::fileURL(blankMoviePath()));
    core::log("IMAGE VIDEO DURATION {:f}", record->avVideoAsset ? record->avVideoAsset->duration().seconds() : 0.0);
    return;
  }
  std::string name = record->getImgVideoSavingName();
  core::log("IMGVIDEONAME {}", name);
  // The callback holds the record by value, so it stays alive until the conversion ends even if
  // the clip is removed meanwhile.
  MRImageToVideoConverter::sharedInstance().getVideoFromImage(
      record->imgImage, name, [record, name](std::optional<core::URL> url) {
        if (!url) return;  // the record stays without a movie
        // The record is already in the media list, which the main thread reads and edits: fill
        // it there, never on the writer's thread.
        core::Queue::main().async([record, name, url = *url] {
          CoreData::sharedInstance()->setImgVideoProperty(record, url);
          core::log("IMAGE VIDEO DURATION {}: {:f}", name,
                    record->avVideoAsset ? record->avVideoAsset->duration().seconds() : 0.0);
        });
      });
}

void CoreData::createBlankVideoProperty() {
  auto record = std::make_shared<VideoProperty>();
  record->url = core::URL::fileURL(blankMoviePath());
  record->avVideoAsset = assetForURL(record->url);
  record->timeStart = core::Time::zero();
  // 90/30 is three seconds. The fields are set here without fillClip, so no thumbnail is made, and
  // the record is kept outside the media list.
  record->timeEnd = core::Time::make(3 * 30, 30);
  record->timeDuration = record->timeEnd - record->timeStart;
  record->boolIsPropertyChanged = true;
  record->timeDurationWithTranx = record->timeDuration;
  record->flVolume = 1.0;
  blankVideo_ = record;
}

// ----- music -----

int32_t CoreData::getMusicPropertyCount() const { return static_cast<int32_t>(music_.size()); }

std::shared_ptr<MusicProperty> CoreData::getMusicPropertyByIndex(int32_t index) const {
  return inRange(music_, index) ? music_[index] : nullptr;
}

void CoreData::addMusicProperty(std::shared_ptr<MusicProperty> record) {
  if (record) music_.push_back(std::move(record));
}

void CoreData::insertMusicProperty(std::shared_ptr<MusicProperty> record, int32_t index) {
  if (!record || index < 0 || index > getMusicPropertyCount()) return;
  music_.insert(music_.begin() + index, std::move(record));
}

void CoreData::removeMusicPropertyByIndex(int32_t index) {
  if (!inRange(music_, index)) return;
  auto record = music_[index];
  // The marker is hidden and detached from its superview before the record that refers to it
  // leaves the list.
  if (record->viewDotMarker) {
    record->viewDotMarker->hidden = true;
    record->viewDotMarker->removeFromSuperview();
    record->viewDotMarker = nullptr;
  }
  music_.erase(music_.begin() + index);
}

bool CoreData::swapMusicPropertyFirstIndex(int64_t a, int64_t b) {
  if (inRange(music_, a) && inRange(music_, b)) std::swap(music_[a], music_[b]);
  return true;
}

void CoreData::addMusicPropertyWithURL(const core::URL& url) {
  auto record = std::make_shared<MusicProperty>();
  record->url = url;
  record->avMusicAsset = assetForURL(url);
  record->timeStart = core::Time::zero();
  record->timeEnd = record->avMusicAsset->duration();
  record->timeDuration = record->timeEnd - record->timeStart;
  record->flVolume = 1.0;
  music_.push_back(record);
}

void CoreData::addMusicPropertyWithAsset(const std::shared_ptr<media::Asset>& asset) {
  auto record = std::make_shared<MusicProperty>();
  record->avMusicAsset = asset;
  record->timeStart = core::Time::zero();
  // A null asset is accepted, and the record is then marked by an invalid end time.
  record->timeEnd = asset ? asset->duration() : core::Time::invalid();
  record->timeDuration = record->timeEnd - record->timeStart;
  record->flVolume = 1.0;
  music_.push_back(record);
}

void CoreData::addMusicPropertyWith(const std::shared_ptr<MusicProperty>& r) {
  if (!r) return;
  auto record = std::make_shared<MusicProperty>();
  record->copyFrom(r);
  // A record with a URL gets a newly opened asset. One added straight from an asset has no URL and
  // keeps what copyFrom gave it.
  if (r->url) record->avMusicAsset = assetForURL(r->url);
  music_.push_back(record);
}

// ----- person mask -----

void CoreData::updateHumanMaskVideo(const core::URL& url) {
  // Opening the file and making its thumbnail happen before the lock is taken, so readers wait
  // only for the swap. The list holds one record at most.
  auto record = getVideoPropertyForURL(url);
  std::lock_guard lock(maskMutex());
  mask_.clear();
  mask_.push_back(record);
}

std::optional<core::URL> CoreData::getHUmanMaskVideoUrl() const {
  std::lock_guard lock(maskMutex());
  return mask_.empty() ? std::nullopt : mask_.front()->url;
}

std::shared_ptr<VideoProperty> CoreData::getHumanMaskVideoProperty() const {
  std::lock_guard lock(maskMutex());
  // The caller gets its own shared pointer, so the record survives a later replacement of the
  // mask.
  return mask_.empty() ? nullptr : mask_.front();
}

// ----- themes -----

void CoreData::selectTheme(int32_t index) {
  if (!inRange(themeCatalogue_, index)) return;
  selectedTheme_ = themeCatalogue_[index];
  selectedThemeID_ = index;
}

void CoreData::addThemeProperty(std::shared_ptr<ThemeProperty> record) {
  if (record) themeRecords_.push_back(std::move(record));
}

int32_t CoreData::getThemePropertyCount() const { return static_cast<int32_t>(themeRecords_.size()); }

std::shared_ptr<ThemeProperty> CoreData::getThemePropertyByIndex(int32_t index) const {
  return inRange(themeRecords_, index) ? themeRecords_[index] : nullptr;
}

void CoreData::insertThemeProperty(std::shared_ptr<ThemeProperty> record, int32_t index) {
  if (!record || index < 0 || index > getThemePropertyCount()) return;
  themeRecords_.insert(themeRecords_.begin() + index, std::move(record));
}

void CoreData::removeThemePropertyByIndex(int32_t index) {
  if (inRange(themeRecords_, index)) themeRecords_.erase(themeRecords_.begin() + index);
}

void CoreData::resetAllThemePropertyVolume() {
  for (auto& t : themeRecords_) t->volume = 1.0;
}

// ----- AI-effect ranges -----

void CoreData::startFilterSelection(int64_t effect, int64_t category, core::Time time) {
  {
    std::lock_guard lock(aiMutex_);
    // The range stays open, with an infinite end, until endFilterSelection closes it.
    aiRanges_.push_back(
        {time, core::Time::positiveInfinity(), static_cast<int32_t>(effect), static_cast<int32_t>(category)});
  }
  core::log("startFilterSelection => {:f}", time.seconds());
}

void CoreData::endFilterSelection(int64_t, int64_t, core::Time time) {
  core::log("endFilterSelection => {:f}", time.seconds());
  std::lock_guard lock(aiMutex_);
  if (aiRanges_.empty()) return;
  auto& last = aiRanges_.back();
  // Only the newest range is closed; the effect and category arguments are ignored. A range
  // started at 2 and ended at 5 becomes 2 to 5, while an end time of 1 leaves it as it was.
  if (last.start <= time) last.end = time;
}

std::vector<AIFilterTimeRange> CoreData::getAIFilterTimeRanges() const {
  std::lock_guard lock(aiMutex_);
  return aiRanges_;
}

void CoreData::clearAllAIFilters() {
  std::lock_guard lock(aiMutex_);
  aiRanges_.clear();
}

void CoreData::setAIFilterTimeRanges(const std::vector<AIFilterTimeRange>& ranges) {
  std::lock_guard lock(aiMutex_);
  aiRanges_ = ranges;
}

AIFilterTimeRange CoreData::getAIFilterTimeRangeForTime(core::Time time) const {
  std::lock_guard lock(aiMutex_);
  // Searching from the back lets newer ranges win. With effect 1 from 0 onwards and effect 2 from
  // 4 to 6 added later, time 5 gives effect 2 and time 6 gives effect 1 again.
  for (auto it = aiRanges_.rbegin(); it != aiRanges_.rend(); ++it)
    if (it->start <= time && time < it->end) return *it;
  // -1 means that no range covers the time, which differs from 0, a range that selects no effect.
  return {core::Time::invalid(), core::Time::invalid(), -1, -1};
}

// ----- render size and the composition record -----

std::shared_ptr<VideoCompositionProperty> CoreData::createVideoCompositionProperty() {
  // The same shared record is reused on every call, so anyone holding it from an earlier call sees
  // the new contents.
  if (!composition_) composition_ = VideoCompositionProperty::sharedInstance();
  auto& c = *composition_;
  // Everything from the previous build is dropped first, so no old track or layer is mixed with
  // the new composition.
  c.avComposition = nullptr;
  c.videoCompositionTracks.clear();
  c.avVideoCompositionTrack0 = nullptr;
  c.avVideoCompositionTrack1 = nullptr;
  c.avCompositionTrackMaskVideo = nullptr;
  c.avCompositionTrackOverlayVideo = nullptr;
  c.avCompositionTrackHumanMask = nullptr;
  c.avAudioCompositionTrackTheme = nullptr;
  c.avAudioMix = nullptr;
  c.avSynchronizedLayer = nullptr;
  c.avVideoComposition = nullptr;
  c.caLayer = nullptr;

  c.avComposition = media::MutableComposition::composition();
  c.avVideoComposition = media::MutableVideoComposition::videoComposition();
  // The tracks are created by the new composition and belong to it, so it has to exist first.
  c.avVideoCompositionTrack0 = c.avComposition->addMutableTrack(media::MediaType::Video, 0);
  c.avVideoCompositionTrack1 = c.avComposition->addMutableTrack(media::MediaType::Video, 0);
  c.avCompositionTrackMaskVideo = c.avComposition->addMutableTrack(media::MediaType::Video, 0);
  c.avCompositionTrackOverlayVideo = c.avComposition->addMutableTrack(media::MediaType::Video, 0);
  c.avCompositionTrackHumanMask = c.avComposition->addMutableTrack(media::MediaType::Video, 0);
  // Just the two clip tracks go into this list; the mask, overlay and human-mask tracks are
  // reached through their own fields.
  c.videoCompositionTracks = {c.avVideoCompositionTrack0, c.avVideoCompositionTrack1};
  c.avAudioMix = media::MutableAudioMix::audioMix();
  // The size is stored in the record first and read back from it below, so both compositions get
  // the same value.
  c.setSzRender(renderSize_);
  c.avVideoComposition->renderSize = c.szRender();
  // One thirtieth of a second per frame, or 30 frames per second.
  c.avVideoComposition->frameDuration = core::Time::make(1, 30);
  c.avComposition->setNaturalSize(c.szRender());
  return composition_;
}

void CoreData::resetPlacement() {
  for (const auto& m : media_) {
    auto video = std::dynamic_pointer_cast<VideoProperty>(m);
    // Records that are not video clips have no placement to reset.
    if (!video) continue;
    video->updateOpenglCoordinatesForRenderSize(renderSize_, false);
    video->flOriginY = 0;
    video->flOriginX = 0;
    video->flScale = 1.0;
  }
}

void CoreData::setRenderSizeWithOrientation(int32_t orientation, int32_t resolution) {
  static constexpr core::Size kLandscape[3] = {{1920, 1080}, {1280, 720}, {854, 480}};
  int r = resolution;
  if (r < 0 || r > 2) {
    core::log("Crucial Error: Should never happen!!");
    r = 2;
  }
  const core::Size base = kLandscape[r];
  {
    std::lock_guard lock(renderSizeMutex_);
    // With resolution 0, orientation 1 gives 1920 x 1080, 2 gives 1080 x 1920 and 0 gives 1080 x
    // 1080. Any other orientation leaves the size unchanged.
    if (orientation == 1)
      renderSize_ = base;
    else if (orientation == 2)
      renderSize_ = {base.height, base.width};
    else if (orientation == 0)
      renderSize_ = {base.height, base.height};
  }
  // Compared before the new orientation is stored, and run after the new size is in place because
  // resetPlacement uses it. A change of resolution alone keeps the user's offsets and scales.
  if (orientation != orientationType_) resetPlacement();
  orientationType_ = orientation;
  outputQualityType_ = resolution;
}

core::Size CoreData::getRenderSize() const {
  std::lock_guard lock(renderSizeMutex_);
  return renderSize_;
}

void CoreData::setDynamicRenderSize(core::Size size) {
  {
    std::lock_guard lock(renderSizeMutex_);
    renderSize_ = size;
  }
  // A freely chosen size resets the placement each time, even if the size is the same as before.
  resetPlacement();
}

}  // namespace reelforge
