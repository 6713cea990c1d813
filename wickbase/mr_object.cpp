/*
 * Turns records into dictionaries of saved values and back, driven by the property list each class
 * declares. On the way out, savedForm reads each property through its descriptor and offers it to
 * the serializeValue hook, leaving out those that yield nothing. On the way back,
 * objectWithSavedForm builds an object with the factory registered under the saved class name and
 * passes each entry to the updateValue hook. The kind of a property decides which saved values fit
 * it; one that does not fit leaves the property alone. The factory table is shared by the process
 * and guarded by a mutex.
 */
#include "wickbase/mr_object.h"

#include <mutex>

#include "platform/core/json.h"

namespace wickbase {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, MRObject::Factory> factories;
};

Registry& registry() {
  // Built on first use, so a static initializer in another source file can register a class
  // without depending on initialization order.
  static Registry r;
  return r;
}

// All four fields are written, so a time returns as the same fraction and not as rounded seconds:
// 3/2 is saved as value 3, timescale 2.
core::Value savedTime(const core::Time& t) {
  core::Value v = core::Value::dictionary();
  v["value"] = t.value;
  v["timescale"] = t.timescale;
  v["flags"] = static_cast<int64_t>(t.flags);
  v["epoch"] = t.epoch;
  return v;
}

std::optional<core::Time> timeFromSaved(const core::Value& v) {
  if (!v.isDictionary() || !v["value"].isNumber() || !v["timescale"].isNumber()) return std::nullopt;
  core::Time t;
  t.value = v["value"].intValue();
  t.timescale = static_cast<int32_t>(v["timescale"].intValue());
  t.flags = static_cast<uint32_t>(v["flags"].intValue());
  t.epoch = v["epoch"].intValue();
  return t;
}

// Pictures larger than this are not believed.
constexpr int kMaxImageSide = 16384;

}  // namespace

std::optional<core::Value> savedFromPropertyValue(const PropertyValue& value) {
  return std::visit(
      [](const auto& v) -> std::optional<core::Value> {
        using V = std::decay_t<decltype(v)>;
        // Nothing, rather than a null value, so that savedForm leaves the key out altogether.
        if constexpr (std::is_same_v<V, std::monostate> || std::is_same_v<V, ObjectRef>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, int64_t> || std::is_same_v<V, double> ||
                             std::is_same_v<V, std::string>) {
          return core::Value(v);
        } else if constexpr (std::is_same_v<V, uint64_t>) {
          // For example 0xFFFFFFFFFFFFFFF0 is saved as -16, and the cast in propertyValueFromSaved
          // turns it back into the same number.
          return core::Value(static_cast<int64_t>(v));  // the bit pattern; read back as unsigned
        } else if constexpr (std::is_same_v<V, core::Time>) {
          return savedTime(v);
        } else if constexpr (std::is_same_v<V, core::TimeRange>) {
          core::Value r = core::Value::dictionary();
          r["start"] = savedTime(v.start);
          r["duration"] = savedTime(v.duration);
          return r;
        } else if constexpr (std::is_same_v<V, core::AffineTransform>) {
          return core::Value(v.toString());
        } else if constexpr (std::is_same_v<V, core::Size>) {
          core::Value r = core::Value::dictionary();
          r["width"] = v.width;
          r["height"] = v.height;
          return r;
        } else if constexpr (std::is_same_v<V, core::URL>) {
          return core::Value(v.absoluteString());
        } else if constexpr (std::is_same_v<V, std::vector<double>>) {
          core::Array a;
          for (double d : v) a.emplace_back(d);
          return core::Value(std::move(a));
        } else if constexpr (std::is_same_v<V, ImageData>) {
          core::Value r = core::Value::dictionary();
          r["width"] = v.width;
          r["height"] = v.height;
          r["pixels"] = core::Value(core::Data(v.bgra));
          return r;
        } else {
          // Stops the build when PropertyValue gains an alternative that has no branch here.
          static_assert(std::is_same_v<V, core::Value>);
          if (v.isNull()) return std::nullopt;
          return v;
        }
      },
      value);
}

