#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/time.h"

namespace media {

class AssetTrack;

enum class AudioTimePitchAlgorithm { Spectral, TimeDomain, Varispeed };

// Volume and pitch handling of one audio track of a mix, matched to the track by id.
// Before the first volume point or ramp the volume is 1.0. A point holds until the next one; a ramp
// changes linearly over its range and then holds its end value. When two start at the same time,
// the one set last wins.
class MutableAudioMixInputParameters {
public:
  static std::shared_ptr<MutableAudioMixInputParameters> audioMixInputParametersWithTrack(
      const std::shared_ptr<AssetTrack>& track);
  static std::shared_ptr<MutableAudioMixInputParameters> audioMixInputParameters();  // track id 0

  int32_t trackID() const { return trackID_; }
  void setTrackID(int32_t trackID) { trackID_ = trackID; }
  void setVolume(float volume, core::Time atTime);
  void setVolumeRamp(float startVolume, float endVolume, core::TimeRange timeRange);
  float volumeAtTime(core::Time t) const;
  float volumeAtSeconds(double seconds) const;
  AudioTimePitchAlgorithm audioTimePitchAlgorithm() const { return algorithm_; }
  void setAudioTimePitchAlgorithm(AudioTimePitchAlgorithm a) { algorithm_ = a; }

  // One point (start == end) or ramp, in seconds, sorted by start.
  struct VolumeEvent {
    double start = 0;
    double end = 0;
    float startVolume = 1;
    float endVolume = 1;
  };
  const std::vector<VolumeEvent>& volumeEvents() const { return events_; }

private:
  void insert(VolumeEvent e);
  int32_t trackID_ = 0;
  AudioTimePitchAlgorithm algorithm_ = AudioTimePitchAlgorithm::Spectral;
  std::vector<VolumeEvent> events_;
};

class MutableAudioMix {
public:
  static std::shared_ptr<MutableAudioMix> audioMix();
  // The parameters for a track id, or nullptr (that track plays at volume 1.0).
  std::shared_ptr<const MutableAudioMixInputParameters> inputParametersForTrackID(int32_t trackID) const;

  std::vector<std::shared_ptr<MutableAudioMixInputParameters>> inputParameters;
};

}  // namespace media
