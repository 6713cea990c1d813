/*
 * Crashes a child process on purpose, then reads the log folder from the parent to check what was
 * left behind.
 */
#include "platform/cloud/crash_log.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "testsupport/temp_dir.h"

namespace cloud {
namespace {

TEST(CrashLog, AFatalSignalLeavesALogNamingIt) {
  testsupport::TempDir dir;
  core::Paths::setHome(dir.str());
  const std::string dsn = "https://key@reports.example/1";
  // The statement runs in a child process, so its handlers and its started flag don't touch the
  // test process; the log reaches the parent through the home folder set above.
  EXPECT_EXIT(
      {
        CrashLog::start(dsn, true);
        ::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  std::vector<std::string> logs;
  for (const auto& entry : std::filesystem::directory_iterator(CrashLog::logFolder()))
    logs.push_back(*core::readFile(entry.path().string()));
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("crash: SIGSEGV (signal 11)"), std::string::npos) << logs[0];
  EXPECT_NE(logs[0].find("version: "), std::string::npos);
  EXPECT_NE(logs[0].find("backtrace:"), std::string::npos);
  EXPECT_EQ(logs[0].find(dsn), std::string::npos);
}

}  // namespace
}  // namespace cloud
