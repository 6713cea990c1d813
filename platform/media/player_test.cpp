#include "platform/media/player.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/notification_center.h"
#include "platform/core/queue.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/frame_index.h"

namespace media {
namespace {

using testsupport::frameIndexOf;

class PlayerTest : public ::testing::Test {
protected:
  void SetUp() override { core::Clock::useVirtual(); }
  void TearDown() override { core::Clock::useReal(); }
};

TEST_F(PlayerTest, PlaysOnTheClockAndStopsAtTheEndOnce) {
  auto item = PlayerItem::playerItemWithAsset(Asset::assetWithPath(testsupport::indexClip("idx30", {})));
  auto player = Player::playerWithPlayerItem(item);
  int ends = 0;
  auto token = core::NotificationCenter::defaultCenter().addObserver(PlayerItemDidPlayToEndTimeNotification, item.get(),
                                                                     [&](const core::Notification&) { ++ends; });
  auto& clock = core::Clock::current();
  EXPECT_EQ(frameIndexOf(*player->currentFrame()), 0);
  player->play();
  clock.advance(0.5);
  EXPECT_NEAR(player->currentTime().seconds(), 0.5, 1e-3);
  EXPECT_EQ(frameIndexOf(*player->currentFrame()), 15);
  player->pause();
  clock.advance(1.0);
  EXPECT_NEAR(player->currentTime().seconds(), 0.5, 1e-3);  // paused: time stands
  player->setRate(2.0f);
  clock.advance(0.2);
  EXPECT_NEAR(player->currentTime().seconds(), 0.9, 1e-3);
  clock.advance(1.0);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(player->rate(), 0.0f);
  EXPECT_NEAR(player->currentTime().seconds(), 1.0, 1e-3);
  EXPECT_EQ(frameIndexOf(*player->currentFrame()), 29);  // the last frame stays
  core::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(PlayerTest, SeekClampsAndALaterSeekReplacesAnEarlierOne) {
  auto item = PlayerItem::playerItemWithAsset(Asset::assetWithPath(testsupport::indexClip("idx30", {})));
  auto player = Player::playerWithPlayerItem(item);
  std::vector<bool> finished;
  player->seekToTime(core::Time::make(1, 4), core::Time::zero(), core::Time::zero(),
                     [&](bool f) { finished.push_back(f); });
  player->seekToTime(core::Time::make(-5, 1), core::Time::zero(), core::Time::zero(),
                     [&](bool f) { finished.push_back(f); });
  core::Clock::current().runUntilIdle();
  EXPECT_EQ(finished, (std::vector<bool>{false, true}));
  EXPECT_EQ(player->currentTime(), core::Time::zero());
  player->seekToTime(core::Time::make(10, 1));
  EXPECT_NEAR(player->currentTime().seconds(), 1.0, 1e-3);
  player->seekToTime(core::Time::makeWithSeconds(0.26, 600));
  EXPECT_EQ(frameIndexOf(*player->currentFrame()), 7);

  auto broken = Player::playerWithPlayerItem(PlayerItem::playerItemWithAsset(Asset::assetWithPath("/nonexistent.mov")));
  core::Error error;
  EXPECT_FALSE(broken->currentFrame(&error));
  EXPECT_EQ(error.code, kMediaErrorFileNotReadable);
  broken->play();
  core::Clock::current().advance(1.0);  // nothing to play: no crash, time stays at zero
  EXPECT_EQ(broken->currentTime(), core::Time::zero());
}

}  // namespace
}  // namespace media
