#pragma once

#include <vector>

#include "platform/core/time.h"

namespace media {
class Asset;
}

namespace snapwell {

// One segment of a time-mapped track: source time stretched onto target time.
struct SegmentMapping {
  core::TimeRange source;
  core::TimeRange target;
};

struct SlowMoProperties {
  double scale = 1;
  core::TimeRange range = core::TimeRange::zero();
};

// The most stretched segment of a track: scale = target / source seconds (strictly greatest;
// the first of equal ones wins), rounded half to even; its source range. Segments with no
// usable source duration are skipped; with none left, scale 1 and the zero range.
SlowMoProperties slowMoPropertiesOfTrack(const std::vector<SegmentMapping>& segments);

// The time mapping of every video track of an asset (a composition's segments; a plain file
// track maps its whole range onto itself), in track order.
std::vector<std::vector<SegmentMapping>> videoTrackMappings(const media::Asset& asset);

}  // namespace snapwell
