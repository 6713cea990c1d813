// The facade's services for the compositor and its renderer: registration hooks, the per-frame
// questions of the rendering queue and the switches of the render resources.
#include <mutex>
#include <utility>

#include "platform/core/log.h"
#include "reelforge/model/facade/data_controller.h"

namespace reelforge {

namespace {

// One mutex guards both the hooks and the default factory. As function-local statics they are
// built on first use, which C++ makes thread-safe, so they can be used even while other static
// objects are still being set up.
std::mutex& hooksLock() {
  static std::mutex lock;
  return lock;
}

DataController::RenderResourceHooks& hooks() {
  static DataController::RenderResourceHooks value;
  return value;
}

media::VideoCompositorFactory& defaultFactory() {
  static media::VideoCompositorFactory value;
  return value;
}

}  // namespace

void DataController::setDefaultVideoCompositorFactory(media::VideoCompositorFactory factory) {
  std::lock_guard guard(hooksLock());
  defaultFactory() = std::move(factory);
}

// The returned copy is made while the lock is held, so the caller can use it later while another
// thread installs a new factory.
media::VideoCompositorFactory DataController::defaultVideoCompositorFactory() {
  std::lock_guard guard(hooksLock());
  return defaultFactory();
}

// Replaces the whole set at once. A hook left empty in `value` turns its switch into a call that
// does nothing.
void DataController::setRenderResourceHooks(RenderResourceHooks value) {
  std::lock_guard guard(hooksLock());
  hooks() = std::move(value);
}

void DataController::setLookUpImage(const Image& image) {
  std::function<void(const Image&)> hook;
  {
    std::lock_guard guard(hooksLock());
    // The hook is copied out under the lock and called after it is released. The mutex is not
    // recursive, so a hook that called setRenderResourceHooks would otherwise deadlock.
    hook = hooks().setLookUpImage;
  }
  if (hook) hook(image);
}

// The installed hook still runs here and receives a null image as the sign to drop the current
// one.
void DataController::resetByDataController() { setLookUpImage(nullptr); }

void DataController::shouldEnableHumanMaskGeneration(bool enable) {
  std::function<void(bool)> hook;
  {
    std::lock_guard guard(hooksLock());
    hook = hooks().shouldEnableHumanMask;
  }
  if (hook) hook(enable);
}

// The rendering queue never touches the live records: the app edits them on the main thread
// without a lock, so the choices it reads are copied here, on the main thread, under a lock.
void DataController::publishRenderState() {
  std::vector<RenderClipChoice> state;
  const int32_t count = getMediaPropertyCount();
  // A negative count cast to size_t would ask for an enormous reservation, hence the floor of
  // zero.
  state.reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) {
    // Records that are not clips still add a default entry, so position i here remains media index
    // i.
    RenderClipChoice choice;
    auto record = getMediaPropertyByIndex(i);
    auto clip = std::dynamic_pointer_cast<VideoProperty>(record);
    // A null record makes the cast null, and testing `clip` first keeps the type checks from
    // reading through it.
    if (clip && record->mediaPropertyType >= kMediaPropertyTypeVideo &&
        record->mediaPropertyType <= kMediaPropertyTypeImgVideo) {
      choice.isVideo = true;
      choice.filterCategory = clip->intFilterCategory;
      choice.filter = clip->intFilter;
      choice.isGlitchApplied = clip->isGlitchApplied;
      choice.glitch = clip->intGlitchFilter;
      choice.isAIApplied = clip->isAIApplied;
      choice.aiEffect = clip->intAIFilter;
      choice.isFilterApplied = clip->isFilterApplied;
    }
    state.push_back(choice);
  }
  // The list is complete before the lock is taken, so readers wait only for the move and see
  // either the old list or the new one, not a mixture.
  std::lock_guard guard(renderStateMutex_);
  renderState_ = std::move(state);
}

// Returns a copy, since a reference into the list would dangle after the next publish. Indexes
// outside the list and entries that are not clips give the default choice, which keeps the getters
// below free of checks.
DataController::RenderClipChoice DataController::renderChoiceFor(const TrackInfo& info) const {
  std::lock_guard guard(renderStateMutex_);
  if (info.intIndex < 0 || info.intIndex >= static_cast<int64_t>(renderState_.size())) return {};
  const RenderClipChoice& choice = renderState_[static_cast<size_t>(info.intIndex)];
  return choice.isVideo ? choice : RenderClipChoice{};
}

int64_t DataController::getFilterCategoryForTrackInfo(const TrackInfo& info) const {
  return renderChoiceFor(info).filterCategory;
}
int64_t DataController::getFilterIndexForTrackInfo(const TrackInfo& info) const { return renderChoiceFor(info).filter; }
bool DataController::isGlitchAppliedForTrackInfo(const TrackInfo& info) const {
  return renderChoiceFor(info).isGlitchApplied;
}
int64_t DataController::getGlitchFilterIndexForTrackInfo(const TrackInfo& info) const {
  return renderChoiceFor(info).glitch;
}
bool DataController::isAIAppliedForTrackInfo(const TrackInfo& info) const { return renderChoiceFor(info).isAIApplied; }
int64_t DataController::getAIEffectIndexForTrackInfo(const TrackInfo& info) const {
  return renderChoiceFor(info).aiEffect;
}

AIFilterTimeRange DataController::getFilterInfoForTime(core::Time t) const {
  AIFilterTimeRange range = data->getAIFilterTimeRangeForTime(t);
  // When no range covers the time, the invalid bounds become zero so that callers can use them as
  // ordinary times. The -1 effect and category stay, and still tell "no range" from effect 0.
  if (range.effect == -1 && range.category == -1 && !range.start.isValid()) {
    range.start = core::Time::zero();
    range.end = core::Time::zero();
  }
  return range;
}

// Called by a renderer being made on an export or thumbnail worker: it reads the published
// choices, never the live records.
void DataController::cacheFilterTextures() const {
  std::vector<RenderClipChoice> state;
  {
    std::lock_guard guard(renderStateMutex_);
    // Copying the list keeps the path lookups outside the lock, so they do not hold up a publish
    // on the main thread.
    state = renderState_;
  }
  for (const RenderClipChoice& c : state) {
    if (c.isVideo && c.isFilterApplied) (void)lookupImagePathForFilterCategory(c.filterCategory, c.filter);
  }
}

}  // namespace reelforge
