#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/value.h"
#include "platform/net/http_client.h"

namespace sonvelle {

// The settings of the online track search.
inline constexpr std::string_view kMusicSearchURLSetting = "music_search_url";
inline constexpr std::string_view kSearchSuggestionURLSetting = "search_suggestion_url";
inline constexpr std::string_view kStoreAffiliateTokenSetting = "store_affiliate_token";

// Escapes text to stand as one query value: everything but letters, digits and "-._~" is
// percent-encoded, so "&", "=", "+", "#" and "?" cannot start another parameter.
std::string escapeQueryValue(std::string_view text);

// The service's base address from its setting (a slash added when missing) followed by the
// path and the first query key, then the escaped value and the fixed rest of the query;
// nullopt when the setting is empty or the result is no URL.
std::optional<core::URL> onlineSearchAddress(std::string_view baseSetting, std::string_view pathAndKey,
                                             std::string_view value, std::string_view rest);

using JSONSuccess = std::function<void(const core::Value& json)>;
using JSONFailure = std::function<void(const net::TaskError& error)>;

// One GET. Whatever the status, the body goes to `success` parsed as JSON (a null value when it
// is not JSON); only a transport error goes to `failure`. Both run on the client's queue, never
// on the main thread. No client: the process's client.
void requestJSON(const std::optional<core::URL>& address, JSONSuccess success, JSONFailure failure,
                 std::shared_ptr<net::HTTPClient> client = nullptr);

}  // namespace sonvelle
