#include "app/services/project_child_records.h"

#include <cmath>

namespace sonvelle {

std::shared_ptr<reelforge::VideoProperty> VideoPropertyDTO::videoProperty() {
  if (!decoded_) {
    value_ = std::dynamic_pointer_cast<reelforge::VideoProperty>(objectForKey("videoProperty"));
    decoded_ = true;
  }
  return value_;
}

void VideoPropertyDTO::setVideoProperty(const std::shared_ptr<reelforge::VideoProperty>& record) {
  setObjectForKey("videoProperty", record);
  value_ = record;
  decoded_ = true;
}

std::shared_ptr<reelforge::MusicProperty> MusicPropertyDTO::musicProperty() const {
  return std::dynamic_pointer_cast<reelforge::MusicProperty>(objectForKey("musicProperty"));
}

void MusicPropertyDTO::setMusicProperty(const std::shared_ptr<reelforge::MusicProperty>& record) {
  setObjectForKey("musicProperty", record);
}

void MaskDTO::setMaskFileName(const std::optional<std::string>& name) {
  setValueForKey("maskFileName", name ? store::Value(*name) : store::Value{});
}

namespace {
constexpr const char* kNonFiniteKey = "$double";
}

core::Value AIEffectListDTO::encodeNonFinite(const core::Value& value) {
  if (value.isReal() && !std::isfinite(value.doubleValue())) {
    double d = value.doubleValue();
    core::Value boxed = core::Value::dictionary();
    boxed[kNonFiniteKey] = std::isnan(d) ? "nan" : (d > 0 ? "inf" : "-inf");
    return boxed;
  }
  if (value.isArray()) {
    core::Value out = core::Value::array();
    for (const auto& item : value.arrayValue()) out.push_back(encodeNonFinite(item));
    return out;
  }
  if (value.isDictionary()) {
    core::Value out = core::Value::dictionary();
    for (const auto& [key, item] : value.dictionaryValue()) out[key] = encodeNonFinite(item);
    return out;
  }
  return value;
}

core::Value AIEffectListDTO::decodeNonFinite(const core::Value& value) {
  if (value.isDictionary() && value.size() == 1 && value[kNonFiniteKey].isString()) {
    std::string text = value[kNonFiniteKey].stringValue();
    if (text == "inf") return core::Value(HUGE_VAL);
    if (text == "-inf") return core::Value(-HUGE_VAL);
    if (text == "nan") return core::Value(std::nan(""));
  }
  if (value.isArray()) {
    core::Value out = core::Value::array();
    for (const auto& item : value.arrayValue()) out.push_back(decodeNonFinite(item));
    return out;
  }
  if (value.isDictionary()) {
    core::Value out = core::Value::dictionary();
    for (const auto& [key, item] : value.dictionaryValue()) out[key] = decodeNonFinite(item);
    return out;
  }
  return value;
}

std::optional<core::Value> AIEffectListDTO::list() const {
  auto stored = plistForKey("list");
  if (!stored) return std::nullopt;
  return decodeNonFinite(*stored);
}

void AIEffectListDTO::setList(const std::optional<core::Value>& list) {
  setPlistForKey("list", list ? std::optional<core::Value>(encodeNonFinite(*list)) : std::nullopt);
}

}  // namespace sonvelle
