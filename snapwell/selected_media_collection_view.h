#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/collection_view.h"
#include "platform/ui/image.h"
#include "snapwell/media.h"
#include "snapwell/qb_reorderable_collection_view_flow_layout.h"
#include "snapwell/selected_media_cell_collection_view_cell.h"

namespace snapwell {

// The tray's owner (the picker screen): the user pressed the cross button of an item.
class SelectedMediaCollectionViewDelegate {
public:
  virtual ~SelectedMediaCollectionViewDelegate() = default;
  virtual void deselectItem(const std::string& identifier) = 0;
};

// A sideways strip of square thumbnails of picked media, reordered by long press and drag and
// unpicked through each thumbnail's cross button. It is its own data source and delegate, in
// the roles the reorderable layout asks for. The owner supplies `selectedMedia` and sees
// reorders in the same array.
class SelectedMediaCollectionView : public ui::CollectionView,
                                    public ui::CollectionViewDataSource,
                                    public QBReorderableCollectionViewDataSource,
                                    public QBReorderableCollectionViewDelegateFlowLayout {
public:
  using MediaList = std::vector<MediaPtr>;
  // Asks for a thumbnail of an asset; the answer may come more than once (a preview first).
  using ThumbnailRequester =
      std::function<void(const photos::AssetPtr& asset, std::function<void(std::shared_ptr<ui::Image>)> deliver)>;

  // Made by its interface file ("SelectedMediaCollectionView"): the whole set-up, over a
  // sideways reorderable layout.
  static std::shared_ptr<SelectedMediaCollectionView> initWithCoder(const core::Rect& frame);
  // Made in code: a red background and none of the set-up.
  static std::shared_ptr<SelectedMediaCollectionView> initWithFrame(const core::Rect& frame);
  static void registerNib();  // "SelectedMediaCollectionView"

  SelectedMediaCollectionView(const core::Rect& frame, std::shared_ptr<ui::CollectionViewLayout> layout);

  using ui::CollectionView::cellForItemAtIndexPath;
  using ui::CollectionView::numberOfItemsInSection;

  std::shared_ptr<MediaList> selectedMedia() const { return selectedMedia_; }
  void setSelectedMedia(std::shared_ptr<MediaList> media) { selectedMedia_ = std::move(media); }
  std::weak_ptr<SelectedMediaCollectionViewDelegate> customDelegate;
  long selectedMediaCellIndex = -1;
  long intLastActiveCellIndex = 0;
  core::Size szMusicCell;
  ThumbnailRequester thumbnailRequester;  // the platform's image manager unless replaced

  long getNumberOfCollectionViewCell() override;
  void selectedMediaCellNo(long index);
  void swapMusicPropertyFirstIndex(long first, long second);
  static std::string setTime(int32_t seconds);  // "01:05", "07 s"

  // Data source and flow-layout delegate.
  int numberOfItemsInSection(ui::CollectionView&, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
  std::optional<core::Size> sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                   const ui::IndexPath& ip) override;
  std::optional<core::EdgeInsets> insetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&, int) override;
  std::optional<double> minimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&,
                                                            int) override;
  void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) override;

  // The reorderable layout's questions and reports.
  std::optional<bool> canMoveItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) override;
  std::optional<bool> canMoveToIndexPath(ui::CollectionView&, const ui::IndexPath& from,
                                         const ui::IndexPath& to) override;
  void willMoveToIndexPath(ui::CollectionView&, const ui::IndexPath& from, const ui::IndexPath& to) override;
  void didBeginDraggingItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                       const ui::IndexPath& ip) override;
  void didEndDraggingItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&, const ui::IndexPath& ip) override;

private:
  void setUp();
  long itemCount() const { return selectedMedia_ ? static_cast<long>(selectedMedia_->size()) : 0; }
  void requestThumbnail(const std::shared_ptr<SelectedMediaCellCollectionViewCell>& cell, const Media& media);

  std::shared_ptr<MediaList> selectedMedia_;
};

}  // namespace snapwell
