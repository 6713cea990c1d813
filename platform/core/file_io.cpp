/*
 * Reads whole files into memory and replaces files in one step. Both functions report failure
 * through their return value and, if the caller passed an Error, fill it in under the "File"
 * domain with an errno-style code. Writing goes through a PendingFile: the bytes go to its
 * temporary path, and commit() comes only after every write and the close have succeeded.
 */
#include "platform/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/pending_file.h"

namespace core {
namespace {
void fail(Error* error, int64_t code, std::string message) {
  if (error) *error = Error{"File", code, std::move(message)};
}
}  // namespace

std::optional<std::string> readFile(const std::string& path, Error* error) {
  // A folder opens as a stream and reads as nothing at all, which would pass for an empty file.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    fail(error, EISDIR, "cannot read " + path + ": it is a folder");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A stream need not set errno when it fails to open, so zero falls back to ENOENT.
    fail(error, errno ? errno : ENOENT, "cannot open " + path);
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    fail(error, EIO, "cannot read " + path);
    return std::nullopt;
  }
  return std::move(ss).str();
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, Error* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A bare file name has no parent path and needs no folder. ec is not checked here, so a folder
  // that could not be made shows up when the temporary file is created.
  if (fs::path target(path); target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  auto pending = PendingFile::create(path, PendingFile::Existing::Replace, error);
  if (!pending) return false;
  // Without O_CREAT, this relies on create() having made the file already.
  int fd = ::open(pending->temporaryPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    fail(error, errno, "cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, because close() may overwrite errno.
      int err = errno;
      ::close(fd);
      fail(error, err, "cannot write " + path + ": " + std::strerror(err));
      return false;
    }
    // write() may accept only part of the bytes, so the loop goes on from where it stopped.
    p += n;
    left -= size_t(n);
  }
  // Some file systems report a failed write only at close, so this must be checked before the
  // commit.
  if (::close(fd) != 0) {
    fail(error, errno, "cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  return pending->commit(error);
}

}  // namespace core
