#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/time.h"

// Pure time arithmetic of a build: where music pieces, looped movies and fade ramps go. Kept
// apart from the platform objects so that every bound can be checked without media files.
namespace reelforge::plan {

// One piece of a source laid on the composition: `source` of the source at `at`.
struct Piece {
  core::TimeRange source;
  core::Time at;
};

struct MusicLayout {
  core::Time timeDuration;    // what the record's timeDuration becomes: timeEnd - first sound
  std::vector<Piece> pieces;  // only pieces longer than zero
  std::vector<std::string> log;
};

// Lays one music record on a composition of length `videoEnd`. The first piece skips
// `waveInNegative`; later repetitions play the whole kept part. A loop whose kept part is zero or
// negative cannot advance, so it lays only its first piece.
MusicLayout layMusic(int index, core::Time timeAppear, core::Time timeStart, core::Time timeEnd,
                     core::Time waveInNegative, bool loop, core::Time videoEnd);

// Whole copies of a movie of length `length` laid back to back from zero, the last one cut at
// `total`. Nothing when either length is not a positive number.
std::vector<Piece> loopToFill(core::Time length, core::Time total);

struct FadePlan {
  std::optional<core::TimeRange> fadeIn;   // volume 0 -> v
  std::optional<core::TimeRange> fadeOut;  // volume v -> 0
  std::vector<std::string> log;
};

inline core::Time fadeLength() { return core::Time::make(90, 30); }  // 3 s

// Fade ramps of one music record: each needs 3 s of room between the free start and where the
// sound ends (the video's end when it loops); a fade-in moves the free start past itself.
FadePlan planFades(core::Time timeAppear, core::Time playedDuration, bool loop, core::Time videoEnd, bool fadeIn,
                   bool fadeOut);

// The part of a music record the mix treats as playing: the played duration cut at the video's end.
core::Time playedDuration(core::Time timeAppear, core::Time duration, core::Time videoEnd);

}  // namespace reelforge::plan
