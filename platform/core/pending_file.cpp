/*
 * Writes files so that the target name shows either its old state or the complete new file. create
 * reserves a temporary beside the target, and commit flushes it and moves it into place. Until a
 * commit succeeds, the object owns the temporary and removes it on discard or destruction.
 * Temporaries carry their writer's process id, which lets a later create sweep up those whose
 * writer has died.
 */
#include "platform/core/pending_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

namespace core {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".partial";

void fail(Error* error, int code, std::string message) {
  if (error) *error = Error{"File", code, std::move(message)};
}

// The writer's process id of a temporary's name, or -1 for a name that is not one.
pid_t writerOf(const std::string& name) {
  // For ".clip.mp4.4321-7.partial" the stem is ".clip.mp4.4321-7"; the digits between its last dot
  // and last dash give 4321.
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(kSuffix)) return -1;
  std::string_view stem(name.data(), name.size() - kSuffix.size());  // ".<name>.<pid>-<n>"
  size_t dot = stem.rfind('.');
  size_t dash = stem.rfind('-');
  // A dot at 0 means no file name stands before the id, and a dash before the dot belongs to the
  // name, as in ".a-b.mp4.partial".
  if (dot == std::string_view::npos || dot == 0 || dash == std::string_view::npos || dash < dot) return -1;
  pid_t pid = -1;
  auto [end, ec] = std::from_chars(stem.data() + dot + 1, stem.data() + dash, pid);
  // The number must fill the whole space up to the dash, so "12x-3" is not taken for process 12.
  if (ec != std::errc() || end != stem.data() + dash || pid <= 0) return -1;
  return pid;
}

// Signal 0 sends nothing and only tests for the process. EPERM means that it exists but belongs to
// someone else.
bool isRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

void sweepStaleTemporaries(const std::string& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    pid_t pid = writerOf(it->path().filename().string());
    // This process may have other files pending in the same folder, so its own temporaries are
    // left alone.
    if (pid <= 0 || pid == ::getpid() || isRunning(pid)) continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
  }
}

std::unique_ptr<PendingFile> PendingFile::create(const std::string& path, Existing existing, Error* error) {
  // Shared by all threads; together with the process id it gives each attempt its own name.
  static std::atomic<unsigned> counter{0};
  fs::path target(path);
  std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") {
    fail(error, EINVAL, "not a file path: " + path);
    return nullptr;
  }
  std::error_code ec;
  // The same folder as the target, because a rename cannot cross file systems.
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  sweepStaleTemporaries(folder.string());
  // symlink_status does not follow links, so even a dangling link counts as an existing file. This
  // is an early answer; commit tests again when it moves the file.
  if (existing == Existing::Fail && fs::exists(fs::symlink_status(target, ec))) {
    fail(error, EEXIST, "a file already exists at " + path);
    return nullptr;
  }
  std::unique_ptr<PendingFile> file(new PendingFile());
  file->path_ = path;
  file->existing_ = existing;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = (folder / ("." + name + "." + std::to_string(::getpid()) + "-" +
                                  std::to_string(counter.fetch_add(1)) + std::string(kSuffix)))
                           .string();
    // O_EXCL makes creation fail if the name is taken, for example by a leftover from an earlier
    // process with the same id; the loop then tries the next number.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      fail(error, errno, "cannot create " + path + ": " + std::strerror(errno));
      return nullptr;
    }
    ::close(fd);
    file->temporary_ = temp;
    file->open_ = true;
    return file;
  }
  fail(error, EEXIST, "no free temporary name beside " + path);
  return nullptr;
}

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() {
  // Makes a second discard harmless, as well as the one the destructor runs after a commit.
  if (!open_) return;
  open_ = false;
  ::unlink(temporary_.c_str());
}

bool PendingFile::commit(Error* error) {
  if (!open_) {
    fail(error, EINVAL, "nothing pending for " + path_);
    return false;
  }
  // fsync acts on the file and not on one descriptor, so a fresh one will do. Flushing before the
  // move keeps a crash from leaving the final name on incomplete data.
  int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced) {
    int err = errno;
    discard();
    fail(error, err, "cannot flush " + path_ + ": " + std::strerror(err));
    return false;
  }
  int rc;
  if (existing_ == Existing::Fail) {
    // Never over a file that appeared meanwhile; a file system without the flag gets a link.
    rc = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // link also fails with EEXIST when the target exists, so the promise not to overwrite holds
      // on this route too.
      rc = ::link(temporary_.c_str(), path_.c_str());
      if (rc == 0) ::unlink(temporary_.c_str());
    }
  } else {
    rc = ::rename(temporary_.c_str(), path_.c_str());
  }
  if (rc != 0) {
    // Saved first, because the unlink in discard can change errno.
    int err = errno;
    discard();
    fail(error, err,
         err == EEXIST ? "a file already exists at " + path_ : "cannot move into " + path_ + ": " + std::strerror(err));
    return false;
  }
  // Gives up ownership, so the destructor no longer unlinks the temporary name.
  open_ = false;
  return true;
}

}  // namespace core
