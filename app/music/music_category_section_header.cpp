/*
 * The header sets a bold title at the left and a button at the right, and each layout pass centres
 * both vertically and then moves them down by 10.
 */
#include "app/music/music_category_section_header.h"

namespace sonvelle {

MusicCategorySectionHeader::MusicCategorySectionHeader() {
  labelHeader->setFont(ui::Font::boldSystemFont(26));
  btnCancel->setTitle("Cancel", ui::ControlStateNormal);
  btnCancel->setTitleColor(ui::Color::rgb255(255, 103, 0), ui::ControlStateNormal);
  addSubview(labelHeader);
  addSubview(btnCancel);
}

void MusicCategorySectionHeader::layoutSubviews() {
  ui::CollectionReusableView::layoutSubviews();
  core::Rect b = bounds();
  core::Size fit = labelHeader->sizeThatFits({b.size.width, b.size.height});
  // In a header 60 high, a title 32 high starts at 24 and the button at 18.
  labelHeader->setFrame(core::Rect::make(0, (b.size.height - fit.height) / 2 + 10, fit.width, fit.height));
  btnCancel->setFrame(core::Rect::make(b.size.width - 84, (b.size.height - 44) / 2 + 10, 80, 44));
}

}  // namespace sonvelle
