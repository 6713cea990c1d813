/*
 * Sets up a suggestion row once and places its icon and label again from the bounds on each layout
 * pass, so the label follows the row's width.
 */
#include "app/music/suggestion_table_view_cell.h"

#include "app/services/app_bundle.h"

namespace sonvelle {

SuggestionTableViewCell::SuggestionTableViewCell() : ui::TableViewCell(core::Rect::make(0, 0, 375, kHeight)) {
  setBackgroundColor(ui::Color::clearColor());
  imgSearchIcon->setImage(AppBundle::image("search_icon"));
  imgSearchIcon->setContentMode(ui::ContentMode::Center);
  lblSuggestionItem->setFont(ui::Font::systemFont(15));
  contentView()->addSubview(imgSearchIcon);
  contentView()->addSubview(lblSuggestionItem);
}

void SuggestionTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  core::Rect b = bounds();
  imgSearchIcon->setFrame(core::Rect::make(12, 0, 24, b.size.height));
  // The text starts 8 points after the icon's end at 36 and stops 12 before the right edge: 319
  // wide at 375.
  lblSuggestionItem->setFrame(core::Rect::make(44, 0, b.size.width - 56, b.size.height));
}

}  // namespace sonvelle
