#pragma once

#include <memory>
#include <string>

#include "platform/core/error.h"

namespace core {

// A file that lands whole or not at all. Its bytes go to a hidden temporary sibling,
// ".<name>.<pid>-<n>.partial", which commit() renames into place; a writer killed before that
// leaves only the temporary, and the next writer into the folder sweeps it away.
class PendingFile {
public:
  enum class Existing { Replace, Fail };

  // Claims a fresh temporary beside `path` (the folder must exist) after sweeping the folder's
  // stale temporaries. With Existing::Fail a file already at `path` is an error, now and at
  // commit.
  static std::unique_ptr<PendingFile> create(const std::string& path, Existing existing, Error* error);
  ~PendingFile();  // discards what was not committed
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& temporaryPath() const { return temporary_; }
  // Flushes the temporary to disk and renames it to path(); on failure it is removed.
  bool commit(Error* error);
  void discard();

private:
  PendingFile() = default;
  std::string path_, temporary_;
  Existing existing_ = Existing::Replace;
  bool open_ = false;
};

// Removes the temporaries in `folder` whose writer process no longer runs.
void sweepStaleTemporaries(const std::string& folder);

}  // namespace core
