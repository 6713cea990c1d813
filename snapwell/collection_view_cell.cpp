/*
 * Builds and refreshes a media grid cell, and offers free helpers for gradients and index paths.
 * The constructor creates the subviews in code and then runs awakeFromNib to style them;
 * updateCell later sets identifier, overlay and badge from a model, while the thumbnail arrives
 * separately through setThumbnailImage. Both updateCell and layoutSubviews end in
 * applyGradientLayerToTimeLabel, which keeps one gradient behind the duration text and refits it
 * to the strip.
 */
#include "snapwell/collection_view_cell.h"

#include "platform/photos/asset.h"
#include "snapwell/bundle_image.h"

namespace snapwell {

namespace {

constexpr double kThumbnailCornerRadius = 2;
constexpr double kStripHeight = 20;

std::vector<ui::Color> darkeningColors() { return {ui::Color::white(0, 0), ui::Color::white(0, 0.6)}; }

}  // namespace

CollectionViewCell::CollectionViewCell() : CollectionViewCell(core::Rect{{0, 0}, {100, 100}}) {}

CollectionViewCell::CollectionViewCell(const core::Rect& frame) : ui::CollectionViewCell(frame) {
  // Must run before awakeFromNib, which uses the image views without a null check.
  buildViews();
  awakeFromNib();
}

// What the interface file holds: thumbnail, overlay, badge top left, duration strip at the bottom.
void CollectionViewCell::buildViews() {
  auto b = bounds();
  imgViewImagIcon = std::make_shared<ui::ImageView>(b);
  imgViewOverLay = std::make_shared<ui::ImageView>(b);
  imgViewImagIcon->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  imgViewOverLay->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  imgViewOverLay->setHidden(true);
  imageMediaType = std::make_shared<ui::ImageView>(core::Rect{{5, 5}, {24, 16}});
  imageMediaType->setContentMode(ui::ContentMode::ScaleAspectFit);
  imageMediaType->setHidden(true);
  durationUIView =
      std::make_shared<ui::View>(core::Rect{{0, b.size.height - kStripHeight}, {b.size.width, kStripHeight}});
  // The flexible top margin keeps the strip at the bottom when the cell grows: at 100 high it
  // starts at y 80, at 150 high at y 130.
  durationUIView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  lblVideoLength = std::make_shared<MRTimeLabel>(core::Rect{{4, 0}, {b.size.width - 8, kStripHeight}});
  lblVideoLength->setAutoresizingMask(ui::FlexibleWidth);
  lblVideoLength->setTextAlignment(ui::TextAlignment::Right);
  lblVideoLength->setTextColor(ui::Color::whiteColor());
  lblVideoLength->setFont(ui::Font::systemFont(11));
  durationUIView->addSubview(lblVideoLength);
  auto content = contentView();
  content->addSubview(imgViewImagIcon);
  content->addSubview(imgViewOverLay);
  content->addSubview(imageMediaType);
  content->addSubview(durationUIView);
}

void CollectionViewCell::awakeFromNib() {
  ui::CollectionViewCell::awakeFromNib();
  imgViewImagIcon->setFrame(frame());
  imgViewOverLay->setFrame(frame());
  imgViewImagIcon->setClipsToBounds(true);
  imgViewImagIcon->setContentMode(ui::ContentMode::ScaleAspectFill);
  imgViewImagIcon->layer()->setCornerRadius(kThumbnailCornerRadius);
}

void CollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  applyGradientLayerToTimeLabel();
}

void CollectionViewCell::prepareForReuse() {
  ui::CollectionViewCell::prepareForReuse();
  // Clears the old picture so a recycled cell does not show it while the next thumbnail is on its
  // way.
  imgViewImagIcon->setImage(nullptr);
}

void CollectionViewCell::setThumbnailImage(std::shared_ptr<ui::Image> image) {
  thumbnailImage = std::move(image);
  imgViewImagIcon->setImage(thumbnailImage);
}

void CollectionViewCell::updateCell(const MediaModel& model) {
  representedAssetIdentifier = model.getMediaIdentifier();
  if (model.isModelSelected()) {
    imgViewOverLay->setImage(mrw_imageWithName("thumb_overlay"));
    imgViewOverLay->setHidden(false);
  } else {
    imgViewOverLay->setHidden(true);
  }
  // Hidden first since a reused cell may still show the badge of its previous model; the branches
  // below only turn it on.
  imageMediaType->setHidden(true);
  auto asset = model.getMediaAsset();
  // A 4K clip shot at a high frame rate stops here, and the slow-motion test is an equality, so
  // one more subtype bit means no badge.
  if (model.getMediaType() == 2 && model.isVideo4k()) {
    imageMediaType->setImage(mrw_imageWithName("videoType_4k"));
    imageMediaType->setHidden(false);
  } else if (asset && asset->mediaSubtypes == photos::kAssetMediaSubtypeVideoHighFrameRate) {
    imageMediaType->setImage(mrw_imageWithName("videoType_slomo"));
    imageMediaType->setHidden(false);
  }
  applyGradientLayerToTimeLabel();
}

void CollectionViewCell::applyGradientLayerToTimeLabel() {
  if (!gradientTimeLabel) {
    gradientTimeLabel = ui::GradientLayer::make();
    gradientTimeLabel->setColors(darkeningColors());
  }
  auto& strip = durationUIView->layer();
  // Layers do not follow their view's size on their own, so the frame is set again on each call.
  gradientTimeLabel->setFrame(strip->bounds());
  // Index 0 puts the gradient beneath the label's layer; inserting the same layer again does not
  // add a second one.
  strip->insertSublayer(gradientTimeLabel, 0);
}

void cleanSubLayerOfViewLayer(ui::Layer& layer) {
  // A copy, as removeFromSuperlayer changes the layer's own list during the loop.
  auto sublayers = layer.sublayers();
  for (auto& sublayer : sublayers)
    if (std::dynamic_pointer_cast<ui::GradientLayer>(sublayer)) sublayer->removeFromSuperlayer();
}

void getGradientColorOnView(ui::View& view) {
  auto& layer = view.layer();
  cleanSubLayerOfViewLayer(*layer);
  auto gradient = ui::GradientLayer::make();
  gradient->setColors(darkeningColors());
  gradient->setFrame(layer->bounds());
  layer->insertSublayer(gradient, 0);
}

std::optional<std::vector<ui::IndexPath>> aapl_indexPathsForElementsInRect(const ui::CollectionView& view,
                                                                           const core::Rect& rect) {
  auto layout = view.collectionViewLayout();
  if (!layout) return std::nullopt;
  auto attributes = layout->layoutAttributesForElementsInRect(rect);
  // No layout and no elements give the same nullopt, so a returned list is never empty.
  if (attributes.empty()) return std::nullopt;
  std::vector<ui::IndexPath> paths;
  paths.reserve(attributes.size());
  for (const auto& a : attributes) paths.push_back(a.indexPath);
  return paths;
}

std::vector<ui::IndexPath> aapl_indexPathsFromIndexesWithSection(const std::set<int>& indexes, int section) {
  std::vector<ui::IndexPath> paths;
  for (int index : indexes) paths.push_back(ui::IndexPath::forItem(index, section));
  return paths;
}

}  // namespace snapwell
