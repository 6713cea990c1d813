// The search screen's previews: a tap plays, pauses or restarts a row's preview; progress ticks
// end the loading look, move the bar and loop the preview at 99 %.

#include "app/music/music_search_view_controller.h"
#include "app/music/preview_player.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"

namespace sonvelle {

namespace {
constexpr double kCoverFade = 0.15;
constexpr double kPlayDelay = 0.01;
}  // namespace

// Callers must be ready for null. A row of -1, the value for no selection, gives null without
// asking the table.
std::shared_ptr<SearchTableViewCell> MusicSearchViewController::visibleResultCell(long row) {
  if (row < 0) return nullptr;
  return std::static_pointer_cast<SearchTableViewCell>(
      tbSearchResult->cellForRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(row), 0)));
}

// Sets every part whose look depends on playback, because a recycled cell still has the look of
// its earlier row. Only the selected row of a playing preview hides its cover and shows the pause
// sign and bar.
void MusicSearchViewController::styleResultCell(SearchTableViewCell& cell, long row) {
  bool selectedRow = row == selectedCellIndex;
  bool playing = selectedRow && isPlayerPlaying;
  cell.imgAlbumCover->setAlpha(playing ? 0 : 1);
  cell.imgAlbumCoverPlay->setAlpha(playing ? 0 : 1);
  cell.imgPlayPause->setAlpha(playing ? 1 : 0);
  cell.viewProgress->setAlpha(playing ? 1 : 0);
  // The selected row keeps its progress, so a reload during playback does not make the bar jump
  // back.
  if (!selectedRow) cell.viewProgress->setProgress(0);
  cell.defaultActivityProgress->stopAnimating();
  cell.defaultActivityProgress->setHidden(true);
}

// With nothing selected, a tap on row 2 starts it, a second tap pauses it and a third starts it
// again with a new player. A tap on row 5 then stops row 2 and starts row 5. Pausing leaves
// selectedCellIndex as it is, which is how the third tap is recognised.
void MusicSearchViewController::tapResultRow(long row) {
  selectedMusicCell = visibleResultCell(row);
  long selected = selectedCellIndex;
  if (row == selected && !isPlayerPlaying) {
    core::log("Search preview: start row {} again", row);
    selectOperationOnRow(selected, *tbSearchResult);
  } else if (row == selected) {
    core::log("Search preview: pause row {}", row);
    deselectOperationOnRow(selected, *tbSearchResult, true);
  } else {
    core::log("Search preview: row {} after row {}", row, selected);
    // The old row is found again by its number, since selectedMusicCell already points to the
    // tapped cell. Its cover returns without a fade.
    if (selected != -1) deselectOperationOnRow(selected, *tbSearchResult, false);
    selectedCellIndex = row;
    selectOperationOnRow(row, *tbSearchResult);
  }
}

void MusicSearchViewController::makePlayerPauseWhenBackground() {
  // Pausing goes through the tap logic, and the same tap on a paused row would start it, hence
  // this check.
  if (!isPlayerPlaying) return;
  tapResultRow(selectedCellIndex);
}

void MusicSearchViewController::deselectOperationOnRow(long row, ui::TableView&, bool animating) {
  // The player is paused before the cell is looked up, so the sound stops even when the row has no
  // cell to restyle.
  pausePlayer();
  auto cell = visibleResultCell(row);
  if (!cell) return;
  showCover(true, *cell, animating);
  cell->defaultActivityProgress->stopAnimating();
  cell->defaultActivityProgress->setHidden(true);
  cell->viewProgress->setAlpha(0);
}

// With show set, the pause sign goes to 0 and the cover and play sign to 1; otherwise the reverse.
// The closures hold the three views themselves, not the cell reference, which may not last until
// the animation ends.
void MusicSearchViewController::showCover(bool show, SearchTableViewCell& cell, bool animating) {
  double duration = animating ? kCoverFade : 0;
  auto pause = cell.imgPlayPause;
  auto art = cell.imgAlbumCover;
  auto play = cell.imgAlbumCoverPlay;
  double coverAlpha = show ? 1 : 0;
  auto revealCover = [art, play, coverAlpha, duration] {
    if (duration == 0) {
      art->setAlpha(coverAlpha);
      play->setAlpha(coverAlpha);
      return;
    }
    ui::View::animate(duration, [art, play, coverAlpha] {
      art->setAlpha(coverAlpha);
      play->setAlpha(coverAlpha);
    });
  };
  if (duration == 0) {
    pause->setAlpha(1 - coverAlpha);
    revealCover();
    return;
  }
  // The pause sign goes first, then the cover comes.
  ui::View::animate(
      duration, [pause, coverAlpha] { pause->setAlpha(1 - coverAlpha); }, [revealCover](bool) { revealCover(); });
}

