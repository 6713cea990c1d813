/*
 * Finds a response header by linear scan, comparing names of equal length without regard to case.
 */
#include "platform/net/http_types.h"

#include <algorithm>
#include <cctype>

namespace net {

std::string Response::header(std::string_view name) const {
  auto same = [&](const std::string& key) {
    return key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
             // std::tolower is undefined for negative char values, hence the casts.
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  for (const auto& [key, value] : headers)
    if (same(key)) return value;
  return "";
}

}  // namespace net
