/*
 * Converts between JSON text and Value, with nlohmann::json as the step in between. Reading goes
 * from file to text to nlohmann tree to Value, and writing takes the reverse path. Dates and
 * binary data, which JSON lacks, travel as objects with the single key "$date" or "$data", so
 * fromNlohmann() and toNlohmann() must agree on these forms. Parse errors are reported under the
 * "JSON" domain, file errors under "File".
 */
#include "platform/core/json.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/file_io.h"

namespace core {
namespace {
constexpr int kMaxDepth = 512;
}

std::string base64Encode(const Data& data) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each group of three bytes, rounded up: 4 bytes need (4 + 2) / 3 * 4 = 8.
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for fewer than two bytes.
  for (; i + 2 < data.size(); i += 3) {
    uint32_t n = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += table[(n >> 6) & 63];
    out += table[n & 63];
  }
  // One byte is left over. For 0x4D the top six bits give 19 and the last two, filled up with
  // zeros, give 16: "TQ==".
  if (i + 1 == data.size()) {
    uint32_t n = uint32_t(data[i]) << 16;
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == data.size()) {
    uint32_t n = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8);
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += table[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

// Accepts the standard and the URL-safe alphabet, skips white space, and does not require padding
// or count it. Empty text gives empty data.
std::optional<Data> base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
  };
  Data out;
  uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    if (padding) return std::nullopt;  // data after padding
    int v = value(c);
    if (v < 0) return std::nullopt;
    // Old bits shift out at the top of acc without harm, as only the lowest bits are still needed.
    // For "TQ" acc is 19 * 64 + 16 = 1232 with 12 bits; shifting right by 4 gives the byte 77, and
    // the 4 bits left over are ignored.
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t((acc >> bits) & 0xFF));
    }
  }
  // Two or three characters in the last group leave 4 or 2 bits; 6 bits mean a single character,
  // which cannot hold a byte.
  if (bits >= 6) return std::nullopt;  // a lone trailing character
  return out;
}

Value fromNlohmann(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return Value();
    case nlohmann::json::value_t::boolean:
      return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return Value(j.get<int64_t>());
    // The parser stores non-negative integers as unsigned. Those above INT64_MAX become a double,
    // which may lose their low digits.
    case nlohmann::json::value_t::number_unsigned: {
      uint64_t u = j.get<uint64_t>();
      if (u > uint64_t(INT64_MAX)) return Value(double(u));
      return Value(int64_t(u));
    }
    case nlohmann::json::value_t::number_float:
      return Value(j.get<double>());
    case nlohmann::json::value_t::string:
      return Value(j.get<std::string>());
    case nlohmann::json::value_t::binary: {
      const auto& b = j.get_binary();
      return Value(Data(b.begin(), b.end()));
    }
    case nlohmann::json::value_t::array: {
      Array a;
      a.reserve(j.size());
      for (const auto& e : j) a.push_back(fromNlohmann(e));
      return Value(std::move(a));
    }
    case nlohmann::json::value_t::object: {
      // Only an object with this one key is taken as a date or data. If the value has the wrong
      // type or the base64 does not decode, the object stays an ordinary dictionary.
      if (j.size() == 1) {
        auto it = j.begin();
        if (it.key() == "$date" && it.value().is_number()) return Value(Date{it.value().get<double>()});
        if (it.key() == "$data" && it.value().is_string())
          if (auto d = base64Decode(it.value().get_ref<const std::string&>())) return Value(std::move(*d));
      }
      Dictionary d;
      for (auto it = j.begin(); it != j.end(); ++it) d.insert_or_assign(it.key(), fromNlohmann(it.value()));
      return Value(std::move(d));
    }
    default:
      return Value();
  }
}

// The inverse of fromNlohmann(), except that a real NaN or infinity comes back as null.
nlohmann::json toNlohmann(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null:
      return nullptr;
    case Value::Type::Bool:
      return v.boolValue();
    case Value::Type::Integer:
      return v.intValue();
    case Value::Type::Real: {
      double d = v.doubleValue();
      if (!std::isfinite(d)) return nullptr;  // JSON has no NaN or infinity
      return d;
    }
    case Value::Type::String:
      return v.stringValue();
    case Value::Type::Data:
      return nlohmann::json{{"$data", base64Encode(v.dataValue())}};
    case Value::Type::Date:
      return nlohmann::json{{"$date", v.dateValue().timeIntervalSince1970}};
    case Value::Type::Array: {
      nlohmann::json a = nlohmann::json::array();
      for (const auto& e : v.arrayValue()) a.push_back(toNlohmann(e));
      return a;
    }
    case Value::Type::Dictionary: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& [k, e] : v.dictionaryValue()) o[k] = toNlohmann(e);
      return o;
    }
  }
  return nullptr;
}

std::optional<Value> parseJSON(std::string_view text, Error* error) {
  try {
    // Converting is recursive: refuse nesting deep enough to exhaust the stack.
    auto limitDepth = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
      if (depth > kMaxDepth) throw std::runtime_error("JSON nested too deeply");
      return true;
    };
    return fromNlohmann(nlohmann::json::parse(text.begin(), text.end(), limitDepth));
  } catch (const std::exception& e) {  // nothing thrown leaves this module
    // Syntax errors and excessive depth share code 1; the message tells them apart.
    if (error) *error = Error{"JSON", 1, e.what()};
    return std::nullopt;
  }
}

std::string serializeJSON(const Value& value, bool pretty) {
  // Invalid UTF-8 is replaced rather than thrown about.
  return toNlohmann(value).dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The error's domain tells whether reading the file or parsing its text failed.
std::optional<Value> readJSONFile(const std::string& path, Error* error) {
  auto text = readFile(path, error);
  if (!text) return std::nullopt;
  return parseJSON(*text, error);
}

bool writeJSONFile(const std::string& path, const Value& value, Error* error, bool pretty) {
  std::string text = serializeJSON(value, pretty);
  // Ends the file with a line break, which parseJSON() skips as white space.
  text += '\n';
  return writeFileAtomically(path, text, error);
}

}  // namespace core
