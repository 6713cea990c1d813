/*
 * Exercises PendingFile against a real temporary folder: bytes go to temporaryPath(), and the
 * folder is inspected around commit(). Counting directory entries catches leftover temporaries
 * that a check of the target path alone would miss. Each test gets its own fixture, so files do
 * not carry over.
 */
#include "platform/core/pending_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/file_io.h"
#include "testsupport/temp_dir.h"

namespace core {
namespace {

namespace fs = std::filesystem;

struct PendingFileTest : ::testing::Test {
  size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
  testsupport::TempDir temp{"core-pending"};
  fs::path dir = temp.path();
};

TEST_F(PendingFileTest, LandsWholeOnCommitAndNotAtAllOtherwise) {
  const std::string path = (dir / "movie.mp4").string();
  {
    auto f = PendingFile::create(path, PendingFile::Existing::Fail, nullptr);
    ASSERT_TRUE(f);
    // The unnamed stream closes at the end of the statement, so the bytes have left its buffer
    // before the next step.
    std::ofstream(f->temporaryPath()) << "half";
    EXPECT_FALSE(fs::exists(path));
  }  // dropped without commit
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(entries(), 0u);

  auto f = PendingFile::create(path, PendingFile::Existing::Fail, nullptr);
  std::ofstream(f->temporaryPath()) << "whole";
  ASSERT_TRUE(f->commit(nullptr));
  EXPECT_EQ(readFile(path).value(), "whole");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(PendingFileTest, FailModeNeverReplacesAFile) {
  const std::string path = (dir / "movie.mp4").string();
  auto f = PendingFile::create(path, PendingFile::Existing::Fail, nullptr);
  std::ofstream(f->temporaryPath()) << "new";
  // Appears only after create() has accepted the free path, so the refusal has to come from
  // commit().
  std::ofstream(path) << "appeared meanwhile";
  Error error;
  EXPECT_FALSE(f->commit(&error));
  EXPECT_NE(error.message.find("already exists"), std::string::npos) << error.message;
  EXPECT_EQ(readFile(path).value(), "appeared meanwhile");
  // The one entry is the competing file: the failed commit removed its temporary although f still
  // exists.
  EXPECT_EQ(entries(), 1u);
  EXPECT_FALSE(PendingFile::create(path, PendingFile::Existing::Fail, &error));

  auto replace = PendingFile::create(path, PendingFile::Existing::Replace, nullptr);
  std::ofstream(replace->temporaryPath()) << "replaced";
  ASSERT_TRUE(replace->commit(nullptr));
  EXPECT_EQ(readFile(path).value(), "replaced");
}

}  // namespace
}  // namespace core
