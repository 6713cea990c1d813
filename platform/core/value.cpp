/*
 * Reads and edits a tagged value tree without throwing on a type mismatch. The accessors test the
 * stored type first and fall back to zero, an empty object, a null pointer or a shared null value.
 * Writable lookups cannot return a shared constant, so on a mismatch they hand out a per-thread
 * scratch value that is reset on each such use.
 */
#include "platform/core/value.h"

#include <cmath>
#include <limits>

namespace core {
namespace {
// Accessors that return references need an object that outlives the call, so mismatches refer to
// these.
const Data kEmptyData;
const Array kEmptyArray;
const Dictionary kEmptyDictionary;
const Value kNull;
}  // namespace

bool Value::boolValue() const {
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(v_);
    case Type::Integer:
      return std::get<int64_t>(v_) != 0;
    case Type::Real:
      return std::get<double>(v_) != 0;
    case Type::String: {
      // Property lists and defaults often carry booleans as text.
      const std::string& s = std::get<std::string>(v_);
      // Exact matches only: "True" or "2" reads as false.
      return s == "1" || s == "true" || s == "YES" || s == "yes" || s == "TRUE";
    }
    default:
      return false;
  }
}

int64_t Value::intValue() const {
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer:
      return std::get<int64_t>(v_);
    case Type::Real: {
      double d = std::get<double>(v_);
      if (std::isnan(d)) return 0;
      // The literal rounds up to 2^63, one past the largest int64_t, so >= also stops that value;
      // casting it would be undefined.
      if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
      if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
      return int64_t(d);
    }
    default:
      return 0;
  }
}

double Value::doubleValue() const {
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer:
      return double(std::get<int64_t>(v_));
    case Type::Real:
      return std::get<double>(v_);
    case Type::Date:
      return std::get<Date>(v_).timeIntervalSince1970;
    default:
      return 0;
  }
}

std::string Value::stringValue() const { return isString() ? std::get<std::string>(v_) : std::string(); }
const Data& Value::dataValue() const { return isData() ? std::get<Data>(v_) : kEmptyData; }
Date Value::dateValue() const { return isDate() ? std::get<Date>(v_) : Date{}; }
const Array& Value::arrayValue() const { return isArray() ? std::get<Array>(v_) : kEmptyArray; }
const Dictionary& Value::dictionaryValue() const {
  return isDictionary() ? std::get<Dictionary>(v_) : kEmptyDictionary;
}
Array* Value::mutableArray() { return isArray() ? &std::get<Array>(v_) : nullptr; }
Dictionary* Value::mutableDictionary() { return isDictionary() ? &std::get<Dictionary>(v_) : nullptr; }

const Value* Value::find(std::string_view key) const {
  if (!isDictionary()) return nullptr;
  const auto& d = std::get<Dictionary>(v_);
  auto it = d.find(key);
  return it == d.end() ? nullptr : &it->second;
}

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : kNull;
}

Value& Value::operator[](std::string_view key) {
  // Only null is converted; a string or number keeps its content and the write goes to scratch.
  if (isNull()) v_ = Dictionary{};
  if (!isDictionary()) {
    thread_local Value scratch;
    // Drops what an earlier mismatched write on this thread left, so the caller starts from null.
    scratch = Value();
    return scratch;
  }
  auto& d = std::get<Dictionary>(v_);
  auto it = d.find(key);
  // A missing key is inserted as null even if the caller only reads; use find or contains to look
  // without adding.
  if (it == d.end()) it = d.emplace(std::string(key), Value()).first;
  return it->second;
}

bool Value::erase(std::string_view key) {
  if (!isDictionary()) return false;
  auto& d = std::get<Dictionary>(v_);
  auto it = d.find(key);
  if (it == d.end()) return false;
  d.erase(it);
  return true;
}

const Value& Value::operator[](size_t index) const {
  if (!isArray()) return kNull;
  const auto& a = std::get<Array>(v_);
  return index < a.size() ? a[index] : kNull;
}

Value& Value::operator[](size_t index) {
  if (isArray()) {
    auto& a = std::get<Array>(v_);
    // An index equal to the size does not append; use push_back to grow.
    if (index < a.size()) return a[index];
  }
  thread_local Value scratch;
  scratch = Value();
  return scratch;
}

void Value::push_back(Value v) {
  if (isNull()) v_ = Array{};
  // On other types the value is dropped.
  if (auto* a = mutableArray()) a->push_back(std::move(v));
}

size_t Value::size() const {
  if (isArray()) return std::get<Array>(v_).size();
  if (isDictionary()) return std::get<Dictionary>(v_).size();
  return 0;
}

}  // namespace core