// The reverse of savedFromPropertyValue. It needs the kind because the saved form is ambiguous: a
// string may be plain text, a URL or a transform.
std::optional<PropertyValue> propertyValueFromSaved(const core::Value& saved, PropertyKind kind) {
  switch (kind) {
    case PropertyKind::Bool:
      if (saved.isNumber() || saved.isBool()) return PropertyValue(saved.boolValue());
      return std::nullopt;
    case PropertyKind::Integer:
      // Numbers and booleans stand in for each other here and in the Bool case; text is refused,
      // even if it spells a number.
      if (saved.isNumber() || saved.isBool()) return PropertyValue(saved.intValue());
      return std::nullopt;
    case PropertyKind::Unsigned:
      if (saved.isNumber()) return PropertyValue(static_cast<uint64_t>(saved.intValue()));
      return std::nullopt;
    case PropertyKind::Double:
      if (saved.isNumber()) return PropertyValue(saved.doubleValue());
      return std::nullopt;
    case PropertyKind::String:
      if (saved.isString()) return PropertyValue(saved.stringValue());
      return std::nullopt;
    case PropertyKind::Time:
      if (auto t = timeFromSaved(saved)) return PropertyValue(*t);
      return std::nullopt;
    case PropertyKind::TimeRange: {
      auto s = timeFromSaved(saved["start"]);
      auto d = timeFromSaved(saved["duration"]);
      // Both ends must be readable; half a range is dropped as a whole.
      if (s && d) return PropertyValue(core::TimeRange{*s, *d});
      return std::nullopt;
    }
    case PropertyKind::Transform:
      if (!saved.isString()) return std::nullopt;
      if (auto t = core::AffineTransform::fromString(saved.stringValue())) return PropertyValue(*t);
      return std::nullopt;
    case PropertyKind::Size:
      if (saved["width"].isNumber() && saved["height"].isNumber())
        return PropertyValue(core::Size{saved["width"].doubleValue(), saved["height"].doubleValue()});
      return std::nullopt;
    case PropertyKind::URL: {
      // The empty check also protects text.front() below, which needs at least one character.
      if (!saved.isString() || saved.stringValue().empty()) return std::nullopt;
      auto text = saved.stringValue();
      if (auto u = core::URL::fromString(text)) return PropertyValue(*u);
      // Text that does not parse as a URL but starts with a slash is taken as a file path.
      if (text.front() == '/') return PropertyValue(core::URL::fileURL(text));
      return std::nullopt;
    }
    case PropertyKind::NumberArray: {
      if (!saved.isArray()) return std::nullopt;
      std::vector<double> out;
      for (const auto& e : saved.arrayValue()) {
        // One bad element rejects the whole list, so [1,"a"] gives nothing rather than a shortened
        // list with shifted positions.
        if (!e.isNumber()) return std::nullopt;
        out.push_back(e.doubleValue());
      }
      return PropertyValue(std::move(out));
    }
    case PropertyKind::Image: {
      int64_t w = saved["width"].intValue(), h = saved["height"].intValue();
      const auto& pixels = saved["pixels"];
      // Both sides are bounded before they are multiplied: the largest product is 16384 * 16384 *
      // 4 = 2^30, which cannot overflow.
      if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide || !pixels.isData()) return std::nullopt;
      // Pixels are tightly packed at four bytes each, so the length must match exactly; a 2 by 1
      // picture needs 8 bytes.
      if (pixels.dataValue().size() != static_cast<size_t>(w * h * 4)) return std::nullopt;
      return PropertyValue(ImageData{static_cast<int>(w), static_cast<int>(h), pixels.dataValue()});
    }
    case PropertyKind::Dictionary:
      if (saved.isNull()) return std::nullopt;
      return PropertyValue(saved);
    case PropertyKind::Object:
      // With no value returned, restoreValue does not call the setter, and a live object stays as
      // it is.
      return std::nullopt;
  }
  return std::nullopt;
}

// Base entries come first, and propertyNamed returns the first match, so a name repeated in own is
// hidden from lookup by the base's entry.
PropertyList extendPropertyList(const PropertyList& base, PropertyList own) {
  PropertyList out = base;
  for (auto& d : own) out.push_back(std::move(d));
  return out;
}

const PropertyList& MRObject::properties() const {
  static const PropertyList none;
  return none;
}

