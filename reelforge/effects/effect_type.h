#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace reelforge {

// The AI effects; the raw value is what travels between the editing model, the catalogue and
// the renderer. An AI-effect range's number k >= 1 stands for raw value k - 1.
enum class EffectType : int64_t {
  polygon = 0,
  discoLight = 1,
  outlines1 = 2,
  outlines2 = 3,
  pinkEcho = 4,
  clone = 5,
  orbs1 = 6,
  orbs2 = 7,
  orbs3 = 8,
  orbs4 = 9,
  disco = 10,
  colorful = 11,
  streak = 12,
  goldGrain = 13,
  tunnel = 14,
  juicy = 15,
  pinkGlow = 16,
  stars = 17,
  goldRings = 18,
};

inline constexpr int64_t kEffectTypeCount = 19;

// Every case in raw-value order.
inline constexpr std::array<EffectType, kEffectTypeCount> kAllEffectTypes = {
    EffectType::polygon, EffectType::discoLight, EffectType::outlines1, EffectType::outlines2, EffectType::pinkEcho,
    EffectType::clone,   EffectType::orbs1,      EffectType::orbs2,     EffectType::orbs3,     EffectType::orbs4,
    EffectType::disco,   EffectType::colorful,   EffectType::streak,    EffectType::goldGrain, EffectType::tunnel,
    EffectType::juicy,   EffectType::pinkGlow,   EffectType::stars,     EffectType::goldRings,
};

constexpr int64_t rawValue(EffectType type) { return static_cast<int64_t>(type); }

// Nothing for a number outside 0...18.
constexpr std::optional<EffectType> effectTypeFromRawValue(int64_t raw) {
  if (raw < 0 || raw >= kEffectTypeCount) return std::nullopt;
  return static_cast<EffectType>(raw);
}

// The display name the effect catalogue stores; exact spelling matters ("Orbs1", "Outlines 1").
std::string_view effectTypeName(EffectType type);

}  // namespace reelforge
