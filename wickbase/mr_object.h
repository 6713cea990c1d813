#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/core/time.h"
#include "platform/core/url.h"
#include "platform/core/value.h"

namespace wickbase {

// Type codes by which records classify their properties (the attribute text up to the first
// comma, as a run-time property list gives it).
inline constexpr std::string_view kTypeDouble = "Td";
inline constexpr std::string_view kTypeFloat = "Tf";
inline constexpr std::string_view kTypeInt = "Ti";
inline constexpr std::string_view kTypeLongLong = "Tq";
inline constexpr std::string_view kTypeBool = "TB";
inline constexpr std::string_view kTypeChar = "Tc";
inline constexpr std::string_view kTypeUnsignedLongLong = "TQ";
inline constexpr std::string_view kTypeAffineTransform = "T{CGAffineTransform=dddddd}";
inline constexpr std::string_view kTypeTime = "T{?=qiIq}";
inline constexpr std::string_view kTypeTimeRange = "T{?={?=qiIq}{?=qiIq}}";
inline constexpr std::string_view kTypeSize = "T{CGSize=dd}";
inline constexpr std::string_view kTypeURL = "T@\"NSURL\"";
inline constexpr std::string_view kTypeString = "T@\"NSString\"";
inline constexpr std::string_view kTypeMutableArray = "T@\"NSMutableArray\"";
inline constexpr std::string_view kTypeImage = "T@\"UIImage\"";
inline constexpr std::string_view kTypeDictionary = "T@\"NSDictionary\"";
inline constexpr std::string_view kTypeObject = "T@";

// A picture as plain pixels: tightly packed BGRA, row 0 at the top.
struct ImageData {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
  friend bool operator==(const ImageData&, const ImageData&) = default;
};

// A live object that a record holds but never saves (an asset, a view).
struct ObjectRef {
  std::shared_ptr<void> object;
  const std::type_info* type = nullptr;
  friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.object == b.object; }
};

// One property's value as the coding sees it. monostate is "nothing" (an absent object).
using PropertyValue =
    std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, core::Time, core::TimeRange,
                 core::AffineTransform, core::Size, core::URL, std::vector<double>, ImageData, core::Value, ObjectRef>;

enum class PropertyKind {
  Bool,
  Integer,
  Unsigned,
  Double,
  String,
  Time,
  TimeRange,
  Transform,
  Size,
  URL,
  NumberArray,
  Image,
  Dictionary,
  Object
};

class MRObject;

// One declared property: its name, type code, kind, getter and setter.
struct PropertyDescriptor {
  std::string name;
  std::string typeCode;
  PropertyKind kind = PropertyKind::Object;
  std::function<PropertyValue(const MRObject&)> get;
  std::function<void(MRObject&, const PropertyValue&)> set;
};
using PropertyList = std::vector<PropertyDescriptor>;

// Conversion between a member's C++ type and PropertyValue. Specialise it for further types.
template <class T, class Enable = void>
struct PropertyTraits;

// Base of records whose properties are coded by name. Each class declares its properties once
// (a static list that starts with its base's) and its class name; the saved form is one entry
// per saved property, under the class name, so a record restored from it has the same class.
class MRObject : public std::enable_shared_from_this<MRObject> {
public:
  MRObject() = default;
  virtual ~MRObject() = default;

  virtual std::string className() const { return "MRObject"; }
  virtual const PropertyList& properties() const;

  const PropertyDescriptor* propertyNamed(std::string_view name) const;
  std::string typeCodeForKey(std::string_view name) const;  // "" when there is no such property
  PropertyValue valueForKey(std::string_view name) const;
  bool setValueForKey(std::string_view name, const PropertyValue& value);

  // Saving hook: the value to save for one property, or nothing (not saved).
  virtual std::optional<core::Value> serializeValue(const PropertyValue& value, const std::string& key);
  // Restoring hook: stores one saved entry into the property of that name.
  virtual void updateValue(const core::Value& value, const std::string& key);

  // The saved form: {"class": name, "properties": {key: saved value, ...}}.
  core::Value savedForm();
  std::string archivedData();  // the saved form as JSON text
  // A new record of the saved class with every entry restored; null for an unknown class or a
  // form that is not a dictionary. Entries that are missing or malformed keep their defaults.
  static std::shared_ptr<MRObject> objectWithSavedForm(const core::Value& form);
  static std::shared_ptr<MRObject> objectWithArchivedData(std::string_view json);

