/*
 * Gets a filter's lookup PNG over HTTP and puts it on disk, as separate steps that the caller
 * joins. `fetch` returns the checked bytes, `fileNameFor` gives the name, and `saveUnlessPresent`
 * writes to a path the caller has built. Refusals made here carry codes 1 to 3 under one error
 * domain, while an error from the client is passed on as it came.
 */
#include "app/shell/lookup_image_download.h"

#include <filesystem>

#include <fmt/format.h>

#include "platform/core/file_io.h"
#include "platform/core/url.h"
#include "platform/net/curl_http_client.h"
#include "platform/net/image_decoder.h"

namespace sonvelle {

namespace {

core::Error downloadError(int64_t code, std::string message) {
  return core::Error{"LookupImageDownload", code, std::move(message)};
}

bool isPNG(const std::string& bytes) { return bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

}  // namespace

std::string LookupImageDownload::fileNameFor(int64_t category, int64_t filter) {
  // `{:02}` pads to at least two digits: category 3 with filter 7 gives
  // "Filters3filter07lookup.png", and filter 112 keeps its three digits.
  return fmt::format("Filters{}filter{:02}lookup.png", category, filter);
}

LookupImageDownload::LookupImageDownload(std::shared_ptr<net::HTTPClient> client, double timeoutSeconds)
    : client_(client ? std::move(client) : net::CurlHTTPClient::shared()), timeoutSeconds_(timeoutSeconds) {}

std::expected<std::string, core::Error> LookupImageDownload::fetch(const std::string& address) const {
  auto url = core::URL::fromString(address);
  if (!url) return std::unexpected(downloadError(1, "not an address: " + address));
  auto answer = client_->send(net::Request(*url), timeoutSeconds_);
  if (!answer) return std::unexpected(answer.error().error);
  const auto& [response, body] = *answer;
  // A status of 0 goes on to the image check; a nonzero one must lie in 200 to 299.
  if (response.status != 0 && (response.status < 200 || response.status > 299))
    return std::unexpected(downloadError(2, fmt::format("status {}", response.status)));
  // The signature test comes first: it costs little and refuses other formats even if the decoder
  // could read them. The decode then refuses a body that merely starts like a PNG.
  if (!isPNG(body) || !net::decodeImage(core::Data(body.begin(), body.end())))
    return std::unexpected(downloadError(3, "not a PNG image"));
  return body;
}

bool LookupImageDownload::saveUnlessPresent(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  // A file already there counts as success and keeps its bytes, even when they differ from the new
  // ones.
  if (std::filesystem::exists(path, ec)) return true;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return core::writeFileAtomically(path, bytes);
}

}  // namespace sonvelle
