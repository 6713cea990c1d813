/*
 * Checks the joining and containment rules as text, then against real symbolic links in a
 * temporary folder, and last the creation of the home folders. The last test changes the
 * process-wide home, so code running after it in the same process sees the changed value.
 */
#include "platform/core/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>

#include "testsupport/temp_dir.h"

namespace core {
namespace {

using namespace std::string_literals;

TEST(SafeJoin, RefusesEscapes) {
  struct Case {
    // A std::string rather than a C string, so that the case with an embedded NUL keeps the
    // characters after it.
    std::string relative;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"a/b.mp4", "/base/a/b.mp4"},
      {"./a//b", "/base/a/b"},
      {"a/", "/base/a"},
      {"..", std::nullopt},
      {"a/../../etc/passwd", std::nullopt},
      {"a/..", std::nullopt},  // refused even though it stays inside
      {"/etc/passwd", std::nullopt},
      {"a\0b"s, std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"...", "/base/..."},  // a name, not a parent reference
      {"..a", "/base/..a"},
  };
  // The base ends in a slash on purpose: the expected results show that it is not doubled.
  for (const auto& c : cases) EXPECT_EQ(safeJoin("/base/", c.relative), c.expected) << c.relative;
  EXPECT_EQ(safeJoin("/", "x"), "/x");
}

TEST(IsInside, Lexical) {
  EXPECT_TRUE(isInside("/home/u", "/home/u"));
  EXPECT_TRUE(isInside("/home/u/", "/home/u/a/b"));
  // Normalises to "/home/u/b", which is still below the base.
  EXPECT_TRUE(isInside("/home/u", "/home/u/a/../b"));
  EXPECT_FALSE(isInside("/home/u", "/home/user"));  // prefix of the name only
  // Normalises to "/home/v", a sibling of the base.
  EXPECT_FALSE(isInside("/home/u", "/home/u/../v"));
  EXPECT_FALSE(isInside("/home/u", "relative"));
  EXPECT_FALSE(isInside("/home/u", "/home/u/a\0b"s));
}

TEST(IsInside, ResolvedFollowsLinksOutOfTheFolder) {
  namespace fs = std::filesystem;
  testsupport::TempDir temp("core-inside");
  const fs::path& root = temp.path();
  // Two sibling folders: "base" is the one tested, and "outside" holds the file that the links
  // inside "base" lead to.
  fs::create_directories(root / "base/real");
  fs::create_directories(root / "outside");
  std::ofstream(root / "outside/secret") << "x";
  std::ofstream(root / "base/real/movie") << "x";
  fs::create_directory_symlink(root / "outside", root / "base/linkdir");
  fs::create_symlink(root / "outside/secret", root / "base/linkfile");
  const std::string base = (root / "base").string();
  struct Case {
    const char* path;
    bool followLast, inside;
  } cases[] = {
      {"real/movie", true, true},
      {"real/movie", false, true},
      {"linkdir/secret", true, false},
      {"linkdir/secret", false, false},  // through a linked folder
      {"linkfile", true, false},         // a copy would read the outside file
      {"linkfile", false, true},         // a deletion removes only the link
      {"real/not-yet", false, true},     // a copy's destination need not exist
      {"real/../../outside/secret", true, false},
  };
  // The last case has no link in its way out: from base/real, two steps up reach the root, so the
  // text check alone refuses it.
  for (const auto& c : cases)
    EXPECT_EQ(isInsideResolved(base, base + "/" + c.path, c.followLast), c.inside) << c.path << " " << c.followLast;
}

TEST(Paths, HomeFoldersAreCreatedOnDemand) {
  // The process id keeps parallel runs apart, and the removal clears what an earlier run with the
  // same id may have left.
  auto home = std::filesystem::temp_directory_path() / ("core-paths-" + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  std::string h = home.string();
  const char* argv[] = {"sonvelle", "--home", h.c_str()};
  Paths::configure(3, const_cast<char**>(argv));
  EXPECT_EQ(Paths::home(), h);
  EXPECT_EQ(Paths::documents(), h + "/Documents");
  EXPECT_EQ(Paths::caches(), h + "/Library/Caches");
  EXPECT_EQ(Paths::preferences(), h + "/Library/Preferences");
  EXPECT_EQ(Paths::tmp(), h + "/tmp");
  // Made by the caches() call above; configure itself only stores the path.
  EXPECT_TRUE(std::filesystem::is_directory(h + "/Library/Caches"));
  std::string eq = "--home=" + h + "/other";
  const char* argv2[] = {"sonvelle", eq.c_str()};
  // Shows that a later configure replaces a home that has already been used.
  Paths::configure(2, const_cast<char**>(argv2));
  EXPECT_EQ(Paths::home(), h + "/other");
  // The second home lies below the first, so one removal clears both.
  std::filesystem::remove_all(home);
  // SONVELLE_BUNDLE_DIR is set for tests by the build.
  EXPECT_EQ(Paths::bundle(), std::string(SONVELLE_BUNDLE_DIR));
}

}  // namespace
}  // namespace core