  // Fills properties from the members of the same name (initWithInfo:, initWithJSON:); a
  // missing member leaves its property as it was. False when the JSON is not an object.
  void initWithInfo(const core::Value& info);
  bool initWithJSON(std::string_view json);

  using Factory = std::function<std::shared_ptr<MRObject>()>;
  static void registerClass(const std::string& name, Factory factory);
  static bool isClassRegistered(const std::string& name);

protected:
  // MRObject's own conversion of a value of any kind, used by the hooks for codes they do not
  // handle. URLs and strings become text, number lists arrays, images {"width","height","pixels"}.
  std::optional<core::Value> convertValue(const PropertyValue& value, const std::string& key);
  void restoreValue(const core::Value& value, const std::string& key);
};

// Converts a saved value to a property value of a kind; nothing when the saved value does not fit.
std::optional<PropertyValue> propertyValueFromSaved(const core::Value& saved, PropertyKind kind);
std::optional<core::Value> savedFromPropertyValue(const PropertyValue& value);

// ----- traits for the member types that records use -----

template <>
struct PropertyTraits<bool> {
  static constexpr PropertyKind kind = PropertyKind::Bool;
  static PropertyValue get(const bool& v) { return v; }
  static void set(bool& m, const PropertyValue& v) {
    if (auto b = std::get_if<bool>(&v))
      m = *b;
    else if (auto i = std::get_if<int64_t>(&v))
      m = *i != 0;
    else if (auto d = std::get_if<double>(&v))
      m = *d != 0;
    else
      m = false;
  }
};

template <class T>
struct PropertyTraits<T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>>> {
  static constexpr PropertyKind kind = PropertyKind::Integer;
  static PropertyValue get(const T& v) { return static_cast<int64_t>(v); }
  static void set(T& m, const PropertyValue& v) {
    if (auto i = std::get_if<int64_t>(&v))
      m = static_cast<T>(*i);
    else if (auto u = std::get_if<uint64_t>(&v))
      m = static_cast<T>(*u);
    else if (auto d = std::get_if<double>(&v))
      m = static_cast<T>(*d);
    else if (auto b = std::get_if<bool>(&v))
      m = *b;
    else
      m = 0;
  }
};

template <class T>
struct PropertyTraits<T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr PropertyKind kind = PropertyKind::Unsigned;
  static PropertyValue get(const T& v) { return static_cast<uint64_t>(v); }
  static void set(T& m, const PropertyValue& v) {
    if (auto u = std::get_if<uint64_t>(&v))
      m = static_cast<T>(*u);
    else if (auto i = std::get_if<int64_t>(&v))
      m = static_cast<T>(*i);
    else if (auto d = std::get_if<double>(&v))
      m = *d < 0 ? 0 : static_cast<T>(*d);
    else
      m = 0;
  }
};

template <class T>
struct PropertyTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr PropertyKind kind = PropertyKind::Double;
  static PropertyValue get(const T& v) { return static_cast<double>(v); }
  static void set(T& m, const PropertyValue& v) {
    if (auto d = std::get_if<double>(&v))
      m = static_cast<T>(*d);
    else if (auto i = std::get_if<int64_t>(&v))
      m = static_cast<T>(*i);
    else if (auto u = std::get_if<uint64_t>(&v))
      m = static_cast<T>(*u);
    else
      m = 0;
  }
};

template <class T>
struct PropertyTraits<std::atomic<T>> {
  static constexpr PropertyKind kind = PropertyTraits<T>::kind;
  static PropertyValue get(const std::atomic<T>& v) { return PropertyTraits<T>::get(v.load()); }
  static void set(std::atomic<T>& m, const PropertyValue& v) {
    T t{};
    PropertyTraits<T>::set(t, v);
    m.store(t);
  }
};

template <class T>
struct PlainValueTraits {
  static PropertyValue get(const T& v) { return v; }
  static void set(T& m, const PropertyValue& v) {
    if (auto p = std::get_if<T>(&v))
      m = *p;
    else
      m = T{};
  }
};

