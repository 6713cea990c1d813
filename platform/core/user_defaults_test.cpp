/*
 * Checks that settings written to a JSON file can be read back by a fresh object on the same path,
 * and that damaged files, leftover temporaries and NaN are handled without losing what was stored.
 * The fixture gives each test its own folder, so it starts with no file. Persistence is proved by
 * building a second UserDefaults on the path, since the first could answer from memory. The last
 * test goes through Paths::setHome and standard() instead.
 */
#include "platform/core/user_defaults.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/file_io.h"
#include "platform/core/log.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// Gives each test a private folder and gathers log lines in logged. The folder name joins process
// id and test name, so parallel runs do not share files.
class UserDefaultsTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("core-defaults-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run that crashed under the same process id could have left files here.
    fs::remove_all(dir);
    path = (dir / "Library/Preferences/defaults.json").string();
    setLogCapture([this](std::string_view line) { logged += std::string(line) + "\n"; });
  }
  void TearDown() override {
    // The capture holds this, so it must go before the fixture is destroyed.
    setLogCapture({});
    fs::remove_all(dir);
  }
  fs::path dir;
  std::string path;
  std::string logged;
};

TEST_F(UserDefaultsTest, MissingKeysReadZero) {
  UserDefaults d(path);
  EXPECT_EQ(d.integerForKey("none"), 0);
  EXPECT_EQ(d.floatForKey("none"), 0.f);
  EXPECT_EQ(d.doubleForKey("none"), 0.0);
  EXPECT_FALSE(d.boolForKey("none"));
  EXPECT_EQ(d.stringForKey("none"), "");
  EXPECT_FALSE(d.objectForKey("none"));
  EXPECT_FALSE(d.dateForKey("none"));
  EXPECT_FALSE(d.hasKey("none"));
  EXPECT_FALSE(fs::exists(path));  // reading never creates the file
  d.setString("s", "text");
  EXPECT_EQ(d.integerForKey("s"), 0);  // wrong type reads 0
  d.setBool("off", false);
  EXPECT_TRUE(d.hasKey("off"));  // presence differs from a NO value
}

TEST_F(UserDefaultsTest, SurvivesARestart) {
  {
    UserDefaults d(path);
    d.setInteger("count", 7);
    // 0.5, 1.25 and 1700000000.5 are exact in binary, so the checks below can use plain equality.
    d.setFloat("volume", 0.5f);
    d.setDouble("ratio", 1.25);
    d.setBool("seen", true);
    d.setString("name", "Sonvelle");
    d.setDate("installed", Date{1700000000.5});
    d.setObject("list", Value(Array{1, "x"}));
    d.setInteger("gone", 1);
    d.removeObject("gone");
  }
  UserDefaults d(path);
  EXPECT_EQ(d.integerForKey("count"), 7);
  EXPECT_EQ(d.floatForKey("volume"), 0.5f);
  EXPECT_EQ(d.doubleForKey("ratio"), 1.25);
  EXPECT_TRUE(d.boolForKey("seen"));
  EXPECT_EQ(d.stringForKey("name"), "Sonvelle");
  ASSERT_TRUE(d.dateForKey("installed"));
  EXPECT_EQ(d.dateForKey("installed")->timeIntervalSince1970, 1700000000.5);
  EXPECT_EQ(*d.objectForKey("list"), Value(Array{1, "x"}));
  EXPECT_FALSE(d.hasKey("gone"));
  // Written atomically: no temporary files left beside it.
  int files = 0;
  for (auto& e : fs::directory_iterator(fs::path(path).parent_path())) (void)e, ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(UserDefaultsTest, CorruptFileIsKeptAsideNotOverwritten) {
  // An object cut short, valid JSON of the wrong kind, and bytes that are not UTF-8 must all be
  // set aside.
  for (const char* bad : {"{\"count\": 3,", "[1, 2]", "\xFF\xFE garbage"}) {
    // Clearing the folder makes .corrupt-1 free again on every pass.
    fs::remove_all(dir);
    ASSERT_TRUE(writeFileAtomically(path, bad));
    UserDefaults d(path);
    EXPECT_FALSE(d.hasKey("count"));
    ASSERT_TRUE(d.setAsidePath());
    EXPECT_EQ(*d.setAsidePath(), path + ".corrupt-1");
    d.setInteger("count", 1);
    EXPECT_EQ(readFile(path + ".corrupt-1").value(), bad);  // the original bytes survive
    EXPECT_EQ(UserDefaults(path).integerForKey("count"), 1);
  }
  // A second corruption takes the next free name.
  ASSERT_TRUE(writeFileAtomically(path, "{"));
  // The last pass of the loop left its .corrupt-1 in place, so this one must become .corrupt-2.
  UserDefaults again(path);
  EXPECT_EQ(again.setAsidePath().value_or(""), path + ".corrupt-2");
  EXPECT_NE(logged.find("corrupt-2"), std::string::npos);
}

TEST_F(UserDefaultsTest, TemporariesOfAKilledWriteAreSweptAtLoad) {
  fs::path folder = fs::path(path).parent_path();
  fs::create_directories(folder);
  // The child exits at once and waitpid reaps it; unreaped, it would stay as a zombie and its id
  // would still exist.
  pid_t gone = ::fork();  // a process id that no longer runs
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // For process 4321 this is .defaults.json.4321-0.partial.
  const std::string dead = "." + fs::path(path).filename().string() + "." + std::to_string(gone) + "-0.partial";
  const std::string oldForm = fs::path(path).filename().string() + ".tmp-Ab12Cd";
  const std::string live = ".defaults.json.1-0.partial";  // process 1 always runs
  const std::string other = "notes.partial";
  for (const auto& name : {dead, oldForm, live, other}) std::ofstream(folder / name) << "half";

  UserDefaults d(path);
  EXPECT_FALSE(fs::exists(folder / dead));
  EXPECT_FALSE(fs::exists(folder / oldForm));
  EXPECT_TRUE(fs::exists(folder / live));
  EXPECT_TRUE(fs::exists(folder / other));
}

TEST_F(UserDefaultsTest, NonFiniteDoubleIsNotStored) {
  UserDefaults d(path);
  d.setDouble("x", 2);
  // The rejected NaN must leave the earlier 2 in the file.
  d.setDouble("x", NAN);
  EXPECT_EQ(UserDefaults(path).doubleForKey("x"), 2);
}

}  // namespace
}  // namespace core

#include "platform/core/paths.h"

namespace core {
namespace {

TEST_F(UserDefaultsTest, StandardFollowsTheHomeFolder) {
  Paths::setHome((dir / "one").string());
  UserDefaults::standard().setInteger("n", 1);
  Paths::setHome((dir / "two").string());
  EXPECT_FALSE(UserDefaults::standard().hasKey("n"));
  EXPECT_EQ(UserDefaults::standard().path(), (dir / "two/Library/Preferences/defaults.json").string());
  // Going back to the first folder must find the 1 written there, so the two homes do not mix.
  Paths::setHome((dir / "one").string());
  EXPECT_EQ(UserDefaults::standard().integerForKey("n"), 1);
}

}  // namespace
}  // namespace core
