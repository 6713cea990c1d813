#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/image_loader.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"
#include "reelforge/model/image.h"

namespace sonvelle {

// One filter of the strip (nib "FilterCollectionViewCell"): thumbnail, name, and the filter's
// image once it is at hand, with a spinner (tag 10001) while it downloads.
class FilterCollectionViewCell : public ui::CollectionViewCell {
public:
  static constexpr const char* kNib = "FilterCollectionViewCell";
  static constexpr const char* kReuseIdentifier = "FilterCellIdentifier";
  static constexpr int kActivityIndicatorTag = 10001;
  static void registerNib();

  bool downloadDone = false;
  std::weak_ptr<ui::ImageView> imgView;
  std::weak_ptr<ui::Label> lblName;
  reelforge::Image filterImage;  // the lookup image or glitch preview, the download's target

  void awakeFromNib() override;
  void layoutSubviews() override;
  void prepareForReuse() override;
  void showActivityIndicator();
  void hideActivityIndicator();
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator() const;

  // The loader whose request into this cell is cancelled on reuse.
  net::ImageLoader* loader = nullptr;
};

class FilterCollectionViewDelegate {
public:
  virtual ~FilterCollectionViewDelegate() = default;
  virtual std::string getFilterNameForIndex(int64_t row) = 0;
  virtual reelforge::Image getThumbnailForFilterIndex(int64_t row, const reelforge::Image& image) = 0;
  virtual void filterImage(const reelforge::Image& image) = 0;
  virtual void filterSelected(int64_t row) = 0;
};

// The filters of one category. Row 0 is "Original"; every other row needs its image, read from
// Documents/Filters or downloaded once from the catalogue's base address and kept there. Only
// a filter whose image is at hand can be chosen.
class FilterCollectionView : public ui::CollectionView,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegateFlowLayout {
public:
  static std::shared_ptr<FilterCollectionView> make(const core::Rect& frame);

  // Documents/Filters/<name>; none for a name that would leave the folder.
  static std::optional<std::string> documentsPathForFileName(const std::string& name);
  static void saveImageDirectory(const reelforge::Image& image, const std::string& name);
  // The remote address; none before the catalogue has given a base address.
  static std::optional<std::string> getPathForFilterImage(int64_t category, int64_t row);
  core::Size getCellSize() const;
  void scrollToLastSelectedFilter();
  void selectFilterNo(int64_t row);

  std::weak_ptr<FilterCollectionViewDelegate> customDelegate;
  std::optional<ui::IndexPath> lastSelectedPath;
  int64_t intNumberOfCell = 0;
  int64_t intSelectedCell = 0;
  int64_t intCategory = 0;
  // Null: the process's loader.
  std::shared_ptr<net::ImageLoader> imageLoader;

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

  explicit FilterCollectionView(const core::Rect& frame);

private:
  void initialize();
  net::ImageLoader& loader();
  void configureFilterRow(const std::shared_ptr<FilterCollectionViewCell>& cell, int64_t row);
  void showFilterImage(FilterCollectionViewCell& cell, int64_t row, const reelforge::Image& image);
};

// A flow layout whose inserted items slide in from the right edge.
class FilterFlowLayout : public ui::CollectionViewFlowLayout {
public:
  std::optional<ui::CollectionViewLayoutAttributes> initialLayoutAttributesForAppearingItemAtIndexPath(
      const ui::IndexPath& ip) const;
};

}  // namespace sonvelle
