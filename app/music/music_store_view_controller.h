/*
 * One controller is the collection's data source and layout delegate, and also the delegate type
 * for the track list, the system song picker and the two search bars' flow. Section 0 holds the
 * fixed tiles, and section 1 holds the optional search entry followed by the categories. The tests
 * obtain an instance by calling registerScene() and then MusicViewController::init(), and set the
 * delegate and flags before presenting it, because the cancel title comes from one of those flags.
 */
#pragma once

#include <memory>
#include <string>

#include "app/editor/music_screen_contract.h"
#include "app/music/list_view_controller.h"
#include "app/music/list_view_delegate.h"
#include "app/music/music_category_section_header.h"
#include "app/music/music_store_collection_view.h"
#include "app/music/music_store_top_bar.h"
#include "app/music/music_search_view_controller.h"
#include "platform/core/notification_center.h"
#include "platform/core/value.h"
#include "platform/musiclibrary/media_picker_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/visual_effect_view.h"

namespace sonvelle {

// The music screen: "Record", "My Music" and the catalogue's categories as cover tiles. It ends
// in one answer to its delegate (a catalogue track through a track list, a library song, or the
// record request) or closes on cancel / "Skip".
class MusicStoreViewController : public MusicViewController,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegateFlowLayout,
                                 public listViewDelegate,
                                 public musiclibrary::MediaPickerControllerDelegate,
                                 public MusicSearchViewControllerDelegate,
                                 public ui::SearchBarDelegate {
public:
  // Registers this screen under the music screen's scene (and the online search's interface
  // files).
  static void registerScene();
  MusicStoreViewController();
  ~MusicStoreViewController() override;

  // Overrides a base setter, so a caller that holds only a MusicViewController can set it.
  // cancelTitle() reads the flag when called, so the value has to be in place before the buttons
  // get their titles.
  void setIsFromNewProjectStart(bool value) override { isFromNewProjectStart_ = value; }
  bool isFromNewProjectStart() const { return isFromNewProjectStart_; }
  // Only stores the flag. If the collection is already showing, the caller has to reload it
  // afterwards, because the item count of section 1 and the position of its categories both change
  // by one.
  void setShouldShowItunesSearch(bool value) { shouldShowItunesSearch_ = value; }
  bool shouldShowItunesSearch() const { return shouldShowItunesSearch_; }
  // Empty until a track list has been assigned, so check it before use. The tests find it on top
  // of the navigation stack after a category is selected.
  std::shared_ptr<ListViewController> listViewController() const { return listViewController_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool prefersStatusBarHidden() const override { return true; }

  void backAction();
  void btnRecordPressed();
  void dissmissVCWithMusicLibrary(bool fromLibrary);
  void updateModel();
  void refreshMusicCategory();
  void checkInternetConnectionReachibility();
  void showTopBar();
  void hideTopBar();
  core::Size getCellSize() const;
  core::EdgeInsets getCollectionViewInset() const;
  void updateUIForDarkTheme();

  // The online search, shown only while shouldShowItunesSearch is set: its entry cell is item 0
  // of the categories' section.
  void loadSearchView();
  void unloadSearchView();
  void searchCancelPressed() override;
  bool searchBarShouldBeginEditing(ui::SearchBar&) override;  // refused: it opens the search
  // Empty until the first search. It survives a cancel, which only takes its view and parent link
  // away, so the next search shows the same instance.
  std::shared_ptr<MusicSearchViewController> musicSearchViewController;

  // My Music
  void checkMusicLibraryPermission();
  void showMediaLibraryPermissionAlert();
  void showMusicPicker();
  void pickedMusicFromLibraryWithURL(const core::URL& url);
  // The presenter is a parameter because the alert can belong on different controllers: a refused
  // song shows its alert over the picker, while a picker that fails to appear is reported over
  // this screen or its navigation controller.
  void showAudioAlertWithMessage(const std::string& message, ui::ViewController& presenter);
  void showMusicAlertWithMessage(const std::string& message, ui::ViewController& presenter);
  void addTemporaryView(std::shared_ptr<ui::Image> image);
  static std::shared_ptr<ui::Image> screenshot(ui::View& view);
  void mediaPickerDidPickMediaItems(musiclibrary::MediaPickerController& picker,
                                    const std::vector<musiclibrary::MediaItemPtr>& items) override;
  void mediaPickerDidCancel(musiclibrary::MediaPickerController& picker) override;

  // listViewDelegate
  void selectedMusic(const std::string& name, const std::string& category, const core::URL& path) override;
  // There are three possible results: yes, no and no answer. Test for a value before reading it.
  std::optional<bool> isInternetConnectionAvailable() override;

  // Collection
  int numberOfSectionsInCollectionView(ui::CollectionView&) override { return 2; }
  // Section 1 counts the categories plus the search entry, so one category gives 1 item, or 2
  // while the search is enabled.
  int numberOfItemsInSection(ui::CollectionView&, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
  std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElementOfKind(ui::CollectionView&, const std::string&,
                                                                                const ui::IndexPath&) override;
  // On a phone 375 points wide a category tile is (375 - 42) / 2 = 166.5 wide and 166.5 * 24 / 29,
  // about 137.8, high. The fixed tiles take half that height, about 68.9. The search entry is
  // instead the collection's width less 28, at a height of 66.
  std::optional<core::Size> sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                   const ui::IndexPath&) override;
  std::optional<core::EdgeInsets> insetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&, int) override;
  std::optional<double> minimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&,
                                                            int) override;
  std::optional<double> minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewLayout&,
                                                                 int) override;
  std::optional<core::Size> referenceSizeForHeaderInSection(ui::CollectionView&, ui::CollectionViewLayout&,
                                                            int section) override;
  void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
  void scrollViewDidScroll(ui::ScrollView&) override;

  // Starts as an empty array and not a null value, so it can be counted before a catalogue has
  // been loaded.
  core::Value musicStoreDataModelCategory = core::Value::array();
  std::string coverSourceBaseURL;
  std::shared_ptr<MusicCategorySectionHeader> sectionHeader;
  // Has to be empty again once a "My Music" attempt has settled, whether it led to a song, an
  // alert or an open picker.
  std::shared_ptr<ui::ImageView> tempView;

  // Outlets
  std::shared_ptr<MusicStoreCollectionView> categoryCollectionView;
  std::shared_ptr<MusicStoreTopBar> viewTopBar;
  std::shared_ptr<ui::Label> lblTopBarTitle;
  std::shared_ptr<ui::VisualEffectView> blurTopBar;
  std::shared_ptr<ui::Button> btnCancel;
  std::shared_ptr<ui::Button> btnRecord;
  std::shared_ptr<ui::ImageView> imgRecord;
  std::shared_ptr<ui::View> viewMsg;
  std::shared_ptr<ui::View> viewTopStatusBarArea;

  // The picker while it is on its way up (the watchdog's mark) and its HUD.
  bool isPickerOpening = false;
  std::shared_ptr<musiclibrary::MediaPickerController> mediaPicker;

private:
  // The screen's interface file: its views and outlets, woken once the tree is whole.
  std::shared_ptr<ui::View> loadInterface();
  bool isPad() const;
  std::string cancelTitle() const { return isFromNewProjectStart_ ? "Skip" : "Cancel"; }
  void openCategory(int index);
  // Also the distance between an item of section 1 and its category: with the search shown, item 1
  // is category 0; without it, item 0 is.
  int searchCellCount() const { return shouldShowItunesSearch_ ? 1 : 0; }
  void openMyMusic();
  bool isFromNewProjectStart_ = false;
  bool shouldShowItunesSearch_ = false;
  std::shared_ptr<ListViewController> listViewController_;
  std::vector<core::NotificationCenter::Token> observers_;
};

}  // namespace sonvelle
