/*
 * Translates between a track's address on the content server and its place below Documents. Both
 * local forms go through the same prefix and path checks, and a refusal comes back as an error
 * naming the address and the reason.
 */
#include "app/music/track_address.h"

#include "platform/cloud/content_addresses.h"
#include "platform/core/paths.h"
#include "platform/core/url.h"

namespace sonvelle {

namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement containing `from` cannot loop
  // forever.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

core::Error refused(const std::string& address, const std::string& why) {
  return core::Error{kTrackAddressErrorDomain, 1, "Refused track address " + address + ": " + why};
}

}  // namespace

std::string contentPrefix() { return cloud::contentBaseURL().absoluteString() + "contents/"; }

std::string defaultTracksBaseURL() { return cloud::contentBaseURL().absoluteString() + "contents/tracks"; }

std::string trackAddress(const std::string& base, const std::string& category, const std::string& file) {
  // "%" is escaped too: "50% off" becomes "50%25%20off", which localRelativePath turns into "50%25
  // off", not the original name.
  return core::percentEncodeFragment(base + "/" + category + "/" + file);
}

std::expected<std::string, core::Error> localRelativePath(const std::string& address) {
  const std::string prefix = contentPrefix();
  if (!address.starts_with(prefix)) return std::unexpected(refused(address, "not below " + prefix));
  // Only "%20" is decoded: "%2e%2e" stays a literal name and never climbs out of Documents.
  std::string relative = replaceAll(address.substr(prefix.size()), "%20", " ");
  // Checked after the blanks are restored, so the test sees the very path that is returned.
  if (!core::safeJoin(core::Paths::documents(), relative))
    return std::unexpected(refused(address, "the path leaves Documents"));
  return relative;
}

std::expected<std::string, core::Error> localFilePath(const std::string& address) {
  auto relative = localRelativePath(address);
  if (!relative) return std::unexpected(relative.error());
  // Dereferenced without a test because localRelativePath has already joined this same path
  // successfully.
  return *core::safeJoin(core::Paths::documents(), *relative);
}

}  // namespace sonvelle
