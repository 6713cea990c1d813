/*
 * Maps file: URLs to real paths beneath the bundle's content folder. mirrorPath rejects ".." by
 * text, then resolves both the folder and the requested path, so containment is checked with
 * symbolic links already followed.
 */
#include "platform/net/local_mirror.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/core/paths.h"

namespace net {
namespace {

std::optional<std::string> realPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return std::nullopt;
  return std::string(resolved);
}

}  // namespace

std::string mirrorFolder() { return core::Paths::bundle() + "/content"; }

core::URL mirrorBaseURL() { return core::URL::fileURL(mirrorFolder() + "/"); }

std::expected<std::string, TaskError> mirrorPath(const core::URL& url) {
  if (!url.isFileURL()) return std::unexpected(makeTaskError(ErrorKind::Refused, "not a file: URL"));
  std::string path = url.path();
  auto refused = std::unexpected(makeTaskError(ErrorKind::Refused, "file: URL outside the content mirror"));
  if (path.find("/../") != std::string::npos || path.ends_with("/..")) return refused;
  auto root = realPath(mirrorFolder());
  if (!root) return refused;
  auto resolved = realPath(path);
  // realpath also fails for a missing file, so the unresolved text decides here between 404 and
  // refusal.
  if (!resolved) {
    if (core::isInside(*root, std::filesystem::path(path).lexically_normal().string()) ||
        core::isInside(mirrorFolder(), path))
      return std::unexpected(makeTaskError(ErrorKind::HTTPStatus, "no such file in the content mirror", 404));
    return refused;
  }
  // The added slash keeps a sibling such as content2 from matching the prefix content.
  if (!resolved->starts_with(*root + "/")) return refused;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*resolved, ec))
    return std::unexpected(makeTaskError(ErrorKind::HTTPStatus, "not a file in the content mirror", 404));
  return *resolved;
}

}  // namespace net
