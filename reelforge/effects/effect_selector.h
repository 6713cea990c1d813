#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reelforge/effects/effect_type.h"

namespace reelforge {

// Maps effect names and numbers to `EffectType`. The per-frame drawing entry of the selector
// (its drawers and frame history) is added with the effect drawers.
class EffectSelector {
public:
  static int64_t getEffectCount();
  // Clamped into 0...18: above 18 gives goldRings, and a negative number gives polygon.
  static EffectType getTypeFromRawValue(int64_t n);
  // Whole-text, case-sensitive match; an unknown name (and "Pink Echo", "Clone") gives polygon.
  static EffectType getTypeFromEffectName(std::string_view name);
  static std::string getNameFromEffectType(EffectType type);
  // The integer form: a number outside 0...18 gives "".
  static std::string getNameFromEffectType(int64_t raw);

  // Frame-number offset of the effect's second image sequence.
  int64_t getSeq2StartIdx(EffectType type) const;
};

}  // namespace reelforge
