/*
 * Shows one album as a thumbnail grid and reports what the user does to a delegate. A tap that
 * would select first asks canSelectMedia; a refusal leads to showLimitaionWarning, a yes to
 * pickedModel, and the cell is redrawn from the shared selection after that call. The select-all
 * control works on the whole album, with an updateMediaArrFor for each item and a new
 * selectionState. The delegate is held weakly, so its owner must keep it alive.
 */
#pragma once

#include <memory>

#include "platform/photos/caching_image_manager.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/view_controller.h"
#include "snapwell/album_model.h"
#include "snapwell/photo_manager.h"

namespace snapwell {

// The page's reports to the picker screen.
class MediaCollectionViewDelegate {
public:
  virtual ~MediaCollectionViewDelegate() = default;
  // The delegate may write the selection itself: an entry set back to false in here shows at once,
  // because the cell is redrawn after the call.
  virtual void pickedModel(const std::shared_ptr<MediaModel>& model) = 0;
  virtual bool canSelectMedia() = 0;
  virtual void showLimitaionWarning() = 0;
  virtual void updateMediaArrFor(const std::shared_ptr<MediaModel>& model, bool selected) = 0;
  // 1 when all of the album's items are selected, 0 after they have all been deselected; also sent
  // when the page appears.
  virtual void selectionState(long state) = 0;
  virtual void currentContentOffset(core::Point /*offset*/, ui::ScrollView& /*scrollView*/) {}
};

// Pixel size of grid thumbnails, for requests and caching alike.
inline constexpr core::Size kAssetGridThumbnailSize{260, 260};

// One album as a grid of square thumbnails, newest first; taps toggle the shared selection.
class MediaCollectionViewController : public ui::ViewController,
                                      public ui::CollectionViewDataSource,
                                      public ui::CollectionViewDelegateFlowLayout {
public:
  static std::shared_ptr<MediaCollectionViewController> initWithPhotoManager(
      std::shared_ptr<PhotoManager> photoManager, std::weak_ptr<MediaCollectionViewDelegate> delegate);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  // Three columns share the width less 40, or four on a pad the width less 50, rounded down: 390
  // gives 116, and 834 on a pad gives 196.
  core::Size getCellSize();
  // A null album gives 1, since none of its zero items is unselected.
  long getSelectionStateForAlbumModel(const AlbumModel* album);
  void btnSelectionPressed();
  void selectMedia(bool select);
  void albumPicked(std::shared_ptr<AlbumModel> album);
  void photoLibraryDidChange(const photos::ChangePtr& change);
  void reload();
  std::string getFormattedText() const;  // the footer's counts
  void openSettings();                   // the app's settings page
  void btnCameraPressed() {}             // the header's control: nothing in this system
  void updateCachedAssets();
  void resetCachedAssets();

  // Grid.
  int numberOfItemsInSection(ui::CollectionView&, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
  std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElementOfKind(ui::CollectionView&,
                                                                                const std::string& kind,
                                                                                const ui::IndexPath&) override;
  void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
  void scrollViewDidScroll(ui::ScrollView&) override;

  std::shared_ptr<AlbumModel> albumModel;
  std::weak_ptr<MediaCollectionViewDelegate> customDelegate;
  std::shared_ptr<PhotoManager> photoManager;
  std::shared_ptr<photos::CachingImageManager> imageManager();
  core::Rect previousPreheatRect;
  long selectionStateValue = 0;
  // Number of selected items, counted when the page appears.
  long iCount = 0;

private:
  std::vector<photos::AssetPtr> assetsAtIndexPaths(const std::vector<ui::IndexPath>& paths) const;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> flowLayout_;
  std::shared_ptr<photos::CachingImageManager> imageManager_;
};

}  // namespace snapwell
