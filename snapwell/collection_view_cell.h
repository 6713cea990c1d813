#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "snapwell/media_model.h"
#include "snapwell/mr_time_label.h"

namespace snapwell {

inline constexpr const char* kCollectionViewCellIdentifier = "CollectionViewCell";

// A square grid cell: thumbnail, selection overlay, 4K / slow-motion badge and a duration strip
// darkened by a gradient. Keeps the identifier of the asset it shows so late thumbnails can be
// matched.
class CollectionViewCell : public ui::CollectionViewCell {
public:
  CollectionViewCell();
  explicit CollectionViewCell(const core::Rect& frame);

  void updateCell(const MediaModel& model);
  void applyGradientLayerToTimeLabel();
  void setThumbnailImage(std::shared_ptr<ui::Image> image);

  void awakeFromNib() override;
  void layoutSubviews() override;
  void prepareForReuse() override;

  std::shared_ptr<ui::ImageView> imgViewImagIcon;
  std::shared_ptr<ui::ImageView> imgViewOverLay;
  std::shared_ptr<ui::Image> thumbnailImage;
  std::string representedAssetIdentifier;
  std::shared_ptr<MRTimeLabel> lblVideoLength;
  std::shared_ptr<ui::ImageView> imageMediaType;
  std::shared_ptr<ui::View> durationUIView;

  const std::shared_ptr<ui::GradientLayer>& gradientLayer() const { return gradientTimeLabel; }

private:
  void buildViews();
  std::shared_ptr<ui::GradientLayer> gradientTimeLabel;
};

// A fresh darkening gradient over a view's layer; older gradient layers there are removed first.
void getGradientColorOnView(ui::View& view);
void cleanSubLayerOfViewLayer(ui::Layer& layer);

// Index paths of every element the layout puts in rect, in the layout's order; nullopt when none.
std::optional<std::vector<ui::IndexPath>> aapl_indexPathsForElementsInRect(const ui::CollectionView& view,
                                                                           const core::Rect& rect);
// One index path per index (ascending) in the given section.
std::vector<ui::IndexPath> aapl_indexPathsFromIndexesWithSection(const std::set<int>& indexes, int section);

}  // namespace snapwell
