/*
 * Gives each child record its stored value, and keeps the two object-valued kinds, clip and music,
 * null when the stored data is not of the expected type. The AI-effect list passes through one
 * recursive tree copy in both directions: boxing non-finite numbers before storing, unboxing them
 * after reading. No setter here calls a save, so a caller must save the context afterwards.
 */
#include "app/services/project_child_records.h"

#include <cmath>
#include <functional>

namespace sonvelle {

std::shared_ptr<reelforge::VideoProperty> VideoPropertyDTO::value() {
  // The flag marks the read as done even when the result is null, so an undecodable clip is not
  // decoded again on each call.
  if (!decoded_) {
    value_ = std::dynamic_pointer_cast<reelforge::VideoProperty>(objectForKey("videoProperty"));
    decoded_ = true;
  }
  return value_;
}

void VideoPropertyDTO::setValue(const std::shared_ptr<reelforge::VideoProperty>& record) {
  setObjectForKey("videoProperty", record);
  // value() now answers with this same object, without decoding what was just stored.
  value_ = record;
  decoded_ = true;
}

std::shared_ptr<reelforge::MusicProperty> MusicPropertyDTO::value() const {
  return std::dynamic_pointer_cast<reelforge::MusicProperty>(objectForKey("musicProperty"));
}

void MusicPropertyDTO::setValue(const std::shared_ptr<reelforge::MusicProperty>& record) {
  setObjectForKey("musicProperty", record);
}

void MaskDTO::setValue(const std::optional<std::string>& name) {
  // An absent name is still written, as an empty store value, so the call is not skipped when a
  // mask is cleared.
  setValueForKey("maskFileName", name ? store::Value(*name) : store::Value{});
}

namespace {
constexpr const char* kNonFiniteKey = "$double";
}

namespace {

// A copy of the value in which every node that `replace` answers is replaced by its answer;
// arrays and dictionaries it does not answer are copied with their members rewritten.
core::Value rewrite(const core::Value& value,
                    const std::function<std::optional<core::Value>(const core::Value&)>& replace) {
  // Asked before descending, and the answer is final: a box made by the encoder is not searched
  // again, and the decoder sees a whole box before its members.
  if (auto replaced = replace(value)) return *replaced;
  if (value.isArray()) {
    core::Value out = core::Value::array();
    for (const auto& item : value.arrayValue()) out.push_back(rewrite(item, replace));
    return out;
  }
  if (value.isDictionary()) {
    core::Value out = core::Value::dictionary();
    for (const auto& [key, item] : value.dictionaryValue()) out[key] = rewrite(item, replace);
    return out;
  }
  return value;
}

}  // namespace

core::Value AIEffectListDTO::encodeNonFinite(const core::Value& value) {
  return rewrite(value, [](const core::Value& node) -> std::optional<core::Value> {
    if (!node.isReal() || std::isfinite(node.doubleValue())) return std::nullopt;
    double d = node.doubleValue();
    core::Value boxed = core::Value::dictionary();
    // NaN is tested first because d > 0 is false for it, which would store it as "-inf".
    boxed[kNonFiniteKey] = std::isnan(d) ? "nan" : (d > 0 ? "inf" : "-inf");
    return boxed;
  });
}

core::Value AIEffectListDTO::decodeNonFinite(const core::Value& value) {
  return rewrite(value, [](const core::Value& node) -> std::optional<core::Value> {
    // Only a one-entry dictionary with a string under the key is a box. Other dictionaries, and
    // unknown texts such as "7", are copied as they are.
    if (!node.isDictionary() || node.size() != 1 || !node[kNonFiniteKey].isString()) return std::nullopt;
    std::string text = node[kNonFiniteKey].stringValue();
    if (text == "inf") return core::Value(HUGE_VAL);
    if (text == "-inf") return core::Value(-HUGE_VAL);
    if (text == "nan") return core::Value(std::nan(""));
    return std::nullopt;
  });
}

std::optional<core::Value> AIEffectListDTO::value() const {
  auto stored = plistForKey("list");
  // None stays distinct from an empty array, which is a stored list with no ranges.
  if (!stored) return std::nullopt;
  return decodeNonFinite(*stored);
}

void AIEffectListDTO::setValue(const std::optional<core::Value>& list) {
  setPlistForKey("list", list ? std::optional<core::Value>(encodeNonFinite(*list)) : std::nullopt);
}

}  // namespace sonvelle
