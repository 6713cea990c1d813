/*
 * Turns start times, lengths and the video's end into placed pieces and fade ranges, returned by
 * value with no state kept between calls. layMusic either cuts one piece through playedDuration or
 * repeats the kept part up to the end; loopToFill repeats a source from zero, and planFades places
 * its ramps without looking at those pieces. Zero, negative and invalid lengths are filtered by
 * positive and never become pieces.
 */
#include "reelforge/model/facade/composition_plan.h"

#include <fmt/format.h>

namespace reelforge::plan {
namespace {

core::Time numericOrZero(core::Time t) { return t.isNumeric() ? t : core::Time::zero(); }

bool positive(core::Time t) { return t.isNumeric() && t > core::Time::zero(); }

}  // namespace

// Negative when timeAppear lies past videoEnd: appearing at 12 in a 10 s video gives -2 s, which
// layMusic then drops.
core::Time playedDuration(core::Time timeAppear, core::Time duration, core::Time videoEnd) {
  if (timeAppear + duration > videoEnd) return videoEnd - timeAppear;
  return duration;
}

MusicLayout layMusic(int index, core::Time timeAppear, core::Time timeStart, core::Time timeEnd,
                     core::Time waveInNegative, bool loop, core::Time videoEnd) {
  MusicLayout out;
  const core::Time end = numericOrZero(videoEnd);
  const core::Time firstSound = timeStart + waveInNegative;
  out.timeDuration = timeEnd - firstSound;
  core::TimeRange piece = core::TimeRange::make(firstSound, out.timeDuration);

  if (!loop) {
    piece.duration = playedDuration(timeAppear, piece.duration, end);
    if (positive(piece.duration)) out.pieces.push_back({piece, timeAppear});
    return out;
  }

  const core::Time repetition = timeEnd - timeStart;
  core::Time x = timeAppear;
  // Each pass after the first advances x by the whole kept part, so the loop is bounded by the
  // video's length; a kept part of zero or less would never reach the end.
  for (;;) {
    bool last = false;
    if (!(x + piece.duration <= end)) {  // also true when a time is invalid
      piece.duration = end - x;
      last = true;
    }
    if (positive(piece.duration)) out.pieces.push_back({piece, x});
    out.log.push_back(
        fmt::format("Loop Music({}): {:f}: {:f} {:f}", index, x.seconds(), piece.duration.seconds(), end.seconds()));
    if (!piece.duration.isNumeric()) break;
    x = x + piece.duration;
    // Only the first pass starts at firstSound. With 5 to 9 kept, 1 skipped and a 10 s video, the
    // passes are 6 to 9 at 0, 5 to 9 at 3, and 5 to 8 at 7.
    piece = core::TimeRange::make(timeStart, repetition);
    if (last) break;
    if (!positive(repetition)) break;
  }
  return out;
}

std::vector<Piece> loopToFill(core::Time length, core::Time total) {
  std::vector<Piece> out;
  if (!positive(length) || !positive(total)) return out;
  core::Time t = core::Time::zero();
  // The strict comparison leaves an exact fit to the tail below: 5 into 10 loops once, then the
  // rest is a full 5 at 5.
  while (total > t + length) {
    out.push_back({core::TimeRange::make(core::Time::zero(), length), t});
    t = t + length;
  }
  core::Time rest = total - t;
  if (positive(rest)) out.push_back({core::TimeRange::make(core::Time::zero(), rest), t});
  return out;
}

FadePlan planFades(core::Time timeAppear, core::Time played, bool loop, core::Time videoEnd, bool fadeIn,
                   bool fadeOut) {
  FadePlan out;
  const core::Time F = fadeLength();
  core::Time g = timeAppear;
  core::Time e = loop ? videoEnd : timeAppear + played;
  if (fadeIn) {
    if (!(g + F <= e)) {
      out.log.push_back("Not Enough Time for Fade In");
    } else {
      out.fadeIn = core::TimeRange::make(timeAppear, F);
      // The fade-out may not overlap the fade-in: a 5 s track has only 2 s left after it, so the
      // fade-out is refused.
      g = timeAppear + F;
      out.log.push_back(fmt::format("FADE IN APPLY: {:f} {:f}", timeAppear.seconds(), F.seconds()));
    }
  }
  if (fadeOut) {
    if (!(g + F <= e)) {
      out.log.push_back("Not Enough Time for Fade Out");
    } else {
      out.fadeOut = core::TimeRange::make(e - F, F);
      out.log.push_back(fmt::format("FADE OUT APPLY: {:f} {:f}", (e - F).seconds(), F.seconds()));
    }
  }
  return out;
}

}  // namespace reelforge::plan
