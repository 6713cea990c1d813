/*
 * Finds how strongly a video track is slowed down by comparing each segment's playing time with
 * its source time; videoTrackMappings supplies the segments that slowMoPropertiesOfTrack takes.
 */
#include "snapwell/slow_mo_scale.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/media/asset.h"
#include "platform/media/composition.h"

namespace snapwell {

SlowMoProperties slowMoPropertiesOfTrack(const std::vector<SegmentMapping>& segments) {
  double best = 0;
  core::TimeRange range = core::TimeRange::zero();
  for (const auto& segment : segments) {
    double source = segment.source.duration.seconds(), target = segment.target.duration.seconds();
    if (!std::isfinite(source) || !std::isfinite(target) || source <= 0) continue;
    // One source second played over four gives 4; a value below 1 means sped up.
    double scale = target / source;
    core::log("Source duration: {:f}, targetDuration: {:f}, scale: {:f}", source, target, scale);
    if (scale > best) {
      best = scale;
      range = segment.source;
    }
  }
  // Still zero when no segment was usable or the usable ones had no target time.
  if (best <= 0) return {};
  // Halves go to the even number (the default rounding mode).
  return {std::nearbyint(best), range};
}

std::vector<std::vector<SegmentMapping>> videoTrackMappings(const media::Asset& asset) {
  std::vector<std::vector<SegmentMapping>> mappings;
  for (const auto& track : asset.tracksWithMediaType(media::MediaType::Video)) {
    std::vector<SegmentMapping> segments;
    if (auto* composed = dynamic_cast<const media::MutableCompositionTrack*>(track.get())) {
      // Empty segments are gaps with no source media, so they have no stretch to measure.
      for (const auto& s : composed->segments())
        if (!s.isEmpty) segments.push_back({s.source, s.target});
    } else {
      // Source and target are equal, which gives scale 1.
      segments.push_back({track->timeRange(), track->timeRange()});
    }
    core::log("TrackInfo {} {}", track->trackID(), segments.size());
    mappings.push_back(std::move(segments));
  }
  return mappings;
}

}  // namespace snapwell
