#pragma once

#include <memory>

#include "app/clip-editor/ai_effect_view_model.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/round_progress_view.h"

namespace sonvelle {

// One effect tile (nib "EffectCollectionViewCell", 65 x 85): the animated preview, the label,
// and for an effect still to download a cloud symbol, or the progress ring while it downloads.
class EffectCollectionViewCell : public ui::CollectionViewCell {
public:
  static constexpr const char* kNib = "EffectCollectionViewCell";
  static constexpr const char* kReuseIdentifier = "EffectCollectionViewCell";
  static void registerNib();

  std::weak_ptr<ui::ImageView> imgView;
  std::weak_ptr<ui::Label> lblTitle;
  std::weak_ptr<ui::ImageView> imgCloud;
  std::weak_ptr<ui::RoundProgressView> progressView;

  const std::shared_ptr<AIEffectViewModel>& model() const { return model_; }
  // Refreshes the tile and, for an effect still to download, makes this cell the record's
  // one download observer.
  void setModel(std::shared_ptr<AIEffectViewModel> model);
  // Cloud when downloadable, not installed and not downloading; ring while downloading.
  void updateUI();
  void showDownloadProgress(double fraction);
  // Selected: black label with "EFF0F2" text; plain: the reverse.
  void setSelectedStyle(bool selected);

  void awakeFromNib() override;

private:
  std::shared_ptr<AIEffectViewModel> model_;
};

}  // namespace sonvelle
