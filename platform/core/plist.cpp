/*
 * Converts between libplist node trees and Value in both directions, with file helpers on top.
 * Reading runs the size checks, the nesting check, libplist's parser and then the recursive
 * toValue; writing runs the recursive toPlist and then libplist's XML writer. One node that cannot
 * be converted fails the whole conversion, so callers never get a partial tree. Errors made here
 * carry 1 for size, 2 for malformed bytes, 3 for depth or unsupported nodes and 4 for an
 * unwritable value.
 */
#include "platform/core/plist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include <plist/plist.h>

#include "platform/core/file_io.h"
#include "platform/core/plist_depth.h"

namespace core {
namespace {

// Property-list dates count from 2001-01-01 UTC.
constexpr double kEpoch2001 = 978307200.0;
// Depth counts from 0 at the root: 512 nested arrays sit at depths 0 to 511, and a leaf in the
// innermost one at 512 still passes.
constexpr int kMaxDepth = 512;

// Frees the node with everything attached below it, so only a root may be owned this way.
struct PlistFree {
  void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::optional<Value> toValue(plist_t node, int depth) {
  if (!node || depth > kMaxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      // This libplist stores every integer as 64 bits; negative ones come back two's complement.
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      return Value(int64_t(u));
    }
    case PLIST_UID: {
      uint64_t u = 0;
      plist_get_uid_val(node, &u);
      // A plain cast would turn larger values negative, so they stop at 2^63-1. The result is an
      // ordinary integer, and writing it back does not produce a UID.
      return Value(u > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                     : int64_t(u));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING: {
      char* s = nullptr;
      plist_get_string_val(node, &s);
      Value v(std::string(s ? s : ""));
      std::free(s);
      return v;
    }
    case PLIST_DATA: {
      char* d = nullptr;
      uint64_t len = 0;
      plist_get_data_val(node, &d, &len);
      // A null buffer gives an empty range whatever len says.
      Data data(reinterpret_cast<uint8_t*>(d), reinterpret_cast<uint8_t*>(d) + (d ? len : 0));
      std::free(d);
      return Value(std::move(data));
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // For example, sec = 86400 and usec = 500000 give 978393600.5, half a second into 2001-01-02
      // UTC.
      return Value(Date{kEpoch2001 + sec + usec / 1e6});
    }
    case PLIST_ARRAY: {
      Array a;
      uint32_t n = plist_array_get_size(node);
      a.reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        auto v = toValue(plist_array_get_item(node, i), depth + 1);
        if (!v) return std::nullopt;
        a.push_back(std::move(*v));
      }
      return Value(std::move(a));
    }
    case PLIST_DICT: {
      Dictionary d;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      if (!it) return Value(std::move(d));
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        // The key is a fresh copy that must be freed on each path, while the item still belongs to
        // node. A null item marks the end.
        plist_dict_next_item(node, it, &key, &item);
        if (!item) {
          std::free(key);
          break;
        }
        auto v = toValue(item, depth + 1);
        std::string k(key ? key : "");
        std::free(key);
        if (!v) {
          std::free(it);
          return std::nullopt;
        }
        d.insert_or_assign(std::move(k), std::move(*v));
      }
      std::free(it);
      return Value(std::move(d));
    }
    default:
      return std::nullopt;
  }
}

// Builds a new tree that the caller must free, or returns null if anything inside cannot be
// written.
plist_t toPlist(const Value& v, int depth) {
  if (depth > kMaxDepth) return nullptr;
  switch (v.type()) {
    case Value::Type::Null:
      return nullptr;  // property lists have no null
    case Value::Type::Bool:
      return plist_new_bool(v.boolValue() ? 1 : 0);
    case Value::Type::Integer:
      return plist_new_uint(uint64_t(v.intValue()));
    case Value::Type::Real:
      return plist_new_real(v.doubleValue());
    case Value::Type::String:
      return plist_new_string(v.stringValue().c_str());
    case Value::Type::Data: {
      const Data& d = v.dataValue();
      return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    case Value::Type::Date: {
      double rel = v.dateValue().timeIntervalSince1970 - kEpoch2001;
      // NaN would pass through the clamp and make the integer cast undefined. Infinities also
      // become 2001-01-01 here instead of an end of the range.
      if (!std::isfinite(rel)) rel = 0;
      rel = std::clamp(rel, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
      // Rounding down keeps the fraction non-negative for dates before 2001: -1.25 becomes sec =
      // -2 plus 750000 microseconds.
      double sec = std::floor(rel);
      return plist_new_date(int32_t(sec), int32_t(std::lround((rel - sec) * 1e6) % 1000000));
    }
    case Value::Type::Array: {
      plist_t a = plist_new_array();
      for (const auto& e : v.arrayValue()) {
        plist_t item = toPlist(e, depth + 1);
        if (!item) {
          // Members appended so far belong to the array and go with it; the failed item is null
          // and needs no freeing.
          plist_free(a);
          return nullptr;
        }
        plist_array_append_item(a, item);
      }
      return a;
    }
    case Value::Type::Dictionary: {
      plist_t d = plist_new_dict();
      for (const auto& [k, e] : v.dictionaryValue()) {
        plist_t item = toPlist(e, depth + 1);
        if (!item) {
          plist_free(d);
          return nullptr;
        }
        plist_dict_set_item(d, k.c_str(), item);
      }
      return d;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<Value> parsePlist(std::string_view bytes, Error* error) {
  // libplist takes the length as 32 bits, so a larger size would be cut by the cast below.
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) {
    if (error) *error = Error{"Plist", 1, bytes.empty() ? "empty property list" : "property list too large"};
    return std::nullopt;
  }
  // The parser recurses per level: a list nested too deeply is refused before it sees it.
  if (auto e = detail::checkPlistNesting(bytes, kMaxDepth)) {
    if (error) *error = *e;
    return std::nullopt;
  }
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
  // Takes ownership before the checks, so each return below frees the tree.
  PlistPtr owned(root);
  if (!root) {
    if (error) *error = Error{"Plist", 2, "malformed property list"};
    return std::nullopt;
  }
  auto v = toValue(root, 0);
  if (!v && error) *error = Error{"Plist", 3, "unsupported or too deeply nested property list"};
  return v;
}

std::optional<Value> readPlistFile(const std::string& path, Error* error) {
  auto bytes = readFile(path, error);
  if (!bytes) return std::nullopt;
  return parsePlist(*bytes, error);
}

std::string serializePlistXML(const Value& value) {
  PlistPtr root(toPlist(value, 0));
  if (!root) return {};
  char* xml = nullptr;
  uint32_t len = 0;
  plist_to_xml(static_cast<plist_t>(root.get()), &xml, &len);
  std::string out(xml ? xml : "", xml ? len : 0);
  plist_to_xml_free(xml);
  return out;
}

bool writePlistFile(const std::string& path, const Value& value, Error* error) {
  std::string xml = serializePlistXML(value);
  // Even an empty dictionary serializes to a document with a header, so an empty string means
  // failure. Returning here leaves a file already at the path untouched.
  if (xml.empty()) {
    if (error) *error = Error{"Plist", 4, "value cannot be written as a property list (null inside)"};
    return false;
  }
  return writeFileAtomically(path, xml, error);
}

}  // namespace core
