/*
 * Follows the general pasteboard through a change of store and back, resetting it at both ends
 * because the board is shared by the whole process.
 */
#include "platform/sys/pasteboard.h"

#include <gtest/gtest.h>

namespace sys {
namespace {

TEST(Pasteboard, KeepsTextInMemoryUntilAStoreIsInstalled) {
  auto& board = Pasteboard::generalPasteboard();
  board.resetForTesting();
  EXPECT_EQ(board.string(), std::nullopt);
  board.setString("I made this");
  EXPECT_EQ(board.string(), "I made this");

  auto desktop = std::make_shared<MemoryPasteboardStore>();
  board.setStore(desktop);
  EXPECT_EQ(board.string(), std::nullopt);  // the desktop's clipboard, not the old memory
  board.setString("caption");
  EXPECT_EQ(desktop->text(), "caption");
  EXPECT_EQ(desktop->writes, 1);
  board.setStore(nullptr);
  EXPECT_EQ(board.string(), std::nullopt);
  board.resetForTesting();
}

}  // namespace
}  // namespace sys
