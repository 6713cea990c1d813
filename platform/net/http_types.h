#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/url.h"

namespace net {

struct Request {
  core::URL url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Seconds without a received byte before the transfer fails; 0: the setting
  // "net_inactivity_timeout". Never a cap on the whole transfer.
  double inactivityTimeout = 0;

  explicit Request(core::URL address) : url(std::move(address)) {}
};

struct Response {
  core::URL url;  // after redirects
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // of the final response, in order
  std::optional<uint64_t> expectedLength;                    // of the whole resource

  // The first header of that name, case-insensitively; "" when there is none.
  std::string header(std::string_view name) const;
  explicit Response(core::URL address = core::URL::fileURL("/")) : url(std::move(address)) {}
};

}  // namespace net
