/*
 * Turns a track's path or address into a player and measures how far that player has come.
 * Addresses are first reduced to something the media asset can open; one that cannot be resolved
 * becomes an empty path, so a player is still built.
 */
#include "app/music/preview_player.h"

#include <cmath>

#include "platform/core/url.h"
#include "platform/media/asset.h"
#include "platform/media/player_item.h"
#include "platform/net/local_mirror.h"

namespace sonvelle {

namespace {

std::string playablePath(const std::string& fileOrAddress) {
  if (fileOrAddress.starts_with("http://") || fileOrAddress.starts_with("https://")) return fileOrAddress;
  if (!fileOrAddress.starts_with("file:")) return fileOrAddress;
  auto url = core::URL::fromString(fileOrAddress);
  if (!url) return "";
  auto path = net::mirrorPath(*url);
  return path ? *path : "";
}

}  // namespace

std::shared_ptr<media::Player> makePreviewPlayer(const std::string& fileOrAddress) {
  auto asset = media::Asset::assetWithPath(playablePath(fileOrAddress));
  return media::Player::playerWithPlayerItem(media::PlayerItem::playerItemWithAsset(asset));
}

double playedFraction(const media::Player* player) {
  if (!player || !player->currentItem() || !player->currentItem()->asset()) return 0;
  double duration = player->currentItem()->asset()->duration().seconds();
  double now = player->currentTime().seconds();
  // An unknown duration that reads as NaN also fails the comparison, so the division needs a
  // positive length: 7.5 s of 30 s gives 0.25.
  return duration > 0 && std::isfinite(now) ? now / duration : 0;
}

}  // namespace sonvelle
