// The track list's previews: which player plays a row, progress ticks and the loop at 99 %.
#include <cmath>
#include <cstdio>

#include "app/music/content_downloader.h"
#include "app/music/list_view_controller.h"
#include "app/music/preview_player.h"
#include "app/music/track_address.h"
#include "app/services/app_bundle.h"
#include "app/services/event_tracker.h"
#include "platform/core/queue.h"
#include "platform/media/asset.h"
#include "platform/media/player_item.h"

namespace sonvelle {

// Sources are tried in a fixed order: the downloaded file, then a player cached under this
// address, then a new stream. A downloaded track gets a new player on every call and is not put in
// the cache.
void ListViewController::playMusicOfIndex(int64_t row) {
  const std::string address = trackAddressOfRow(row);
  EventTracker::tagEvent("MS_MUSIC_PLAYED", {{"NAME", fileNameOfRow(row)}});
  auto downloader = ContentDownloader::sharedInstance();
  auto relative = localRelativePath(address);
  if (relative && downloader->isFileAlreadyExistAtPath(*relative)) {
    std::fprintf(stderr, "Play from already downloaded\n");
    if (player) player->pause();
    player = makePreviewPlayer(*localFilePath(address));
  } else if (auto cached = avPlayerCache.find(address); cached != avPlayerCache.end()) {
    std::fprintf(stderr, "Play from cache\n");
    // When the cached player is already the current one, it is neither paused nor rewound, so it
    // resumes where it stopped. A different cached player starts again from zero.
    if (cached->second != player) {
      if (player) player->pause();
      player = cached->second;
      player->seekToTime(core::Time::zero());
      setPlayerProgress();
    }
  } else {
    auto d = delegate.lock();
    // An expired delegate and an unanswered question both count as offline. The return below then
    // leaves the current player, its observer and the play flag as they were.
    bool online = d ? d->isInternetConnectionAvailable().value_or(false) : false;
    if (!online) {
      std::fprintf(stderr, "No internet Conncection\n");
      tableViewMusicList->reloadData();
      return;
    }
    std::fprintf(stderr, "Play from url\n");
    if (player) player->pause();
    player = makePreviewPlayer(address);
    // Only streamed players are kept, so the next call for this address takes the cache branch and
    // needs no connection check.
    avPlayerCache[address] = player;
  }
  playPlayer();
  timeController();
  enableUseButton();
}

void ListViewController::playPlayer() {
  if (!player) return;
  player->play();
  isPlayerPlaying = true;
}

void ListViewController::pausePlayer() {
  if (player) player->pause();
  isPlayerPlaying = false;
}

void ListViewController::removePlayerTimeObserver() {
  if (!idTimeObserver) return;
  // The token is given back to the player that issued it. By the time timeController runs, the
  // player member may already be another one.
  if (auto owner = idTimeObserver->player()) owner->removeTimeObserver(idTimeObserver);
  idTimeObserver.reset();
}

void ListViewController::timeController() {
  // Removing the old observer first keeps at most one registered, so a replaced player stops
  // reporting progress here.
  removePlayerTimeObserver();
  startPlayerProgress();
  if (!player) return;
  std::weak_ptr<ListViewController> weakSelf = std::static_pointer_cast<ListViewController>(shared_from_this());
  // The callback holds the list weakly because the list owns the player and the player holds the
  // callback. A strong capture would keep both alive.
  idTimeObserver = player->addPeriodicTimeObserverForInterval(core::Time::makeWithSeconds(0.001, 1000000), nullptr,
                                                              [weakSelf](core::Time) {
                                                                if (auto list = weakSelf.lock())
                                                                  list->setPlayerProgress();
                                                              });
}

void ListViewController::setPlayerProgress() {
  double fraction = playedFraction(player.get());
  std::weak_ptr<ListViewController> weakSelf = std::static_pointer_cast<ListViewController>(shared_from_this());
  // The fraction is fixed now, but the selected cell is looked up when the block runs, so a
  // changed selection receives the value.
  core::Queue::main().async([weakSelf, fraction] {
    auto list = weakSelf.lock();
    if (list && list->selectedMusicCell) list->selectedMusicCell->viewProgress->setProgress(fraction);
  });
  // stopPlayerProgress clears this flag, so its table reload does not repeat on every tick.
  if (bProgressStarted) stopPlayerProgress();
  // Playback is not paused at this point, so seeking to zero makes the preview loop. A 30 s track
  // turns back at about 29.7 s.
  if (fraction >= 0.99) playerReachEndActions();
}

void ListViewController::stopPlayerProgress() {
  bProgressStarted = false;
  if (selectedMusicCell) {
    selectedMusicCell->imgPlayPause->setImage(AppBundle::image("pause_white"));
    selectedMusicCell->defaultActivityProgress->stopAnimating();
    selectedMusicCell->defaultActivityProgress->setHidden(true);
  }
  tableViewMusicList->reloadData();
}

void ListViewController::playerReachEndActions() {
  std::fprintf(stderr, "Player reach end\n");
  if (player) player->seekToTime(core::Time::zero());
}

void ListViewController::makePlayerPauseWhenBackground() {
  if (isPlayerPlaying && selectedCellIndex >= 0) tapRow(selectedCellIndex);
}

}  // namespace sonvelle
