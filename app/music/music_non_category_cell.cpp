/*
 * This tile puts an image at the left and a label in the remaining width, on a coloured background
 * with clipped, rounded corners.
 */
#include "app/music/music_non_category_cell.h"

namespace sonvelle {

MusicNonCategoryCell::MusicNonCategoryCell() {
  label->setFont(ui::Font::systemFont(17, ui::FontWeight::Semibold));
  label->setTextColor(ui::Color::whiteColor());
  imgView->setContentMode(ui::ContentMode::ScaleAspectFit);
  setBackgroundColor(ui::Color::rgb255(255, 103, 0));
  layer()->setCornerRadius(5);
  setClipsToBounds(true);
  contentView()->addSubview(imgView);
  contentView()->addSubview(label);
}

void MusicNonCategoryCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  core::Rect b = contentView()->bounds();
  // Low tiles shrink the image: a height of 40 gives a side of 24, and the label then starts at
  // 44.
  double side = std::min(32.0, b.size.height - 16);
  imgView->setFrame(core::Rect::make(12, (b.size.height - side) / 2, side, side));
  label->setFrame(core::Rect::make(20 + side, 0, b.size.width - side - 24, b.size.height));
}

}  // namespace sonvelle
