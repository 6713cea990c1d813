/*
 * Decides which URLs may go to the desktop and starts the opener program with them. isOpenableURL
 * is the gate: schemeOf and both openers' open() and canOpen() pass through it before anything
 * else happens. canOpen() may run a query program and wait for it, whereas open() starts the
 * opener and returns at once.
 */
#include "platform/sys/url_opener.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "platform/core/paths.h"
#include "platform/core/url.h"
#include "platform/sys/process.h"

namespace sys {

bool isOpenableURL(const std::string& url) {
  if (url.empty() || url.front() == '-') return false;
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return false;
  size_t colon = url.find(':');
  // A colon at 0 means an empty scheme. For "mailto:x" the colon is at 6, so characters 1 to 5 are
  // checked below, after the first letter.
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = url[i];
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::optional<std::string> schemeOf(const std::string& url) {
  if (!isOpenableURL(url)) return std::nullopt;
  std::string scheme = url.substr(0, url.find(':'));
  for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

bool URLOpener::canOpen(const std::string& url) const { return isOpenableURL(url); }

namespace {
constexpr const char* kAppSettingsScheme = "app-settings";
}  // namespace

std::string XdgURLOpener::desktopURL(const std::string& url) {
  // A refused URL has no scheme, and nullopt never equals the text, so it is returned unchanged.
  if (schemeOf(url) != kAppSettingsScheme) return url;
  // The error code overload keeps a failed creation from throwing; the folder's URL is returned
  // either way.
  std::error_code ec;
  std::filesystem::create_directories(core::Paths::preferences(), ec);
  return core::URL::fileURL(core::Paths::preferences()).absoluteString();
}

std::string XdgURLOpener::handlerForScheme(const std::string& scheme) const {
  std::string answer;
  // The answer is normally a line such as "mail.desktop" with a newline. Trimming removes that,
  // and blank output becomes "", which canOpen() reads as no handler.
  auto status = runAndWait({mimeQuery_, "query", "default", "x-scheme-handler/" + scheme}, &answer);
  if (!status || *status != 0) return "";
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
  return answer;
}

bool XdgURLOpener::canOpen(const std::string& url) const {
  auto scheme = schemeOf(url);
  if (!scheme || !findProgram(program_)) return false;
  // Must come before the handler query, which would find nothing for this scheme.
  if (*scheme == kAppSettingsScheme) return true;
  if (*scheme == "file") {
    auto parsed = core::URL::fromString(url);
    return parsed && access(parsed->path().c_str(), F_OK) == 0;
  }
  return !handlerForScheme(*scheme).empty();
}

bool XdgURLOpener::open(const std::string& url) {
  if (!isOpenableURL(url)) return false;
  // True means that the opener program started; its exit status is not looked at.
  return spawnDetached({program_, desktopURL(url)});
}

bool RecordingURLOpener::canOpen(const std::string& url) const {
  auto scheme = schemeOf(url);
  // The set is compared with a lower-case scheme, so its entries must be lower case too.
  return scheme && (!schemes || schemes->count(*scheme) > 0);
}

bool RecordingURLOpener::open(const std::string& url) {
  if (!isOpenableURL(url)) return false;
  opened.push_back(url);
  return answer;
}

}  // namespace sys
