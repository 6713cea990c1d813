/*
 * Builds a tray cell in code and registers it as the nib the tray instantiates its cells from. The
 * nib creates the views and wires the cross button, layoutSubviews places them from the current
 * bounds, and the tray fills in the content, the identifier and the callback. A tap on the cross
 * then hands the stored identifier to that callback, so the identifier must be set whenever the
 * cell changes item.
 */
#include "snapwell/selected_media_cell_collection_view_cell.h"

#include "platform/core/log.h"
#include "platform/ui/storyboard.h"
#include "snapwell/bundle_image.h"

namespace snapwell {

namespace {
constexpr double kCrossSide = 22;
constexpr double kDurationHeight = 16;
}  // namespace

void SelectedMediaCellCollectionViewCell::registerNib() {
  ui::Nib::registerNib(kSelectedMediaCellIdentifier, [](ui::ViewController*) -> std::vector<std::shared_ptr<ui::View>> {
    auto cell = std::make_shared<SelectedMediaCellCollectionViewCell>(core::Rect::make(0, 0, 60, 60));
    cell->selectedCellContainerView = std::make_shared<ui::View>();
    cell->imgViewMedia = std::make_shared<ui::ImageView>();
    cell->imgViewMediaType = std::make_shared<ui::ImageView>(mrw_imageWithName("selected_video"));
    cell->imgViewMediaType->setContentMode(ui::ContentMode::ScaleAspectFit);
    cell->viewMediaDuration = std::make_shared<ui::View>();
    cell->selectedAssetDuartion = std::make_shared<MRTimeLabel>();
    cell->selectedAssetDuartion->setFont(ui::Font::systemFont(9));
    cell->selectedAssetDuartion->setTextColor(ui::Color::whiteColor());
    cell->selectedAssetDuartion->setTextAlignment(ui::TextAlignment::Right);
    cell->crossButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    cell->crossButton->setImage(mrw_imageWithName("selected_cross"), ui::ControlStateNormal);
    cell->viewMediaDuration->addSubview(cell->imgViewMediaType);
    cell->viewMediaDuration->addSubview(cell->selectedAssetDuartion);
    cell->selectedCellContainerView->addSubview(cell->imgViewMedia);
    cell->selectedCellContainerView->addSubview(cell->viewMediaDuration);
    cell->contentView()->addSubview(cell->selectedCellContainerView);
    // The cross is a sibling of the container, not a child: the tray makes the container clip to
    // its rounded corners, which would cut the cross off.
    cell->contentView()->addSubview(cell->crossButton);
    // The cell owns the button and the button keeps this handler, so a strong capture would keep
    // the cell alive for good.
    std::weak_ptr<SelectedMediaCellCollectionViewCell> weakCell = cell;
    cell->crossButton->addTarget(cell.get(), "btnCancelSelectedVideoAction:", ui::ControlEventTouchUpInside,
                                 [weakCell](ui::Control&, const ui::Event*) {
                                   if (auto c = weakCell.lock()) c->btnCancelSelectedVideoAction();
                                 });
    return {cell};
  });
}

void SelectedMediaCellCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  core::Rect b = bounds();
  // A cell constructed without the nib has no subviews yet; the nib sets them together, so one
  // check covers them.
  if (!selectedCellContainerView) return;
  // The thumbnail leaves room at the top right for the cross button's half that sticks out.
  double inset = kCrossSide / 3;
  // In a 60 by 60 cell the inset is 22 / 3 = 7.33, so the box is 52.67 square and the cross
  // overlaps its corner by 14.67 each way.
  core::Rect box = core::Rect::make(0, inset, b.size.width - inset, b.size.height - inset);
  selectedCellContainerView->setFrame(box);
  imgViewMedia->setFrame(core::Rect::make(0, 0, box.size.width, box.size.height));
  viewMediaDuration->setFrame(core::Rect::make(0, box.size.height - kDurationHeight, box.size.width, kDurationHeight));
  imgViewMediaType->setFrame(core::Rect::make(3, 3, 14, 10));
  // Starts just past the badge, which ends at 17, and stops 3 points short of the right edge: 18 +
  // (width - 21) = width - 3.
  selectedAssetDuartion->setFrame(core::Rect::make(18, 0, box.size.width - 21, kDurationHeight));
  crossButton->setFrame(core::Rect::make(b.size.width - kCrossSide, 0, kCrossSide, kCrossSide));
}

void SelectedMediaCellCollectionViewCell::btnCancelSelectedVideoAction() {
  core::log("Cross Button Clicked for identifier: {}", selectedAssetID);
  if (crossBtnEvent) crossBtnEvent(selectedAssetID);
}

}  // namespace snapwell
