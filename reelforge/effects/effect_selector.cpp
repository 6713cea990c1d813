#include "reelforge/effects/effect_selector.h"

#include <utility>

namespace reelforge {

std::string_view effectTypeName(EffectType type) {
  switch (type) {
    case EffectType::polygon:
      return "Polygon";
    case EffectType::discoLight:
      return "Disco Light";
    case EffectType::outlines1:
      return "Outlines 1";
    case EffectType::outlines2:
      return "Outlines 2";
    case EffectType::pinkEcho:
      return "Pink Echo";
    case EffectType::clone:
      return "Clone";
    case EffectType::orbs1:
      return "Orbs1";
    case EffectType::orbs2:
      return "Orbs2";
    case EffectType::orbs3:
      return "Orbs3";
    case EffectType::orbs4:
      return "Orbs4";
    case EffectType::disco:
      return "Disco";
    case EffectType::colorful:
      return "Colorful";
    case EffectType::streak:
      return "Streak";
    case EffectType::goldGrain:
      return "Gold Grain";
    case EffectType::tunnel:
      return "Tunnel";
    case EffectType::juicy:
      return "Juicy";
    case EffectType::pinkGlow:
      return "Pink Glow";
    case EffectType::stars:
      return "Stars";
    case EffectType::goldRings:
      return "Gold Rings";
  }
  return "";
}

int64_t EffectSelector::getEffectCount() { return kEffectTypeCount; }

EffectType EffectSelector::getTypeFromRawValue(int64_t n) {
  if (n < 0) return EffectType::polygon;
  if (n > kEffectTypeCount - 1) n = kEffectTypeCount - 1;
  return static_cast<EffectType>(n);
}

EffectType EffectSelector::getTypeFromEffectName(std::string_view name) {
  // Order matters only for readability: every name is distinct and matched whole.
  static constexpr std::pair<std::string_view, EffectType> kNames[] = {
      {"Polygon", EffectType::polygon},      {"Disco Light", EffectType::discoLight},
      {"Colorful", EffectType::colorful},    {"Streak", EffectType::streak},
      {"Outlines 1", EffectType::outlines1}, {"Outlines 2", EffectType::outlines2},
      {"Gold Rings", EffectType::goldRings}, {"Gold Grain", EffectType::goldGrain},
      {"Tunnel", EffectType::tunnel},        {"Orbs1", EffectType::orbs1},
      {"Orbs2", EffectType::orbs2},          {"Orbs3", EffectType::orbs3},
      {"Orbs4", EffectType::orbs4},          {"Juicy", EffectType::juicy},
      {"Pink Glow", EffectType::pinkGlow},   {"Disco", EffectType::disco},
      {"Stars", EffectType::stars},
  };
  for (const auto& [text, type] : kNames) {
    if (text == name) return type;
  }
  return EffectType::polygon;
}

std::string EffectSelector::getNameFromEffectType(EffectType type) { return std::string(effectTypeName(type)); }

std::string EffectSelector::getNameFromEffectType(int64_t raw) {
  auto type = effectTypeFromRawValue(raw);
  return type ? std::string(effectTypeName(*type)) : std::string();
}

int64_t EffectSelector::getSeq2StartIdx(EffectType type) const {
  return (type == EffectType::outlines1 || type == EffectType::outlines2) ? 25 : 0;
}

}  // namespace reelforge
