/*
 * Turns catalogue text into an archive address only when it parses, points to an accepted place
 * and ends in an accepted file name, tested in that order. The place test comes down to the
 * scheme: web addresses need a host, and file addresses are put to the local mirror.
 */
#include "app/clip-editor/effect_archive_address.h"

#include <algorithm>
#include <cctype>

#include "platform/net/local_mirror.h"

namespace sonvelle {

namespace {

bool isPlainArchiveName(std::string_view name) {
  constexpr std::string_view kExtension = ".zip";
  // ".zip" alone is too short and ".a.zip" starts with a dot, so both are refused, while "a.zip"
  // passes.
  if (name.size() <= kExtension.size() || name.front() == '.') return false;
  if (!name.ends_with(kExtension)) return false;
  // The cast matters: isalnum is undefined for negative char values, which bytes outside ASCII can
  // be.
  return std::ranges::all_of(
      name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'; });
}

bool isServedPlace(const core::URL& url) {
  const std::string scheme = url.scheme();
  if (scheme == "http" || scheme == "https") return !url.host().empty();
  if (scheme != "file") return false;
  auto path = net::mirrorPath(url);
  // A missing file beneath the mirror is still the mirror's address (the download reports 404).
  return path || path.error().kind() == net::ErrorKind::HTTPStatus;
}

}  // namespace

std::optional<core::URL> effectArchiveURL(std::string_view text) {
  auto url = core::URL::fromString(text);
  if (!url || !isServedPlace(*url)) return std::nullopt;
  if (!isPlainArchiveName(url->lastPathComponent())) return std::nullopt;
  return url;
}

bool isSafeSequencePrefix(std::string_view prefix) {
  // An empty prefix passes. The test for ".." looks anywhere in the text, so "a..b" is refused as
  // well as "../a". A null character is refused too, since C file functions would end the name
  // there.
  return prefix.find('/') == std::string_view::npos && prefix.find('\\') == std::string_view::npos &&
         prefix.find("..") == std::string_view::npos && prefix.find('\0') == std::string_view::npos;
}

}  // namespace sonvelle
