/*
 * Builds and sends the events for a saved and a shared video. Their values are read through a
 * replaceable source, by default the shared editing facade, and turned into strings one attribute
 * at a time. Each event also raises its own persistent counter, and the new count travels with it.
 * Reading a count therefore changes it, so the attributes are gathered once per event and in a
 * fixed order.
 */
#include "app/services/snvl_save_events.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app/services/event_catalogue.h"
#include "app/services/event_tracker.h"
#include "app/services/resettable_shared.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/user_defaults.h"

namespace sonvelle {
namespace {

// The counts live in the user defaults under these keys, so a changed key would lose sight of the
// stored count.
constexpr const char* kTotalVideoSaved = "TOTAL_VIDEO_SAVED";
constexpr const char* kTotalVideoShared = "TOTAL_VIDEO_SHARED";

// A static inside the function is built on first use, so the slot is ready even if it is needed
// while other globals are still being set up.
ResettableShared<SaveEventsSource>& sourceSlot() {
  static ResettableShared<SaveEventsSource> slot;
  return slot;
}

// The app's editing facade as the events read it.
class DataControllerSource : public SaveEventsSource {
public:
  int64_t getMusicPropertyCount() override { return controller()->getMusicPropertyCount(); }
  core::Size getRenderSize() override { return controller()->getRenderSize(); }
  // Without a composition the answer is empty rather than 0, so callers can tell an unknown length
  // from an empty video.
  std::optional<double> compositionSeconds() override {
    auto record = controller()->getVideoCompositionProperty();
    if (!record || !record->avComposition) return std::nullopt;
    return record->avComposition->duration().seconds();
  }
  // The asset length stays unset when the clip's asset has not been opened, which
  // getVideoTrimmedString reports as not trimmed.
  std::optional<ActiveClip> activeClip() override {
    auto clip = controller()->getActiveVideoProperty();
    if (!clip) return std::nullopt;
    ActiveClip active;
    active.intFilter = clip->intFilter;
    if (clip->avVideoAsset) active.sourceAssetSeconds = clip->avVideoAsset->duration().seconds();
    return active;
  }

private:
  // Fetched on every read, so the source holds no controller of its own.
  static std::shared_ptr<SNVLDataController> controller() { return SNVLDataController::sharedInstance(); }
};

// Returns the count after the increase, so the current save or share is included: a stored 4
// becomes 5 and "5" is sent.
std::string incrementCounter(const char* key) {
  auto& defaults = core::UserDefaults::standard();
  int64_t count = defaults.integerForKey(key) + 1;
  defaults.setInteger(key, count);
  return MRWBaseAnalytics::getIntNumberAsString(count);
}

// Casting a double outside the range of int is undefined, so such values are clamped first. NaN
// and both infinities give 0, and 1079.9 is cut to 1079.
int truncatedInt(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// The attributes both events share, computed in the order the counter expects: the
// counter grows between "trimmed" and "filter used".
EventAttributes commonAttributes(const char* countKey, std::string (*count)()) {
  EventAttributes attributes;
  attributes[events::kKeyDuration] = SNVLSaveEvents::getVideoDurationString();
  attributes[events::kKeyTotalMusicUsed] = SNVLSaveEvents::getMusicCountString();
  attributes[events::kKeyResolution] = SNVLSaveEvents::getResolutionString();
  attributes[events::kKeyTrimmed] = SNVLSaveEvents::getVideoTrimmedString();
  // The counter is passed as a function so that it runs here, in its place, and exactly once per
  // event.
  attributes[countKey] = count();
  attributes[events::kKeyFilterUsed] = SNVLSaveEvents::getFilteredUsedBoolAsString();
  return attributes;
}

}  // namespace

void SNVLSaveEvents::setSource(std::shared_ptr<SaveEventsSource> source) { sourceSlot().set(std::move(source)); }

// The default source is created through the slot's factory; the result can be null once a null
// source has been set, so the readers below check it.
std::shared_ptr<SaveEventsSource> SNVLSaveEvents::source() {
  return sourceSlot().get([] { return std::make_shared<DataControllerSource>(); });
}

// Not plain reads: calling either of these outside an event makes the next reported count one too
// high.
std::string SNVLSaveEvents::getSaveCountString() { return incrementCounter(kTotalVideoSaved); }
std::string SNVLSaveEvents::getShareCountString() { return incrementCounter(kTotalVideoShared); }

std::string SNVLSaveEvents::getVideoDurationString() {
  auto s = source();
  auto seconds = s ? s->compositionSeconds() : std::nullopt;
  // An unknown length is passed on as NaN, leaving its wording to getVideoDurationAsString.
  return getVideoDurationAsString(seconds.value_or(std::numeric_limits<double>::quiet_NaN()));
}

std::string SNVLSaveEvents::getVideoTrimmedString() {
  auto s = source();
  if (!s) return events::kNo;
  auto composition = s->compositionSeconds();
  auto clip = s->activeClip();
  if (!composition || !clip || !clip->sourceAssetSeconds) return events::kNo;
  // Compares the active clip's whole asset with the whole composition: 10 s against 8 s is
  // trimmed, equal lengths are not, and neither is a 10 s asset within a 12 s composition of
  // several clips.
  return *clip->sourceAssetSeconds > *composition ? events::kYes : events::kNo;
}

std::string SNVLSaveEvents::getFilteredUsedBoolAsString() {
  auto s = source();
  auto clip = s ? s->activeClip() : std::nullopt;
  // Looks at the active clip only; no clip, filter 0 and negative numbers all count as no filter.
  return clip && clip->intFilter >= 1 ? events::kYes : events::kNo;
}

// The fractions are cut, not rounded, so a render size of 1080 by 1920 reads "1080x1920".
std::string SNVLSaveEvents::getResolutionString() {
  auto s = source();
  core::Size size = s ? s->getRenderSize() : core::Size{};
  return fmt::format("{}x{}", truncatedInt(size.width), truncatedInt(size.height));
}

std::string SNVLSaveEvents::getMusicCountString() {
  auto s = source();
  return getIntNumberAsString(s ? s->getMusicPropertyCount() : 0);
}

// The attributes are built before tagEvent is called, so the save counter has already grown and
// been stored by then.
void SNVLSaveEvents::fireSavedEvent() {
  EventTracker::tagEvent(events::kSaved, commonAttributes(events::kKeySaveCount, &getSaveCountString));
}

// The destination is added last, after the share counter has grown.
void SNVLSaveEvents::fireShareEventForDestination(const std::string& destination) {
  EventAttributes attributes = commonAttributes(events::kKeyShareCount, &getShareCountString);
  attributes[events::kKeyDestination] = destination;
  EventTracker::tagEvent(events::kShared, attributes);
}

}  // namespace sonvelle
