#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

// The home folder: --home <dir> (configure), else SONVELLE_HOME, else
// $XDG_DATA_HOME/sonvelle, else ~/.local/share/sonvelle. Folders are created on demand.
class Paths {
public:
  static void configure(int argc, char** argv);  // reads --home <dir> and --home=<dir>
  static void setHome(std::string path);         // tests
  static void setBundle(std::string path);       // tests
  static std::string home();
  static std::string documents();    // <home>/Documents
  static std::string library();      // <home>/Library
  static std::string caches();       // <home>/Library/Caches
  static std::string preferences();  // <home>/Library/Preferences
  static std::string tmp();          // <home>/tmp
  // Built resources: SONVELLE_BUNDLE_DIR, else the compiled-in build folder, else
  // <exe dir>/bundle.
  static std::string bundle();
};

// Joins a relative path under base. Refuses (nullopt) an empty relative path, an absolute
// one, any ".." component, and a NUL character. "." and empty components are dropped.
std::optional<std::string> safeJoin(std::string_view base, std::string_view relative);
// Lexical test (after normalising "." and ".."): path is base or below it.
bool isInside(std::string_view base, std::string_view path);
// The same test on the paths the file system resolves: symbolic links in base and in path's
// folders are followed, and in path itself when `followLast` (a copy reads through a link; a
// deletion removes the link, not what it points to). For deletions and copies that must stay
// inside a folder.
bool isInsideResolved(std::string_view base, std::string_view path, bool followLast);

}  // namespace core
