/*
 * Makes uniquely named folders with mkdtemp and removes them again, either with their TempDir or,
 * for the one shared folder, in an exit handler. When mkdtemp fails the path stays empty.
 */
#include "testsupport/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace testsupport {

namespace {

std::filesystem::path makeUnique(const std::string& prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const char* made = ::mkdtemp(buffer.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

}  // namespace

TempDir::TempDir(const std::string& prefix) : path_(makeUnique(prefix)) {}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

const std::filesystem::path& processDir() {
  // Kept on the heap: the exit handler runs after function statics are gone.
  static const std::filesystem::path* dir = [] {
    auto* d = new std::filesystem::path(makeUnique("sonvelle-process"));
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*dir, ignored);
    });
    return d;
  }();
  return *dir;
}

}  // namespace testsupport
