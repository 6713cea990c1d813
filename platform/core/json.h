#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/error.h"
#include "platform/core/value.h"

namespace core {

// JSON <-> Value. JSON has no date or data, so they are written as {"$date": seconds since
// 1970} and {"$data": "<base64>"} and read back from exactly those one-key objects.
// Never throws; a malformed document gives nullopt and fills *error (domain "JSON").
std::optional<Value> parseJSON(std::string_view text, Error* error = nullptr);
std::string serializeJSON(const Value& value, bool pretty = false);
std::optional<Value> readJSONFile(const std::string& path, Error* error = nullptr);
bool writeJSONFile(const std::string& path, const Value& value, Error* error = nullptr,
                   bool pretty = true);  // atomic: temporary file + rename

Value fromNlohmann(const nlohmann::json& j);
nlohmann::json toNlohmann(const Value& v);

std::string base64Encode(const Data& data);
std::optional<Data> base64Decode(std::string_view text);

}  // namespace core
