/*
 * Builds paths under Documents and creates folders there, holding no state. File system calls take
 * an error_code, so a failed check or creation comes back as a result instead of an exception.
 */
#include "app/clip-editor/dd_manager.h"

#include <filesystem>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/url.h"

namespace sonvelle {

namespace fs = std::filesystem;

std::string DDManager::documentsPath() { return core::Paths::documents(); }

std::string DDManager::pathInDocuments(std::string_view name) {
  // The name has to be relative: joining with an absolute path drops the Documents part, so "/a/b"
  // would come back unchanged.
  return (fs::path(documentsPath()) / fs::path(name)).string();
}

bool DDManager::fileExists(std::string_view path) {
  std::error_code error;
  // A path that cannot be examined counts as missing.
  return fs::exists(fs::path(path), error);
}

std::string DDManager::createDirectoryAtPath(std::string_view name) {
  const std::string path = pathInDocuments(name);
  std::error_code error;
  if (!fs::exists(path, error)) {
    fs::create_directories(path, error);
    if (error) core::log("DDManager createDirectoryAtPath {} : {}", path, error.message());
  }
  return path;
}

std::optional<std::string> DDManager::appendPath(std::string_view base, std::string_view component) {
  auto url = core::URL::fromString(base);
  if (!url) return std::nullopt;
  return url->appendingPathComponent(component).absoluteString();
}

}  // namespace sonvelle
