/*
 * Keeps a track's volume changes as events sorted by start time and works out the volume at a
 * given moment from them. Points and ramps both go through insert, which keeps at most one event
 * per start time and the order that the binary search in volumeAtSeconds depends on. A mix only
 * finds the parameters that belong to a track id.
 */
#include "platform/media/audio_mix.h"

#include <algorithm>

#include "platform/media/asset.h"

namespace media {

std::shared_ptr<MutableAudioMixInputParameters> MutableAudioMixInputParameters::audioMixInputParametersWithTrack(
    const std::shared_ptr<AssetTrack>& track) {
  auto p = std::make_shared<MutableAudioMixInputParameters>();
  if (track) p->trackID_ = track->trackID();
  return p;
}

std::shared_ptr<MutableAudioMixInputParameters> MutableAudioMixInputParameters::audioMixInputParameters() {
  return std::make_shared<MutableAudioMixInputParameters>();
}

void MutableAudioMixInputParameters::insert(VolumeEvent e) {
  // Replace an event starting at the same time; keep the list sorted by start.
  auto it = std::lower_bound(events_.begin(), events_.end(), e.start,
                             [](const VolumeEvent& a, double s) { return a.start < s; });
  if (it != events_.end() && it->start == e.start) {
    *it = e;
  } else {
    events_.insert(it, e);
  }
}

void MutableAudioMixInputParameters::setVolume(float volume, core::Time atTime) {
  if (!atTime.isNumeric()) return;
  double s = atTime.seconds();
  // A point is an event of zero length with the same volume at both ends.
  insert({s, s, volume, volume});
}

void MutableAudioMixInputParameters::setVolumeRamp(float startVolume, float endVolume, core::TimeRange timeRange) {
  if (!timeRange.isValid() || !timeRange.duration.isNumeric()) return;
  double s = timeRange.start.seconds();
  insert({s, s + timeRange.duration.seconds(), startVolume, endVolume});
}

float MutableAudioMixInputParameters::volumeAtTime(core::Time t) const {
  // An invalid time has no place in the schedule, so it gets the first event's start volume, or
  // 1.0 when there are no events.
  if (!t.isValid()) return events_.empty() ? 1.0f : events_.front().startVolume;
  return volumeAtSeconds(t.seconds());
}

float MutableAudioMixInputParameters::volumeAtSeconds(double seconds) const {
  // The last event starting at or before the time rules.
  auto it = std::upper_bound(events_.begin(), events_.end(), seconds,
                             [](double s, const VolumeEvent& a) { return s < a.start; });
  if (it == events_.begin()) return 1.0f;
  const VolumeEvent& e = *(it - 1);
  // The second test catches points and empty ramps, which would otherwise divide by zero below.
  if (seconds >= e.end || e.end <= e.start) return e.endVolume;
  // For a ramp from 0.0 to 0.8 over 2 s to 5 s, 3.5 s gives f = 1.5 / 3 = 0.5 and a volume of 0.4.
  double f = (seconds - e.start) / (e.end - e.start);
  return static_cast<float>(e.startVolume + (e.endVolume - e.startVolume) * f);
}

std::shared_ptr<MutableAudioMix> MutableAudioMix::audioMix() { return std::make_shared<MutableAudioMix>(); }

std::shared_ptr<const MutableAudioMixInputParameters> MutableAudioMix::inputParametersForTrackID(
    int32_t trackID) const {
  // Null entries are skipped, and the first match wins if two entries share an id.
  for (const auto& p : inputParameters) {
    if (p && p->trackID() == trackID) return p;
  }
  return nullptr;
}

}  // namespace media
