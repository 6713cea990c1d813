#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"

namespace sonvelle {

// One pill of the category strip (nib "CategoryCollectionViewCell").
class CategoryCollectionViewCell : public ui::CollectionViewCell {
public:
  static constexpr const char* kNib = "CategoryCollectionViewCell";
  static constexpr const char* kReuseIdentifier = "CategoryCellIdentifier";
  static void registerNib();

  std::weak_ptr<ui::ImageView> imgView;
  std::weak_ptr<ui::ImageView> imgViewBorder;
  std::weak_ptr<ui::Label> categoryNameLabel;

  // The pill fills the cell at whatever size the layout gives it, fully rounded.
  void layoutSubviews() override;
};

class CategoryCollectionViewDelegate {
public:
  virtual ~CategoryCollectionViewDelegate() = default;
  virtual void categorySelected(int64_t category) = 0;
};

// The strip of filter categories as pills. The editor owns the selection: a tap on another
// category only tells it (categorySelected), and it answers with setSelectedCategoryCellAtIndex.
class CategoryCollectionView : public ui::CollectionView,
                               public ui::CollectionViewDataSource,
                               public ui::CollectionViewDelegateFlowLayout {
public:
  static std::shared_ptr<CategoryCollectionView> make(const core::Rect& frame);

  const std::vector<std::string>& retrunFilterCategroyName() const { return filterCategoryName; }
  std::optional<std::string> retrunCategroyType(int64_t index) const;
  void setSelectedCategoryCellAtIndex(int64_t index);
  void markCell(CategoryCollectionViewCell& cell, bool selected);
  void updateContentSize();

  std::weak_ptr<CategoryCollectionViewDelegate> customDelegate;
  int64_t intNumberOfCell = 0;
  int64_t intSelectedCell = 0;
  double flOriginalContentSize = 0;
  std::vector<std::string> filterCategoryName;
  std::shared_ptr<CategoryCollectionViewCell> cellSelected;

  // Data source and flow layout.
  int numberOfItemsInSection(ui::CollectionView&, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
  void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
  std::optional<core::Size> sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                   const ui::IndexPath&) override;
  std::optional<core::EdgeInsets> insetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&, int) override;
  std::optional<double> minimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&,
                                                            int) override;
  std::optional<double> minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&,
                                                                 int) override;

  explicit CategoryCollectionView(const core::Rect& frame);

private:
  void initialize();
  static double labelWidth(const std::string& name);
};

// True on the tablet idiom; every other device counts as a phone.
bool isTabletIdiom();

}  // namespace sonvelle
