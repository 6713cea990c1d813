#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/error.h"
#include "platform/core/value.h"

namespace core {

// Property lists (XML or binary, detected from the bytes) <-> Value. Unsigned integers that do
// not fit in int64 and UIDs are not supported (read as integers, clamped). Never throws.
std::optional<Value> parsePlist(std::string_view bytes, Error* error = nullptr);
std::optional<Value> readPlistFile(const std::string& path, Error* error = nullptr);
std::string serializePlistXML(const Value& value);  // "" if the value cannot be written (null)
bool writePlistFile(const std::string& path, const Value& value, Error* error = nullptr);  // XML, atomic

}  // namespace core