void MusicSearchViewController::selectOperationOnRow(long row, ui::TableView&) {
  if (selectedMusicCell) {
    selectedMusicCell->imgPlayPause->setAlpha(0);
    selectedMusicCell->imgAlbumCover->setAlpha(0);
    selectedMusicCell->imgAlbumCoverPlay->setAlpha(0);
    selectedMusicCell->startAnimateSpinner();
    selectedMusicCell->resetProgress();
  }
  std::weak_ptr<MusicSearchViewController> weakSelf = self();
  // The row takes on its loading look first, and the player is made in a later turn of the main
  // queue. The weak pointer lets the screen close in between.
  core::Queue::main().asyncAfter(kPlayDelay, [weakSelf, row] {
    if (auto screen = weakSelf.lock()) screen->playMusicOfIndex(row);
  });
}

void MusicSearchViewController::playMusicOfIndex(long row) {
  if (!isInternetConnectionAvailable()) {
    core::log("No internet Conncection");
    // The reload restyles the row through styleResultCell, which removes the spinner set before
    // the check.
    tbSearchResult->reloadData();
    return;
  }
  if (row < 0 || row >= static_cast<long>(tableViewSource.size())) return;
  // The earlier player is let go before the next is made, so each start uses a new player rather
  // than resuming the old one.
  player.reset();
  player = makePreviewPlayer(tableViewSource[static_cast<size_t>(row)].previewUrl);
  core::log("Play from url");
  playPlayer();
  timeController();
}

void MusicSearchViewController::playPlayer() {
  if (player) player->play();
  // The flag changes here and in pausePlayer, along with the player; the taps and the row styling
  // rely on it.
  isPlayerPlaying = true;
}

void MusicSearchViewController::pausePlayer() {
  if (player) player->pause();
  isPlayerPlaying = false;
}

void MusicSearchViewController::timeController() {
  // The loading flag is set before ticks are requested, so the first tick finds it and ends the
  // loading look.
  startActivityProgress();
  if (!player) return;
  std::weak_ptr<MusicSearchViewController> weakSelf = self();
  // The interval is 1000000 / 1000000000, or one millisecond, and ticks are delivered on the main
  // queue.
  player->addPeriodicTimeObserverForInterval(core::Time::make(1000000, 1000000000), &core::Queue::main(),
                                             [weakSelf](core::Time) {
                                               if (auto screen = weakSelf.lock()) screen->setPlayerProgress();
                                             });
}

void MusicSearchViewController::startActivityProgress() {
  bProgressStarted = true;
  core::log(" startActivityProgress ----------");
}

void MusicSearchViewController::setPlayerProgress() {
  double fraction = playedFraction(player.get());
  std::weak_ptr<MusicSearchViewController> weakSelf = self();
  // The bar is set in a later turn, after stopActivityProgress below has put it at 0, so the first
  // tick still ends with the true position. The cell is read at that moment because a reload may
  // have replaced it.
  core::Queue::main().async([weakSelf, fraction] {
    auto screen = weakSelf.lock();
    if (screen && screen->selectedMusicCell) screen->selectedMusicCell->viewProgress->setProgress(fraction);
  });
  if (bProgressStarted) stopActivityProgress();
  // For a clip of 30 seconds this is reached at 29.7 seconds.
  if (fraction >= 0.99) playerReachEndActions();
}

void MusicSearchViewController::stopActivityProgress() {
  bProgressStarted = false;
  core::log(" stopActivityProgress ----------");
  if (selectedMusicCell) {
    selectedMusicCell->imgPlayPause->setAlpha(1);
    selectedMusicCell->viewProgress->setAlpha(1);
    selectedMusicCell->viewProgress->setProgress(0);
    selectedMusicCell->defaultActivityProgress->stopAnimating();
    selectedMusicCell->defaultActivityProgress->setHidden(true);
  }
  // Rebuilding the rows also points selectedMusicCell at the cell now showing the selected row.
  tbSearchResult->reloadData();
}

void MusicSearchViewController::playerReachEndActions() {
  core::log("Player reach end");
  // Only the position changes; the player is not paused, and the flag stays set.
  if (player) player->seekToTime(core::Time::zero());
}

}  // namespace sonvelle
