#pragma once

#include <memory>
#include <string>

#include "platform/media/player.h"

namespace sonvelle {

// A preview player for a track: a local file path, an http(s) address (streamed by FFmpeg),
// or a file: address of the content mirror (played from its file; any other file: address,
// or one leaving the mirror, gives a player whose item fails).
std::shared_ptr<media::Player> makePreviewPlayer(const std::string& fileOrAddress);

// How much of its item a preview has played, 0..1; 0 without an item or a positive duration.
double playedFraction(const media::Player* player);

}  // namespace sonvelle
