/*
 * The track row's subviews are created once and laid out from the content view's size, with the
 * spinner sharing the play icon's place. The progress line starts empty through resetProgress,
 * which can be called again whenever a preview starts over.
 */
#include "app/music/music_list_table_view_cell.h"

#include "app/services/app_bundle.h"

namespace sonvelle {

MusicListTableViewCell::MusicListTableViewCell() {
  imgMusicIcon->setImage(AppBundle::image("tracks_icon"));
  imgMusicIcon->setContentMode(ui::ContentMode::ScaleAspectFit);
  imgPlayPause->setContentMode(ui::ContentMode::ScaleAspectFit);
  musicName->setFont(ui::Font::systemFont(17, ui::FontWeight::Medium));
  for (auto view : std::initializer_list<std::shared_ptr<ui::View>>{imgMusicIcon, musicName, imgPlayPause,
                                                                    defaultActivityProgress, viewProgress})
    contentView()->addSubview(view);
  resetProgress();
}

void MusicListTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  core::Rect b = contentView()->bounds();
  imgMusicIcon->setFrame(core::Rect::make(16, (b.size.height - 32) / 2, 32, 32));
  imgPlayPause->setFrame(core::Rect::make(b.size.width - 48, (b.size.height - 28) / 2, 28, 28));
  // This needs the icon's new frame, so it follows the line that sets it.
  defaultActivityProgress->setCenter(imgPlayPause->center());
  // At a width of 320 the name ends at 260, clear of the play icon at 272.
  musicName->setFrame(core::Rect::make(60, 0, b.size.width - 120, b.size.height - 4));
  viewProgress->setFrame(core::Rect::make(0, b.size.height - 3, b.size.width, 3));
}

// Alpha goes back to 1 too, so a line that was faded out can show progress again.
void MusicListTableViewCell::resetProgress() {
  viewProgress->setProgress(0);
  viewProgress->setBackgroundColor(ui::Color::clearColor());
  viewProgress->trackTintColor = ui::Color::clearColor();
  viewProgress->progressTintColor = ui::Color::whiteColor();
  viewProgress->setAlpha(1);
}

void MusicListTableViewCell::startAnimateSpinner() { defaultActivityProgress->startAnimating(); }

}  // namespace sonvelle
