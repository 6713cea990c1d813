#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/image_view.h"
#include "snapwell/mr_time_label.h"

namespace snapwell {

inline constexpr const char* kSelectedMediaCellIdentifier = "SelectedMediaCellCollectionViewCell";

// A square thumbnail of the tray with its video badge, duration and cross button; built by its
// interface file (registerNib). Keeps the identifier of the item it shows.
class SelectedMediaCellCollectionViewCell : public ui::CollectionViewCell {
public:
  using ui::CollectionViewCell::CollectionViewCell;

  static void registerNib();  // "SelectedMediaCellCollectionViewCell"

  void btnCancelSelectedVideoAction();
  void layoutSubviews() override;

  std::shared_ptr<ui::View> selectedCellContainerView;
  std::shared_ptr<ui::ImageView> imgViewMedia;
  std::shared_ptr<ui::ImageView> imgViewMediaType;
  std::shared_ptr<ui::View> viewMediaDuration;
  std::shared_ptr<MRTimeLabel> selectedAssetDuartion;
  std::shared_ptr<ui::Button> crossButton;

  std::string selectedAssetID;
  std::function<void(const std::string&)> crossBtnEvent;
};

}  // namespace snapwell
