#pragma once

#include <expected>
#include <memory>
#include <string>

#include "platform/core/error.h"
#include "platform/net/http_client.h"

namespace sonvelle {

// A filter's lookup image fetched for a saved project: one blocking request with a time-out,
// accepted only as a 2xx answer whose body is a PNG that decodes.
class LookupImageDownload {
public:
  static constexpr double kTimeoutSeconds = 20;
  // The file name under Documents/Filters: "Filters<category>filter<NN>lookup.png".
  static std::string fileNameFor(int64_t category, int64_t filter);

  explicit LookupImageDownload(std::shared_ptr<net::HTTPClient> client = nullptr,
                               double timeoutSeconds = kTimeoutSeconds);
  // The PNG's bytes. Blocks: call it off the main thread.
  std::expected<std::string, core::Error> fetch(const std::string& address) const;
  // Writes the bytes whole, unless a file is already there; false when the write failed.
  static bool saveUnlessPresent(const std::string& path, const std::string& bytes);

private:
  std::shared_ptr<net::HTTPClient> client_;
  double timeoutSeconds_;
};

}  // namespace sonvelle
