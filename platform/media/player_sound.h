#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/media/player_item.h"
#include "platform/media/player_timebase.h"

namespace media {

// A player's sound. The item's audio mix is rendered ahead on a thread of its own (a serial
// queue) into a ring buffer, and added from there into the shared audio output while the player
// plays at rate 1. Paused, muted, at volume 0 or another rate it adds silence. The sound follows
// the player's time: drifting more than 40 ms away, it jumps to where the player is.
class PlayerSound {
public:
  static constexpr double kDriftTolerance = 0.040;

  PlayerSound(std::shared_ptr<PlayerItem> item, std::shared_ptr<const PlayerTimebase> timebase,
              std::function<float()> gain);  // the player's volume, 0 when muted
  ~PlayerSound();                            // off the shared output before it returns
  PlayerSound(const PlayerSound&) = delete;
  PlayerSound& operator=(const PlayerSound&) = delete;

  void seek(double itemSeconds);  // flushes what was rendered ahead
  // Item time of the first frame of the last mix that added sound; NaN before any.
  double lastMixedItemSeconds() const;

private:
  struct Source;
  std::shared_ptr<Source> source_;
};

}  // namespace media
