#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/date.h"

namespace core {

class Value;
using Data = std::vector<uint8_t>;
using Array = std::vector<Value>;
// Dictionaries keep their keys sorted (std::map), so serialised output is deterministic.
using Dictionary = std::map<std::string, Value, std::less<>>;

// One value tree for JSON and property lists. The typed accessors answer 0, false, "" or an
// empty container for the wrong type (never throw). Numbers convert between int and double;
// bool reads as a number and numbers read as bool.
class Value {
public:
  enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(int64_t(i)) {}
  Value(unsigned i) : v_(int64_t(i)) {}
  Value(long i) : v_(int64_t(i)) {}
  Value(long long i) : v_(int64_t(i)) {}
  Value(unsigned long i) : v_(int64_t(i)) {}
  Value(unsigned long long i) : v_(int64_t(i)) {}
  Value(double d) : v_(d) {}
  Value(float f) : v_(double(f)) {}
  Value(const char* s) : v_(std::string(s ? s : "")) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Data d) : v_(std::move(d)) {}
  Value(Date d) : v_(d) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Dictionary d) : v_(std::move(d)) {}

  static Value array() { return Value(Array{}); }
  static Value dictionary() { return Value(Dictionary{}); }

  Type type() const { return Type(v_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInteger() const { return type() == Type::Integer; }
  bool isReal() const { return type() == Type::Real; }
  bool isNumber() const { return isInteger() || isReal(); }
  bool isString() const { return type() == Type::String; }
  bool isData() const { return type() == Type::Data; }
  bool isDate() const { return type() == Type::Date; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }

  bool boolValue() const;
  int64_t intValue() const;  // doubles truncate (NaN and out of range give 0 / clamp)
  double doubleValue() const;
  std::string stringValue() const;  // only strings; other types give ""
  const Data& dataValue() const;
  Date dateValue() const;
  const Array& arrayValue() const;
  const Dictionary& dictionaryValue() const;
  Array* mutableArray();            // null for the wrong type
  Dictionary* mutableDictionary();  // null for the wrong type

  // Dictionary access. operator[] on a null value makes it a dictionary; on another type it
  // returns a scratch value that is thrown away.
  const Value* find(std::string_view key) const;
  const Value& operator[](std::string_view key) const;  // a null Value when missing
  Value& operator[](std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  bool erase(std::string_view key);
  // Array access; out of range gives a null Value.
  const Value& operator[](size_t index) const;
  Value& operator[](size_t index);  // out of range: a scratch value that is thrown away
  void push_back(Value v);          // makes a null value an array
  size_t size() const;              // array or dictionary count, else 0

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

private:
  std::variant<std::monostate, bool, int64_t, double, std::string, Data, Date, Array, Dictionary> v_;
};

}  // namespace core
