// The file helper in a temporary folder.
#include <filesystem>
#include <fstream>

#include "app/services/file.h"
#include "app/services/services_test_fixture.h"
#include "platform/core/url.h"

namespace {

using namespace sonvelle;
using Files = sonvelle::testing::ServicesTest;
using Bytes = std::vector<uint8_t>;

TEST_F(Files, WriteReplacesReadReturnsAndCopyNeedsASource) {
  // The blank in the name is escaped in the URL, so path() has to undo that to match the plain
  // path compared below.
  File file(core::URL::fileURL((home / "a b.bin").string()).absoluteString());
  EXPECT_FALSE(file.exist());
  EXPECT_FALSE(file.read());
  ASSERT_TRUE(file.writeFrom(Bytes{1, 2, 3, 4, 5}));
  // One byte over five: any leftover of the longer content would show in the next read.
  ASSERT_TRUE(file.writeFrom(Bytes{9}));
  EXPECT_EQ(file.read(), Bytes{9});  // replaced completely
  EXPECT_EQ(file.path(), (home / "a b.bin").string());

  // Built from a plain path, so both accepted forms of location are used in this test.
  File copy((home / "copy.bin").string());
  EXPECT_TRUE(copy.writeFrom(file, 4096));
  EXPECT_EQ(copy.read(), Bytes{9});
  File missing((home / "missing.bin").string());
  EXPECT_FALSE(copy.writeFrom(missing, 4096));
  // The failed copy must leave the earlier content alone.
  EXPECT_EQ(copy.read(), Bytes{9});

  // A folder cannot be read: it is not an empty file, and copying from it fails.
  std::filesystem::create_directories(home / "folder");
  File folder((home / "folder").string());
  EXPECT_FALSE(folder.read());
  EXPECT_FALSE(copy.writeFrom(folder, 4096));
  EXPECT_EQ(copy.read(), Bytes{9});
}

TEST_F(Files, DeleteRemovesFoldersWholeAndAnswersNoForNothing) {
  File nothing((home / "nothing").string());
  EXPECT_FALSE(nothing.deleteFile());
  // With nothing to delete the call returns before trying the removal, so no failure is logged.
  EXPECT_TRUE(logLines.empty());

  std::filesystem::create_directories(home / "folder/inner");
  std::ofstream(home / "folder/inner/x.txt") << "x";
  File folder((home / "folder").string());
  EXPECT_TRUE(folder.exist());
  EXPECT_TRUE(folder.deleteFile());
  EXPECT_FALSE(std::filesystem::exists(home / "folder"));
}

TEST_F(Files, ExcludeFromBackupNeedsAnExistingFile) {
  File missing((home / "missing").string());
  EXPECT_FALSE(missing.excludeFromBackup(true));
  // Clearing on a missing path fails with ENOENT, not ENODATA, so it must not be taken for the
  // "already not excluded" case that answers true.
  EXPECT_FALSE(missing.excludeFromBackup(false));
}

}  // namespace
