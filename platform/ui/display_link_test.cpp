// The display link: 60 frames a second of clock time, also while the run loop tracks a touch,
// and nothing once paused or invalidated.
#include "platform/ui/display_link.h"

#include <gtest/gtest.h>

#include "platform/core/run_loop_mode.h"
#include "platform/ui/test_support.h"

namespace ui {
namespace {

class DisplayLinkTest : public testing::UITest {};

TEST_F(DisplayLinkTest, FiresEachFrameUntilPausedOrInvalidated) {
  int frames = 0;
  auto link = DisplayLink::displayLinkWithTarget([&](DisplayLink&) { ++frames; });
  EXPECT_DOUBLE_EQ(link->duration(), 1.0 / 60);
  advance(0.5);
  EXPECT_EQ(frames, 0) << "not added to the run loop yet";

  link->addToMainRunLoop();
  core::beginRunLoopTracking();  // a finger is down: the link keeps its beat
  for (int i = 0; i < 60; ++i) advance(1.0 / 60);
  core::endRunLoopTracking();
  EXPECT_EQ(frames, 60);
  EXPECT_NEAR(link->timestamp(), core::Clock::current().now(), 1e-9);

  link->setPaused(true);
  advance(0.5);
  EXPECT_EQ(frames, 60);
  link->setPaused(false);
  advance(0.1 + 1e-9);
  EXPECT_EQ(frames, 66);

  link->invalidate();
  link->setPaused(false);
  link->addToMainRunLoop();
  advance(0.5);
  EXPECT_EQ(frames, 66);
  EXPECT_FALSE(link->isValid());
}

TEST_F(DisplayLinkTest, TheRunLoopKeepsAnAddedLinkAndAnActionMayInvalidateIt) {
  int frames = 0;
  {
    auto link = DisplayLink::displayLinkWithTarget([&](DisplayLink& self) {
      if (++frames == 3) self.invalidate();
    });
    link->addToMainRunLoop();
  }
  advance(1);
  EXPECT_EQ(frames, 3);
}

}  // namespace
}  // namespace ui
