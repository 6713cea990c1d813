#pragma once

#include <memory>
#include <string>

#include "platform/ui/collection_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace sonvelle {

// A category tile: its cover (the animated "loader" while it loads), name and track count.
class MusicCategoryCollectionViewCell : public ui::CollectionViewCell {
public:
  static constexpr const char* kReuseIdentifier = "MusicCategoryCollectionViewCell";
  MusicCategoryCollectionViewCell();
  ~MusicCategoryCollectionViewCell() override;
  void layoutSubviews() override;
  void prepareForReuse() override;
  void setHighlighted(bool highlighted) override;

  // Clears the cover, shows the loader and loads the cover address at low priority.
  void loadCover(const std::string& address);

  std::shared_ptr<ui::ImageView> imgCategoryCover = std::make_shared<ui::ImageView>();
  std::shared_ptr<ui::Label> lblCategoryName = std::make_shared<ui::Label>();
  std::shared_ptr<ui::Label> lblCategoryCount = std::make_shared<ui::Label>();
};

// The "loader" frames of the bundle (loader0, loader1, ...).
std::vector<std::shared_ptr<ui::Image>> loaderImages();

}  // namespace sonvelle
