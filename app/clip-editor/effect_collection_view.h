#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/clip-editor/ai_effect_view_model.h"
#include "app/clip-editor/effect_collection_view_cell.h"
#include "app/clip-editor/effect_cv_delegate.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/gesture_recognizer.h"

namespace sonvelle {

// The effect picker (nib "EffectCollectionView"): 20 tiles, "Original" and A1 to A19, and a
// reset button. Holding a tile records its effect while the clip plays (reported to the editor
// as a start and an end); a tap or hold on an effect still to download downloads it instead.
class EffectCollectionView : public ui::View,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegateFlowLayout,
                             public ui::GestureRecognizerDelegate {
public:
  static constexpr const char* kNib = "EffectCollectionView";
  static constexpr int kTileCount = 20;
  static constexpr core::Size kTileSize{65, 85};
  static constexpr core::EdgeInsets sectionInsets{14, 12, 14, 12};
  static constexpr double minimumCellSpacing = 12;
  static void registerNib();
  // A picker of that frame, set up (awakeFromNib).
  static std::shared_ptr<EffectCollectionView> make(const core::Rect& frame);
  explicit EffectCollectionView(const core::Rect& frame);

  std::shared_ptr<ui::View> view;
  std::weak_ptr<ui::CollectionView> effectsCollectionView;
  std::weak_ptr<ui::Button> resetButton;
  std::weak_ptr<EffectCVDelegate> effectCVDelegateForEditController;
  std::weak_ptr<EffectCVDelegate> effectCVDelegateForTimeline;
  bool isMaskGenerated = false;
  std::optional<int64_t> selectedIndexPath;      // the tile of the hold in progress
  std::optional<int64_t> lastSelectedIndexPath;  // the tile shown selected

  void awakeFromNib() override;

  // The catalogue's record for a tile: row 0 the first record, row r the first of type r - 1,
  // else the catalogue's placeholder.
  static std::shared_ptr<AIEffectViewModel> effectModel(int64_t row);
  static std::string titleForRow(int64_t row);

  void handleTap(ui::GestureRecognizer& recognizer);
  void handleLongPress(ui::GestureRecognizer& recognizer);
  void resetButtonPressed();
  void showResetAlert();
  void resetAppliedEffects();
  void enableResetButton();
  void disableResetButton();
  void startGifAnimations();
  void pauseGifAnimations();
  void resumeGifAnimations();

  int numberOfItemsInSection(ui::CollectionView&, int) override { return kTileCount; }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
  std::optional<core::Size> sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                   const ui::IndexPath&) override {
    return kTileSize;
  }
  std::optional<core::EdgeInsets> insetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&, int) override {
    return sectionInsets;
  }
  std::optional<double> minimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&,
                                                            int) override {
    return minimumCellSpacing;
  }

  // The tile under a recogniser's touch, if any.
  std::optional<int64_t> rowAt(const ui::GestureRecognizer& recognizer) const;
  std::shared_ptr<EffectCollectionViewCell> visibleCell(int64_t row) const;

private:
  void setupEffectsCollectionView();
  void loadAppliedEffects();
  void configureGif(EffectCollectionViewCell& cell, int64_t row);
  void forEachVisiblePreview(const std::function<void(ui::ImageView&)>& apply);
  void observeCatalogue();
  // Downloads a tile's effect when it is still to download; true when it did.
  static bool downloadIfNeeded(const std::shared_ptr<AIEffectViewModel>& model);
  void beginHold(const ui::GestureRecognizer& recognizer);
  void endHold();
  std::shared_ptr<ui::LongPressGestureRecognizer> longPress_;
  std::shared_ptr<ui::TapGestureRecognizer> tap_;
};

}  // namespace sonvelle