template <>
struct PropertyTraits<core::Time> : PlainValueTraits<core::Time> {
  static constexpr PropertyKind kind = PropertyKind::Time;
};
template <>
struct PropertyTraits<core::TimeRange> : PlainValueTraits<core::TimeRange> {
  static constexpr PropertyKind kind = PropertyKind::TimeRange;
};
template <>
struct PropertyTraits<core::AffineTransform> {
  static constexpr PropertyKind kind = PropertyKind::Transform;
  static PropertyValue get(const core::AffineTransform& v) { return v; }
  // Cleared transforms are all zero, as a never-set transform field is.
  static void set(core::AffineTransform& m, const PropertyValue& v) {
    if (auto p = std::get_if<core::AffineTransform>(&v))
      m = *p;
    else
      m = core::AffineTransform{0, 0, 0, 0, 0, 0};
  }
};
template <>
struct PropertyTraits<core::Size> : PlainValueTraits<core::Size> {
  static constexpr PropertyKind kind = PropertyKind::Size;
};
template <>
struct PropertyTraits<core::Value> : PlainValueTraits<core::Value> {
  static constexpr PropertyKind kind = PropertyKind::Dictionary;
};
template <>
struct PropertyTraits<ImageData> : PlainValueTraits<ImageData> {
  static constexpr PropertyKind kind = PropertyKind::Image;
};

template <>
struct PropertyTraits<std::optional<std::string>> {
  static constexpr PropertyKind kind = PropertyKind::String;
  static PropertyValue get(const std::optional<std::string>& v) {
    return v ? PropertyValue(*v) : PropertyValue(std::monostate{});
  }
  static void set(std::optional<std::string>& m, const PropertyValue& v) {
    if (auto p = std::get_if<std::string>(&v))
      m = *p;
    else
      m.reset();
  }
};
template <>
struct PropertyTraits<std::string> {
  static constexpr PropertyKind kind = PropertyKind::String;
  static PropertyValue get(const std::string& v) { return v; }
  static void set(std::string& m, const PropertyValue& v) {
    if (auto p = std::get_if<std::string>(&v))
      m = *p;
    else
      m.clear();
  }
};

template <>
struct PropertyTraits<std::optional<core::URL>> {
  static constexpr PropertyKind kind = PropertyKind::URL;
  static PropertyValue get(const std::optional<core::URL>& v) {
    return v ? PropertyValue(*v) : PropertyValue(std::monostate{});
  }
  static void set(std::optional<core::URL>& m, const PropertyValue& v) {
    if (auto p = std::get_if<core::URL>(&v))
      m = *p;
    else
      m.reset();
  }
};

template <class T>
struct PropertyTraits<std::vector<T>, std::enable_if_t<std::is_arithmetic_v<T>>> {
  static constexpr PropertyKind kind = PropertyKind::NumberArray;
  static PropertyValue get(const std::vector<T>& v) { return std::vector<double>(v.begin(), v.end()); }
  static void set(std::vector<T>& m, const PropertyValue& v) {
    m.clear();
    if (auto p = std::get_if<std::vector<double>>(&v))
      for (double d : *p) m.push_back(static_cast<T>(d));
  }
};

// Live objects: kept and copied, never saved; restoring clears them.
template <class T>
struct PropertyTraits<std::shared_ptr<T>> {
  static constexpr PropertyKind kind = PropertyKind::Object;
  static PropertyValue get(const std::shared_ptr<T>& v) {
    if (!v) return std::monostate{};
    return ObjectRef{std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(v)), &typeid(T)};
  }
  static void set(std::shared_ptr<T>& m, const PropertyValue& v) {
    auto r = std::get_if<ObjectRef>(&v);
    if (r && r->type && *r->type == typeid(T))
      m = std::static_pointer_cast<T>(r->object);
    else
      m.reset();
  }
};

// A descriptor for a data member of record class C.
template <class C, class T>
PropertyDescriptor property(std::string name, std::string_view typeCode, T C::*member) {
  PropertyDescriptor d;
  d.name = std::move(name);
  d.typeCode = std::string(typeCode);
  d.kind = PropertyTraits<T>::kind;
  d.get = [member](const MRObject& o) { return PropertyTraits<T>::get(static_cast<const C&>(o).*member); };
  d.set = [member](MRObject& o, const PropertyValue& v) { PropertyTraits<T>::set(static_cast<C&>(o).*member, v); };
  return d;
}

// A class's list: its base's, then its own.
PropertyList extendPropertyList(const PropertyList& base, PropertyList own);

}  // namespace wickbase
