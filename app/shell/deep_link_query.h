#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sonvelle {

// A link's query as the deep-link handler reads it: pairs split at "&", the key before the
// first "=", the value between the first and the second "="; "+" becomes a blank before the
// percent escapes are decoded as UTF-8. A value that does not decode drops its key; a later
// pair wins; a pair without "=" is ignored.
std::map<std::string, std::string> parseDeepLinkQuery(std::string_view query);

// Strict percent decoding: nullopt for a malformed escape or bytes that are not UTF-8.
std::optional<std::string> percentDecodeUTF8(std::string_view text);

}  // namespace sonvelle
