#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/media/image_picker_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/paged_container.h"
#include "platform/ui/sliding_title_bar.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/visual_effect_view.h"
#include "snapwell/download_progress.h"
#include "snapwell/limit_banner.h"
#include "snapwell/media_collection_view_controller.h"
#include "snapwell/photo_manager.h"
#include "snapwell/picked_fetch.h"
#include "snapwell/picked_set.h"
#include "snapwell/snapwell_controller_delegate.h"

namespace snapwell {

class PickerStoryboard;

// The picker's one screen: the library's albums as pages of a paged container with a title
// bar of album names, a collapsing top bar, Done, cancel, camera and select-all controls, the
// limit banner, and the access and empty-library panels. Made only by mediaPickerController.
class SnapwellController : public ui::ViewController,
                           public PhotoManagerDelegate,
                           public MediaCollectionViewDelegate,
                           public ui::PagedContainerDataSource,
                           public ui::PagedContainerDelegate,
                           public ui::SlidingTitleBarDelegate,
                           public PickedFetchHost {
public:
  // A new picker for media type 0 (photos and videos), 1 (photos) or 2 (videos). Nothing
  // loads until its view does; the caller presents or pushes it.
  static std::shared_ptr<SnapwellController> mediaPickerController(long type,
                                                                   std::weak_ptr<SnapwellControllerDelegate> delegate);

  ~SnapwellController() override;

  // Both before the screen is shown: the catalogue is built while the view loads.
  void setBoolShouldShow4kVideo(bool show) { boolShouldShow4kVideo = show; }
  void setEventTracker(std::weak_ptr<SnapwellEventTrackerDelegate> tracker) { eventTracker = std::move(tracker); }

  long mediaType = 0;
  bool boolShouldShow4kVideo = false;
  std::weak_ptr<SnapwellEventTrackerDelegate> eventTracker;
  std::weak_ptr<SnapwellControllerDelegate> pickerControllerDelegate;

  // Screen life.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  bool prefersStatusBarHidden() const override { return false; }
  ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

  // Actions.
  void btnDonePressed();
  void btnCancelPressed();
  void btnCameraPressed();
  void btnSelectAllPressed();
  void btnAllowAccessAction();  // the action btnAllowAccess: (the outlet has the name)
  void touchDown();
  void touchUp();

  // Photo library service.
  void firstTimeAuthorization() override;
  void userAuthorized(bool authorized) override;
  void userAccessFirstTime() override;
  void showEmptyMediaWarning() override;
  void hideEmptyMediaWarning() override;
  void photoLibraryChanged(const photos::ChangePtr& change) override;
  void reloadPhotoCollection(const photos::ChangePtr& change) override;
  bool shouldShow4kVideo() override { return boolShouldShow4kVideo; }
  void willStartFetchingAssets() override;
  void didEndStartFetchingAssets() override;

  // Album pages.
  void pickedModel(const std::shared_ptr<MediaModel>& model) override;
  bool canSelectMedia() override;
  void showLimitaionWarning() override { photosLimitationWarning(); }
  void updateMediaArrFor(const std::shared_ptr<MediaModel>& model, bool selected) override;
  void selectionState(long state) override;
  void currentContentOffset(core::Point offset, ui::ScrollView& scrollView) override;
  void reloadAlbumList();

  // Paged container and title bar.
  int numberOfPages(ui::PagedContainer&) override;
  std::shared_ptr<ui::ViewController> pageAtIndex(ui::PagedContainer&, int index) override;
  void switchingFrom(ui::PagedContainer&, int from, int to, double percent) override;
  void didSwitchTo(ui::PagedContainer&, int index) override;
  void switchCancelledAt(ui::PagedContainer&, int index) override;
  void titleBarDidSelectItemAtIndex(int index) override;

  // The fetch's view of the screen.
  void setDoneEnabled(bool enabled) override;
  void presentFailureAlert(const FailureAlert& alert) override;
  void handOver(const std::vector<MediaPtr>& records) override;
  void clearSelection() override;
  size_t pickedCount() const override { return dicPickedModel.size(); }
  void cloudMediaUsed() override;

  // The camera's answer: saves the capture to the library and picks it (movies and photos).
  void cameraCaptureFinished(const media::ImagePickerInfo& info);

  // The selected-media tray's deselect.
  void deselectItem(const std::string& identifier);

  void loadMedia();
  void initPagingPhotoGallery();
  void reloadPagingPhotoGallery();
  void reloadCurrentAlbumModels();
  std::string getAlbumNameForAlbumNo(long index) const;
  long getAlbumIndexForAlbumName(const std::string& identifier) const;
  std::shared_ptr<MediaCollectionViewController> getCurrentCollectionViewController() const;
  void removeAssetByidentifier(const std::string& identifier) { dicPickedModel.erase(identifier); }
  bool mediaExist(const MediaPtr& media) const;
  void changeDoneButtonStateForMediaCount(size_t count);
  void photosLimitationWarning();
  void resetAnimation();
  void resetSelection();
  void adjustViews();
  void adjustViewFrames();
  void setShadowToView(ui::View& view);

  // State.
  std::shared_ptr<PhotoManager> photoManager;
  PickedSet dicPickedModel;
  long iImageLimit = 0;
  core::Size imageSize;
  std::string strCrrntAlbumIdentifier;  // empty until the first page switch
  std::shared_ptr<MediaCollectionViewController> currentCntrl;
  std::vector<std::shared_ptr<ui::Button>> arrAlbums;
  double topBarOriginalHeight = 124;
  double bottomBarHeight = 64;
  double prevOffsetY = 0;
  bool isUIAdjusted = false;
  std::shared_ptr<PickedFetch> fetch;
  std::shared_ptr<MRWDownloadProgress> viewProgress;
  std::shared_ptr<PickerStoryboard> pickerStoryboard;

  // Outlets (built by the storyboard scene).
  std::shared_ptr<ui::VisualEffectView> viewTopBar;
  std::shared_ptr<ui::VisualEffectView> visualEffectSlideBar;
  std::shared_ptr<ui::PagedContainer> slideView;
  std::shared_ptr<ui::SlidingTitleBar> slideBarView;
  std::shared_ptr<ui::VisualEffectView> viewBottomBar;
  std::shared_ptr<ui::Button> addView;
  std::shared_ptr<ui::View> viewbtnImportContainer;
  std::shared_ptr<ui::Button> btnCancel;
  std::shared_ptr<ui::Button> btnCamera;
  std::shared_ptr<ui::Button> btnSelectAll;
  std::shared_ptr<ui::View> viewNoPhotos;
  std::shared_ptr<ui::Label> lblNoPhotos1, lblNoPhotos2;
  std::shared_ptr<ui::View> viewAccessContainer;
  std::shared_ptr<ui::Label> lblAllowAccess1, lblAllowAccess2, lblAllowAccess3;
  std::shared_ptr<ui::Button> btnAllowAccess;
  std::shared_ptr<ui::View> viewEffectContainer;
  std::shared_ptr<ui::ActivityIndicatorView> activityImageLoading;
  std::shared_ptr<LimitBanner> viewPhotoLimitationWarning;

  void buildScene();  // the views and actions an interface file would hold

private:
  template <class Interface>
  std::shared_ptr<Interface> as() {
    return std::shared_ptr<Interface>(shared_from_this(), static_cast<Interface*>(this));
  }
  void addPicked(const std::shared_ptr<MediaModel>& model);
  void saveCapturedMovie(const std::string& fileURL);
  void saveCapturedImage(const std::shared_ptr<ui::Image>& image);
  void capturedMovieSaved(bool saved, const std::string& placeholder);
  void pickCapturedAsset(const photos::AssetPtr& asset, const std::shared_ptr<ui::Image>& image);
  void selectCameraAlbum();
  bool dropVanishedPicks();  // picks whose asset is gone or no longer passes the filter
  void buildTitleItems();
  void notchAdjustmentOfBars();
  void sendToTracker(void (SnapwellEventTrackerDelegate::*event)());
  double minimumTopBarHeight() const;
  bool emptyPanelMoved_ = false;
  size_t libraryObserver_ = 0;
};

}  // namespace snapwell
