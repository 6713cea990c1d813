/*
 * Saves and restores timeline records property by property. The property list gives each key a
 * type code; serializeValue turns the current value into a number or text by that code, and
 * updateValue parses it back into the field, both leaving other codes to MRObject. Both ask
 * isIgnoredKey first, so the ignore list, shared under ignoreMutex_, overrides the type rules.
 * Restoring a whole record needs its class name registered, which the two recordWith functions
 * ensure before they call MRObject.
 */
#include "reelforge/model/media_property.h"

#include <algorithm>

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "reelforge/model/music_property.h"
#include "reelforge/model/image_property.h"
#include "reelforge/model/img_video_property.h"
#include "reelforge/model/theme_property.h"
#include "reelforge/model/transition_property.h"
#include "reelforge/model/time_text.h"
#include "reelforge/model/video_property.h"

namespace reelforge {

using namespace wickbase;

// Returns a copy made under the lock, so callers can walk the names while another thread replaces
// the list.
std::optional<std::vector<std::string>> MediaProperty::propertiesToIgnore() const {
  std::lock_guard lock(ignoreMutex_);
  return propertiesToIgnore_;
}

void MediaProperty::setPropertiesToIgnore(std::optional<std::vector<std::string>> names) {
  std::lock_guard lock(ignoreMutex_);
  propertiesToIgnore_ = std::move(names);
}

// Reads the field directly instead of calling propertiesToIgnore(), because std::mutex is not
// recursive and a second lock on the same thread would hang. An absent list ignores no key.
bool MediaProperty::isIgnoredKey(const std::string& key) const {
  std::lock_guard lock(ignoreMutex_);
  return propertiesToIgnore_ &&
         std::find(propertiesToIgnore_->begin(), propertiesToIgnore_->end(), key) != propertiesToIgnore_->end();
}

const PropertyList& MediaProperty::propertyList() {
  static const PropertyList list = [] {
    PropertyList l;
    l.push_back(property("mediaPropertyType", kTypeLongLong, &MediaProperty::mediaPropertyType));
    // Written by hand because the field is private and must go through the locking accessors.
    PropertyDescriptor ignore;
    ignore.name = "propertiesToIgnore";
    ignore.typeCode = std::string(kTypeMutableArray);
    ignore.kind = PropertyKind::Dictionary;
    ignore.get = [](const MRObject& o) -> PropertyValue {
      auto names = static_cast<const MediaProperty&>(o).propertiesToIgnore();
      // An absent list and an empty one stay distinct: the first gives no value, the second an
      // empty array.
      if (!names) return std::monostate{};
      core::Value a = core::Value::array();
      for (const auto& n : *names) a.push_back(core::Value(n));
      return a;
    };
    ignore.set = [](MRObject& o, const PropertyValue& v) {
      auto& record = static_cast<MediaProperty&>(o);
      auto a = std::get_if<core::Value>(&v);
      // Anything but an array makes the list absent. Inside an array, elements that are not
      // strings are dropped, so ["url", 5] gives just "url".
      if (!a || !a->isArray()) {
        record.setPropertiesToIgnore(std::nullopt);
        return;
      }
      std::vector<std::string> names;
      for (const auto& e : a->arrayValue())
        if (e.isString()) names.push_back(e.stringValue());
      record.setPropertiesToIgnore(std::move(names));
    };
    l.push_back(std::move(ignore));
    return l;
  }();
  return list;
}

std::optional<core::Value> MediaProperty::serializeValue(const PropertyValue& value, const std::string& key) {
  if (isIgnoredKey(key)) return std::nullopt;
  const std::string code = typeCodeForKey(key);
  // The value is read again by key; the value argument is used only when the call falls through to
  // MRObject.
  if (code == kTypeDouble || code == kTypeInt || code == kTypeLongLong || code == kTypeBool || code == kTypeChar ||
      code == kTypeUnsignedLongLong)
    return savedFromPropertyValue(valueForKey(key));
  if (code == kTypeAffineTransform) {
    auto v = valueForKey(key);
    // A property that does not hold the type its code promises yields nothing to save.
    if (auto t = std::get_if<core::AffineTransform>(&v)) return core::Value(t->toString());
    return std::nullopt;
  }
  if (code == kTypeTime) {
    auto v = valueForKey(key);
    if (auto t = std::get_if<core::Time>(&v)) return core::Value(stringFromCMTime(*t));
    return std::nullopt;
  }
  if (code == kTypeTimeRange) {
    auto v = valueForKey(key);
    if (auto r = std::get_if<core::TimeRange>(&v)) return core::Value(stringFromCMTimeRange(*r));
    return std::nullopt;
  }
  core::log("Key: {} Key Type: {}", key, code);
  return MRObject::serializeValue(value, key);
}

void MediaProperty::updateValue(const core::Value& value, const std::string& key) {
  // This comes before the type checks, so an ignored key is cleared even if the saved form holds a
  // good value for it.
  if (isIgnoredKey(key)) {
    setValueForKey(key, std::monostate{});
    return;
  }
  const std::string code = typeCodeForKey(key);
  auto desc = propertyNamed(key);
  // A key the class does not list is skipped, so unknown names in a saved form do no harm to the
  // rest.
  if (!desc) return;
  if (code == kTypeDouble || code == kTypeInt || code == kTypeLongLong || code == kTypeBool ||
      code == kTypeUnsignedLongLong) {
    if (!value.isNumber() && !value.isBool()) return;  // malformed: keep the default
    if (auto v = propertyValueFromSaved(value, desc->kind)) desc->set(*this, *v);
    return;
  }
  if (code == kTypeAffineTransform) {
    if (!value.isString()) return;
    // The transform is stored only if its text parses; times and ranges below store whatever their
    // parser returns.
    if (auto t = core::AffineTransform::fromString(value.stringValue())) desc->set(*this, *t);
    return;
  }
  if (code == kTypeTime) {
    if (value.isString()) desc->set(*this, parseTimecodeStringIntoCMTime(value.stringValue()));
    return;
  }
  if (code == kTypeTimeRange) {
    if (value.isString()) desc->set(*this, parseTimecodeStringIntoCMTimeRange(value.stringValue()));
    return;
  }
  MRObject::updateValue(value, key);
}

// Safe to call repeatedly and from several threads, since call_once runs the body a single time. A
// new record class needs its own entry here under the name its className() returns, or its saved
// form cannot be found by name.
void MediaProperty::registerRecordClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    MRObject::registerClass("VideoProperty", [] { return std::make_shared<VideoProperty>(); });
    MRObject::registerClass("SlowMoVideoProperty", [] { return std::make_shared<SlowMoVideoProperty>(); });
    MRObject::registerClass("MusicProperty", [] { return std::make_shared<MusicProperty>(); });
    MRObject::registerClass("ImageProperty", [] { return std::make_shared<ImageProperty>(); });
    MRObject::registerClass("ImgVideoProperty", [] { return std::make_shared<ImgVideoProperty>(); });
    MRObject::registerClass("TransitionProperty", [] { return std::make_shared<TransitionProperty>(); });
    MRObject::registerClass("ThemeProperty", [] { return std::make_shared<ThemeProperty>(); });
  });
}

// Stored records are restored by class name (also from the project store, which knows only
// MRObject), so the classes are registered as soon as the library's records are linked in.
[[maybe_unused]] const bool kRecordClassesRegistered = (MediaProperty::registerRecordClasses(), true);

std::shared_ptr<MediaProperty> MediaProperty::recordWithSavedForm(const core::Value& form) {
  // Repeated here because static initializers in other source files may run before the constant
  // above is set.
  registerRecordClasses();
  return std::dynamic_pointer_cast<MediaProperty>(MRObject::objectWithSavedForm(form));
}

std::shared_ptr<MediaProperty> MediaProperty::recordWithArchivedData(std::string_view json) {
  registerRecordClasses();
  return std::dynamic_pointer_cast<MediaProperty>(MRObject::objectWithArchivedData(json));
}

}  // namespace reelforge
