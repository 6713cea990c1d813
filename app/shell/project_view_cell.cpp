/*
 * Builds a collection cell in code and lays it out from the size of its content view. fromNib
 * makes the subviews, attaches them and then calls awakeFromNib, which styles the thumbnail.
 * Layout is separate: layoutSubviews gives the text lines their fixed heights and leaves the
 * remainder to the thumbnail.
 */
#include "app/shell/project_view_cell.h"

#include <algorithm>

#include "app/services/app_bundle.h"

namespace sonvelle {

std::shared_ptr<ProjectViewCell> ProjectViewCell::fromNib() {
  auto cell = std::make_shared<ProjectViewCell>();
  auto content = cell->contentView();
  cell->imgViewThumbneil = std::make_shared<ui::ImageView>();
  cell->imgViewThumbneil->setBackgroundColor(ui::Color::white(0.15));
  cell->imgViewPlayIcon = std::make_shared<ui::ImageView>(AppBundle::image("projectPlayIcon"));
  cell->lblProjectName = std::make_shared<ui::Label>();
  cell->lblProjectName->setFont(ui::Font::systemFont(13, ui::FontWeight::Semibold));
  cell->lblProjectName->setTextColor(ui::Color::whiteColor());
  cell->lblModifiedDate = std::make_shared<ui::Label>();
  cell->lblModifiedDate->setFont(ui::Font::systemFont(11));
  cell->lblModifiedDate->setTextColor(ui::Color::white(0.7));
  content->addSubview(cell->imgViewThumbneil);
  // Added after the thumbnail because the two frames overlap and the badge has to lie on top.
  content->addSubview(cell->imgViewPlayIcon);
  content->addSubview(cell->lblProjectName);
  content->addSubview(cell->lblModifiedDate);
  // Has to follow the creation of the thumbnail view, which awakeFromNib dereferences without a
  // check.
  cell->awakeFromNib();
  return cell;
}

void ProjectViewCell::awakeFromNib() {
  imgViewThumbneil->setCornerRadius(5);
  imgViewThumbneil->setClipsToBounds(true);
}

void ProjectViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  core::Rect b = contentView()->bounds();
  // The 4 is the gap above the name. A content height of 150 leaves 150 - 17 - 14 - 4 = 115; below
  // 35 the thumbnail stays at 0 instead of going negative.
  double thumbHeight = std::max(0.0, b.size.height - kNameHeight - kDateHeight - 4);
  imgViewThumbneil->setFrame({0, 0, b.size.width, thumbHeight});
  core::Size badge{28, 28};
  imgViewPlayIcon->setFrame(
      {(b.size.width - badge.width) / 2, (thumbHeight - badge.height) / 2, badge.width, badge.height});
  lblProjectName->setFrame({0, thumbHeight + 4, b.size.width, kNameHeight});
  lblModifiedDate->setFrame({0, thumbHeight + 4 + kNameHeight, b.size.width, kDateHeight});
}

void ProjectViewCell::applyShadowToLabels() {
  lblModifiedDate->setAlpha(0.5);
  addShadowToLabel(*lblProjectName, 0.6);
  addShadowToLabel(*lblModifiedDate, 0.6);
}

void ProjectViewCell::addShadowToLabel(ui::Label& label, double opacity) {
  auto& layer = label.layer();
  layer->setShadowColor(ui::Color::blackColor());
  layer->setShadowOffset({0.5, 1});
  layer->setShadowRadius(4);
  layer->setShadowOpacity(opacity);
}

}  // namespace sonvelle
