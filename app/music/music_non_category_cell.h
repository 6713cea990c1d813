#pragma once

#include <memory>

#include "platform/ui/collection_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace sonvelle {

// One of the two fixed tiles ("Record", "My Music"): an image over a label.
class MusicNonCategoryCell : public ui::CollectionViewCell {
public:
  static constexpr const char* kReuseIdentifier = "MusicNonCategoryCell";
  MusicNonCategoryCell();
  void layoutSubviews() override;

  std::shared_ptr<ui::Label> label = std::make_shared<ui::Label>();
  std::shared_ptr<ui::ImageView> imgView = std::make_shared<ui::ImageView>();
};

}  // namespace sonvelle
