/*
 * Reads, writes, marks and deletes what lies at the stored location. The path is worked out afresh
 * for each operation, so setUrl takes effect with the next call. Failures come back as false or
 * nullopt.
 */
#include "app/services/file.h"

#include <sys/xattr.h>

#include <filesystem>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/url.h"

namespace sonvelle {
namespace {

// The attribute backup tools here are told to skip a file by.
constexpr const char* kExcludeAttribute = "user.sonvelle.exclude-from-backup";

}  // namespace

File::File(std::string url) : url_(std::move(url)) {}

std::string File::path() const {
  if (url_.rfind("file:", 0) == 0) {
    // A "file:" text that does not parse falls through and is used as a path as it stands.
    if (auto parsed = core::URL::fromString(url_)) return parsed->path();
  }
  return url_;
}

std::optional<std::vector<uint8_t>> File::read() const {
  auto bytes = core::readFile(path());
  if (!bytes) return std::nullopt;
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

bool File::writeFrom(const std::vector<uint8_t>& data) const {
  std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  return core::writeFileAtomically(path(), bytes);
}

bool File::writeFrom(const File& source, unsigned long) const {
  // The source is read whole before the target is touched, so a failed read leaves the old target
  // in place.
  auto data = source.read();
  return data && writeFrom(*data);
}

bool File::excludeFromBackup(bool exclude) const {
  std::string p = path();
  if (exclude) {
    const char value = '1';
    return ::setxattr(p.c_str(), kExcludeAttribute, &value, 1, 0) == 0;
  }
  if (::removexattr(p.c_str(), kExcludeAttribute) == 0) return true;
  // errno is tested first, since exist() makes system calls that could change it.
  return errno == ENODATA && exist();  // already not excluded
}

bool File::exist() const {
  std::error_code ec;
  // Looks at a link itself, not its target, so a dangling link still exists and can be deleted.
  return std::filesystem::exists(std::filesystem::symlink_status(path(), ec)) && !ec;
}

bool File::deleteFile() const {
  if (!exist()) return false;
  std::error_code ec;
  std::filesystem::remove_all(path(), ec);
  if (ec) {
    core::log("Could not delete {}: {}", path(), ec.message());
    return false;
  }
  return true;
}

}  // namespace sonvelle
