/*
 * Builds and lays out a search result row. The constructor creates the fixed look with the preview
 * signs hidden, layout derives all frames from the current bounds, and the owner fills the public
 * views and changes the preview state. A tap on the buy button travels to the delegate with the
 * row's index.
 */
#include "app/music/search_table_view_cell.h"

#include "app/services/app_bundle.h"

namespace sonvelle {

namespace {
constexpr double kArtSide = 56;
constexpr double kBuyWidth = 64;
}  // namespace

SearchTableViewCell::SearchTableViewCell() : ui::TableViewCell(core::Rect::make(0, 0, 375, kHeight)) {
  setBackgroundColor(ui::Color::clearColor());
  imgAlbumCover->setContentMode(ui::ContentMode::ScaleAspectFill);
  imgAlbumCover->setClipsToBounds(true);
  imgAlbumCoverPlay->setImage(AppBundle::image("play_white"));
  imgAlbumCoverPlay->setContentMode(ui::ContentMode::Center);
  imgPlayPause->setImage(AppBundle::image("pause_white"));
  imgPlayPause->setContentMode(ui::ContentMode::Center);
  // Hidden through alpha, unlike the spinner, which uses the hidden flag; showing either needs the
  // matching property.
  imgPlayPause->setAlpha(0);
  lblTrackName->setFont(ui::Font::boldSystemFont(15));
  lblArtistAlbum->setFont(ui::Font::systemFont(13));
  lblArtistAlbum->setTextColor(ui::Color::grayColor());
  lblTrackPrice->setFont(ui::Font::systemFont(13));
  btnBuy->setTitle("Buy", ui::ControlStateNormal);
  btnBuy->setTitleColor(ui::Color::rgb255(255, 103, 0), ui::ControlStateNormal);
  resetProgress();
  defaultActivityProgress->setHidden(true);
  // Later subviews lie on top, so the cover has to come first or it would hide the signs and the
  // spinner.
  for (auto view : std::initializer_list<std::shared_ptr<ui::View>>{
           imgAlbumCover, imgAlbumCoverPlay, imgPlayPause, defaultActivityProgress, lblTrackName, lblArtistAlbum,
           lblTrackPrice, btnBuy, viewProgress})
    contentView()->addSubview(view);
  btnBuy->addTarget(this, "btnBuyPressed:", ui::ControlEventTouchUpInside,
                    [this](ui::Control&, const ui::Event*) { btnBuyPressed(); });
}

void SearchTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  core::Rect b = bounds();
  // Centres the art: a row 72 high leaves 8 points above and below it.
  double top = (b.size.height - kArtSide) / 2;
  core::Rect art = core::Rect::make(12, top, kArtSide, kArtSide);
  for (auto view : {imgAlbumCover, imgAlbumCoverPlay, imgPlayPause}) view->setFrame(art);
  defaultActivityProgress->setFrame(art);
  double textX = art.maxX() + 12;
  // At width 375 the text starts at 80 and is 219 wide, ending at 299, which is 4 points before
  // the button at 303.
  double textWidth = b.size.width - textX - kBuyWidth - 12;
  lblTrackName->setFrame(core::Rect::make(textX, top, textWidth, 20));
  lblArtistAlbum->setFrame(core::Rect::make(textX, top + 20, textWidth, 18));
  // The three lines are 20, 18 and 18 high, together exactly the 56 of the art.
  lblTrackPrice->setFrame(core::Rect::make(textX, top + 38, textWidth, 18));
  btnBuy->setFrame(core::Rect::make(b.size.width - kBuyWidth - 8, top, kBuyWidth, kArtSide));
  viewProgress->setFrame(core::Rect::make(textX, b.size.height - 4, textWidth, 2));
}

void SearchTableViewCell::resetProgress() {
  viewProgress->setProgress(0);
  viewProgress->setBackgroundColor(ui::Color::clearColor());
  viewProgress->trackTintColor = ui::Color::clearColor();
  viewProgress->progressTintColor = ui::Color::blackColor();
  viewProgress->setAlpha(0);
}

void SearchTableViewCell::startAnimateSpinner() {
  // The constructor hid the spinner, so starting the animation alone would not be enough.
  defaultActivityProgress->setHidden(false);
  defaultActivityProgress->startAnimating();
}

void SearchTableViewCell::btnBuyPressed() {
  // The delegate is held weakly, so a tap after its screen is gone does nothing. The index is -1
  // until the owner sets it.
  if (auto d = delegete.lock()) d->buyPressedOfIndex(cellIndex);
}

}  // namespace sonvelle
