/*
 * Checks the settings reader against real files in a temporary home directory. Each fixture test
 * starts with an empty home and forgotten settings, may write a settings.json, and then asks the
 * shared instance. Since that instance caches the file, a write must come before the first lookup
 * or be followed by reload().
 */
#include "platform/core/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace core {
namespace {

class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "settings-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string.
    home_ = mkdtemp(pattern.data());
    Paths::setHome(home_);
    // Comes after setHome(), so the next lookup reads from the new directory and not from cached
    // values.
    Settings::resetForTesting();
  }
  void TearDown() override {
    std::filesystem::remove_all(home_);
    Settings::resetForTesting();
  }
  void write(std::string_view text) { ASSERT_TRUE(writeFileAtomically(home_ + "/settings.json", text)); }
  std::string home_;
};

TEST_F(SettingsTest, MissingFileGivesBuiltInDefaults) {
  auto& s = Settings::shared();
  EXPECT_EQ(s.string(setting::kContentServerURL), "");
  EXPECT_EQ(s.number(setting::kNetInactivityTimeout), 60);
  EXPECT_EQ(s.string(setting::kArchivePassword).size(), 11u);
  // A missing file is a normal state, not an error.
  EXPECT_FALSE(s.lastError());
  EXPECT_EQ(s.string("not_a_key"), "");
}

TEST_F(SettingsTest, FileValuesOverrideOnlyTheirKeys) {
  // Covers a string, a real and a boolean. The key "x" is not in the table, yet its file value is
  // still answered.
  write(R"({"content_server_url": "http://127.0.0.1:8080", "net_inactivity_timeout": 1.5, "x": true})");
  auto& s = Settings::shared();
  EXPECT_EQ(s.string(setting::kContentServerURL), "http://127.0.0.1:8080");
  EXPECT_EQ(s.number(setting::kNetInactivityTimeout), 1.5);
  EXPECT_EQ(s.string("x"), "true");
  EXPECT_TRUE(s.isSetInFile(setting::kContentServerURL));
  EXPECT_EQ(s.number(setting::kNetConnectTimeout), 30);
}

TEST_F(SettingsTest, MalformedFileKeepsDefaultsWithAnErrorAndNeverLogsASecret) {
  std::string logged;
  setLogCapture([&](std::string_view l) { logged += std::string(l) + "\n"; });
  // The first text breaks off and fails to parse; the second parses but is not an object, so both
  // error paths of the loader are taken.
  for (std::string_view text : {"{\"archive_password\": ", "[1, 2]"}) {
    write(text);
    // The second round needs this, because the instance has already loaded the first text.
    Settings::shared().reload();
    EXPECT_TRUE(Settings::shared().lastError()) << text;
    EXPECT_EQ(Settings::shared().string(setting::kArchivePassword),
              findSettingKey(setting::kArchivePassword)->builtInDefault);
  }
  // The capture refers to the local string, so it is removed before that string goes out of scope.
  setLogCapture({});
  EXPECT_EQ(logged.find(findSettingKey(setting::kArchivePassword)->builtInDefault), std::string::npos);
}

// findSettingKey() stops at the first match, so a repeated key would make the later entry
// unreachable.
TEST(SettingKeys, TableHasUniqueKeys) {
  auto keys = settingKeys();
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i].key, keys[j].key);
}

}  // namespace
}  // namespace core
