/*
 * Builds search addresses from a configured base and fetches them as JSON. The address builder
 * answers nullopt when it cannot make a URL, and the request function accepts that directly,
 * turning it into an ordinary failure callback, so callers need no check in between.
 */
#include "app/music/online_search_request.h"

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/core/url.h"
#include "platform/net/curl_http_client.h"

namespace sonvelle {

std::string escapeQueryValue(std::string_view text) {
  // Works byte by byte, so a non-ASCII character becomes several escapes: "é" in UTF-8 gives
  // "%C3%A9".
  return core::percentEncode(text, [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
  });
}

std::optional<core::URL> onlineSearchAddress(std::string_view baseSetting, std::string_view pathAndKey,
                                             std::string_view value, std::string_view rest) {
  std::string base = core::Settings::shared().string(baseSetting);
  // Has to come before back(), which is undefined on an empty string.
  if (base.empty()) return std::nullopt;
  if (base.back() != '/') base += '/';
  // The value gets the strict escaping, so "a&b" is sent as "a%26b". `rest` is appended untouched
  // and must already be valid query text.
  return core::URL::fromString(core::percentEncodeFragment(base + std::string(pathAndKey)) + escapeQueryValue(value) +
                               std::string(rest));
}

void requestJSON(const std::optional<core::URL>& address, JSONSuccess success, JSONFailure failure,
                 std::shared_ptr<net::HTTPClient> client) {
  if (!address) {
    core::log("Online search: no service address");
    // Off the main thread, as a transport failure would come.
    core::Queue::global().async([failure] {
      if (failure) failure(net::makeTaskError(net::ErrorKind::Refused, "no service address"));
    });
    return;
  }
  if (!client) client = net::CurlHTTPClient::shared();
  auto task = client->dataTask(net::Request(*address), [success, failure](const net::Response&, const std::string& body,
                                                                          const std::optional<net::TaskError>& error) {
    if (error) {
      if (failure) failure(*error);
      return;
    }
    // A body that does not parse becomes a null value, so `success` still runs and has to check
    // the shape itself.
    if (success) success(core::parseJSON(body).value_or(core::Value()));
  });
  task->resume();
}

}  // namespace sonvelle