// The pointer refers into the list returned by properties(), so that list must outlive it; a
// static list does.
const PropertyDescriptor* MRObject::propertyNamed(std::string_view name) const {
  for (const auto& d : properties())
    if (d.name == name) return &d;
  return nullptr;
}

std::string MRObject::typeCodeForKey(std::string_view name) const {
  auto d = propertyNamed(name);
  return d ? d->typeCode : std::string();
}

PropertyValue MRObject::valueForKey(std::string_view name) const {
  auto d = propertyNamed(name);
  // An unknown name gives the same empty value as an unset optional property; propertyNamed tells
  // the two apart.
  return d ? d->get(*this) : PropertyValue{};
}

// True means only that the property exists. A value of an unsuitable type still reaches the
// setter, which clears the member: a string given to an integer property sets it to 0.
bool MRObject::setValueForKey(std::string_view name, const PropertyValue& value) {
  auto d = propertyNamed(name);
  if (!d) return false;
  d->set(*this, value);
  return true;
}

// Default hook. An override can drop or reshape a property by its key and call this one for the
// rest.
std::optional<core::Value> MRObject::serializeValue(const PropertyValue& value, const std::string& key) {
  return convertValue(value, key);
}

void MRObject::updateValue(const core::Value& value, const std::string& key) { restoreValue(value, key); }

std::optional<core::Value> MRObject::convertValue(const PropertyValue& value, const std::string&) {
  return savedFromPropertyValue(value);
}

void MRObject::restoreValue(const core::Value& value, const std::string& key) {
  auto d = propertyNamed(key);
  if (!d) return;
  // The setter runs only after a successful conversion, because handing it an empty value would
  // reset the member instead of keeping it.
  if (auto v = propertyValueFromSaved(value, d->kind)) d->set(*this, *v);
}

core::Value MRObject::savedForm() {
  core::Value props = core::Value::dictionary();
  for (const auto& d : properties()) {
    // The virtual hook is called, not convertValue, so a subclass's choices apply to both
    // savedForm and archivedData.
    if (auto v = serializeValue(d.get(*this), d.name)) props[d.name] = std::move(*v);
  }
  core::Value form = core::Value::dictionary();
  form["class"] = className();
  form["properties"] = std::move(props);
  return form;
}

std::string MRObject::archivedData() { return core::serializeJSON(savedForm()); }

std::shared_ptr<MRObject> MRObject::objectWithSavedForm(const core::Value& form) {
  if (!form.isDictionary() || !form["class"].isString()) return nullptr;
  Factory factory;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(form["class"].stringValue());
    if (it == r.factories.end()) return nullptr;
    // The factory is copied out and run after the lock is released, so a factory may itself
    // register classes without deadlock.
    factory = it->second;
  }
  auto object = factory();
  if (!object) return nullptr;
  const auto& props = form["properties"];
  // Without a usable properties dictionary the object is still returned, with its defaults. Keys
  // that the class does not declare are ignored by restoreValue.
  if (props.isDictionary())
    for (const auto& [key, value] : props.dictionaryValue()) object->updateValue(value, key);
  return object;
}

std::shared_ptr<MRObject> MRObject::objectWithArchivedData(std::string_view json) {
  auto form = core::parseJSON(json);
  if (!form) return nullptr;
  return objectWithSavedForm(*form);
}

// Walks the declared properties rather than the members of info, and calls restoreValue directly,
// so an override of updateValue takes no part here.
void MRObject::initWithInfo(const core::Value& info) {
  if (!info.isDictionary()) return;
  for (const auto& d : properties())
    if (auto member = info.find(d.name)) restoreValue(*member, d.name);
}

bool MRObject::initWithJSON(std::string_view json) {
  auto info = core::parseJSON(json);
  // Valid JSON of another type, such as an array, fails before a property is touched.
  if (!info || !info->isDictionary()) return false;
  initWithInfo(*info);
  return true;
}

void MRObject::registerClass(const std::string& name, Factory factory) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Registering a name again replaces its earlier factory.
  r.factories[name] = std::move(factory);
}

bool MRObject::isClassRegistered(const std::string& name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.factories.count(name) > 0;
}

}  // namespace wickbase
