#pragma once
// Temporary folders for tests. Every name carries the process id, so parallel test processes
// never share one.

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh folder, removed with its contents when the object goes.
class TempDir {
public:
  explicit TempDir(const std::string& prefix = "sonvelle");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // The path of `name` inside the folder (not created).
  std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};

// One folder for the whole test process, made on first use and removed when the process exits.
const std::filesystem::path& processDir();

}  // namespace testsupport
