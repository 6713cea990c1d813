#include "platform/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace core {
namespace {
void fail(Error* error, int64_t code, std::string message) {
  if (error) *error = Error{"File", code, std::move(message)};
}
}  // namespace

std::optional<std::string> readFile(const std::string& path, Error* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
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
  fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    fail(error, errno, "cannot create a temporary file beside " + path + ": " + std::strerror(errno));
    return false;
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      fail(error, err, "cannot write " + path + ": " + std::strerror(err));
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  fchmod(fd, 0644);
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    fail(error, err, "cannot flush " + path + ": " + std::strerror(err));
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    fail(error, err, "cannot replace " + path + ": " + std::strerror(err));
    return false;
  }
  return true;
}

}  // namespace core
