/*
 * Builds the music screen in code, fills its collection from the catalogue and passes the user's
 * choices to the delegate. updateModel copies the tracks and the base address out of
 * MusicStoreManager; the collection methods read those copies, so a change shows only after a
 * reload. Section 0 holds the two fixed tiles and section 1 the search entries followed by the
 * categories, which is why item positions are shifted by searchCellCount(). Cancelling, picking a
 * track and picking from the library all close through dissmissVCWithMusicLibrary.
 */
#include "app/music/music_store_view_controller.h"

#include <cstdio>

#include "app/music/music_category_collection_view_cell.h"
#include "app/music/music_non_category_cell.h"
#include "app/music/music_search_collection_view_cell.h"
#include "app/music/music_store_manager.h"
#include "app/services/app_bundle.h"
#include "app/services/device_detector.h"
#include "app/services/event_tracker.h"
#include "platform/core/url.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "snapwell/network_monitor.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

namespace {

// The bar's title and buttons start 20 points down and are 44 high, which fills it exactly: 20 +
// 44 = 64.
constexpr double kTopBarHeight = 64;
const ui::Color kAccent = ui::Color::rgb255(255, 103, 0);

ui::Color titleColor() { return AppBundle::color("ColorBlackTitle").value_or(ui::Color::blackColor()); }

}  // namespace

void MusicStoreViewController::registerScene() {
  MusicSearchViewController::registerNibs();
  ui::Storyboard::unregisterStoryboard(kStoryboard);
  ui::Storyboard::registerViewController(
      kStoryboard, kIdentifier, [](ui::Storyboard&) { return std::make_shared<MusicStoreViewController>(); }, true);
}

// The loader gets the screen as an argument and captures nothing, so the controller does not keep
// itself alive through it. The title doubles as the screen name that viewDidLoad hands to
// EventTracker.
MusicStoreViewController::MusicStoreViewController() {
  setTitle("MusicStore Screen");
  setViewLoader(
      [](ui::ViewController& screen) { return static_cast<MusicStoreViewController&>(screen).loadInterface(); });
}

// The observer blocks hold the screen weakly and do nothing once it is gone, but their
// registrations would stay without this.
MusicStoreViewController::~MusicStoreViewController() {
  for (auto token : observers_) core::NotificationCenter::defaultCenter().removeObserver(token);
}

bool MusicStoreViewController::isPad() const {
  return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
}

// Builds and places the views; targets, delegates and cell classes are attached in viewDidLoad,
// which relies on the members set here.
std::shared_ptr<ui::View> MusicStoreViewController::loadInterface() {
  auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
  root->setBackgroundColor(AppBundle::color("Color_Background").value_or(ui::Color::whiteColor()));
  core::Rect bounds = root->bounds();
  double width = bounds.size.width;
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  categoryCollectionView = std::make_shared<MusicStoreCollectionView>(bounds, layout);
  categoryCollectionView->setBackgroundColor(ui::Color::clearColor());
  categoryCollectionView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  viewMsg = std::make_shared<ui::View>();
  auto message = std::make_shared<ui::Label>();
  message->setText("More music is on its way.");
  message->setTextAlignment(ui::TextAlignment::Center);
  message->setTextColor(ui::Color::grayColor());
  message->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  // Neither the message view nor its label has a frame yet. viewDidLayoutSubviews sizes the view,
  // and the label's flexible width and height carry it along.
  viewMsg->addSubview(message);
  // The top bar and its content, laid out for the screen's width; the bar keeps its height.
  viewTopBar = std::make_shared<MusicStoreTopBar>(core::Rect::make(0, 0, width, kTopBarHeight));
  viewTopBar->setAutoresizingMask(ui::FlexibleWidth);
  viewTopBar->setAlpha(0);
  blurTopBar = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Light);
  blurTopBar->setFrame(viewTopBar->bounds());
  blurTopBar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  // With a width of 375 the title runs from 90 to 285 and Cancel from 291 to 371, so they do not
  // overlap. On a resize the title stretches and Cancel keeps to the right edge.
  lblTopBarTitle = std::make_shared<ui::Label>(core::Rect::make(90, 20, width - 180, 44));
  lblTopBarTitle->setAutoresizingMask(ui::FlexibleWidth);
  lblTopBarTitle->setFont(ui::Font::boldSystemFont(18));
  lblTopBarTitle->setTextAlignment(ui::TextAlignment::Center);
  viewTopBar->addSubview(blurTopBar);
  viewTopBar->addSubview(lblTopBarTitle);
  btnCancel = ui::Button::buttonWithType(ui::ButtonType::Custom);
  btnCancel->setFrame(core::Rect::make(width - 84, 20, 80, 44));
  btnCancel->setAutoresizingMask(ui::FlexibleLeftMargin);
  btnCancel->setTitle("Cancel", ui::ControlStateNormal);
  btnCancel->setTitleColor(kAccent, ui::ControlStateNormal);
  viewTopBar->addSubview(btnCancel);
  btnRecord = ui::Button::buttonWithType(ui::ButtonType::Custom);
  btnRecord->setFrame(core::Rect::make(4, 20, 44, 44));
  // The picture is a view of its own, centred with the 44-point button at (26, 42), so it can be
  // dimmed apart from it. It is added first, which leaves the button above it to take the touches.
  imgRecord = std::make_shared<ui::ImageView>(AppBundle::image("Record"));
  imgRecord->setFrame(core::Rect::make(12, 28, 28, 28));
  imgRecord->setContentMode(ui::ContentMode::ScaleAspectFit);
  viewTopBar->addSubview(imgRecord);
  viewTopBar->addSubview(btnRecord);
  viewTopStatusBarArea = std::make_shared<ui::View>();
  viewTopStatusBarArea->setBackgroundColor(root->backgroundColor());
  // Later views lie above earlier ones, so the bar covers the collection as it scrolls and the
  // status strip covers the bar.
  for (auto v : std::initializer_list<std::shared_ptr<ui::View>>{categoryCollectionView, viewMsg, viewTopBar,
                                                                 viewTopStatusBarArea})
    root->addSubview(v);
  return root;
}

void MusicStoreViewController::viewDidLoad() {
  updateModel();
  EventTracker::tagScreen(title());
  EventTracker::tagEvent("MS_OPENED");
  if (isFromNewProjectStart_) btnCancel->setTitle("Skip", ui::ControlStateNormal);
  // The collection: data source and delegate, three cell kinds and the header.
  auto self = std::static_pointer_cast<MusicStoreViewController>(shared_from_this());
  categoryCollectionView->dataSource = self;
  categoryCollectionView->delegate = self;
  categoryCollectionView->registerClass([] { return std::make_shared<MusicNonCategoryCell>(); },
                                        MusicNonCategoryCell::kReuseIdentifier);
  categoryCollectionView->registerClass([] { return std::make_shared<MusicCategoryCollectionViewCell>(); },
                                        MusicCategoryCollectionViewCell::kReuseIdentifier);
  categoryCollectionView->registerClass([] { return std::make_shared<MusicSearchCollectionViewCell>(); },
                                        MusicSearchCollectionViewCell::kReuseIdentifier);
  categoryCollectionView->registerClassForSupplementaryView(
      [] { return std::make_shared<MusicCategorySectionHeader>(); }, ui::CollectionElementKindSectionHeader,
      MusicCategorySectionHeader::kReuseIdentifier);
  categoryCollectionView->setContentInset(getCollectionViewInset());
  // Record: the image dims while the button is held.
  std::weak_ptr<MusicStoreViewController> weakSelf = self;
  // Makes a handler for one alpha value: pressing drops the image to 0.2 at once, letting go
  // brings it back to 1.0 over 0.15 s.
  auto dim = [weakSelf](double alpha, bool animated) {
    return [weakSelf, alpha, animated](ui::Control&, const ui::Event*) {
      auto screen = weakSelf.lock();
      if (!screen) return;
      if (!animated) return screen->imgRecord->setAlpha(alpha);
      ui::View::animate(0.15, [screen, alpha] { screen->imgRecord->setAlpha(alpha); });
    };
  };
  btnRecord->addTarget(this, "dim", ui::ControlEventTouchDown, dim(0.2, false));
  btnRecord->addTarget(this, "undim",
                       ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside | ui::ControlEventTouchDragExit,
                       dim(1.0, true));
  btnRecord->addTarget(this, "btnRecordPressed", ui::ControlEventTouchUpInside,
                       [weakSelf](ui::Control&, const ui::Event*) {
                         if (auto screen = weakSelf.lock()) screen->btnRecordPressed();
                       });
  btnCancel->addTarget(this, "backAction", ui::ControlEventTouchUpInside, [weakSelf](ui::Control&, const ui::Event*) {
    if (auto screen = weakSelf.lock()) screen->backAction();
  });
  lblTopBarTitle->setText("Select a Music");
  lblTopBarTitle->setTextColor(titleColor());
  auto& center = core::NotificationCenter::defaultCenter();
  auto refresh = [weakSelf](const core::Notification&) {
    if (auto screen = weakSelf.lock()) screen->refreshMusicCategory();
  };
  // Coming to the foreground and a new database value both rebuild the model; a network change
  // just reloads the cells. The tokens are kept for the destructor.
  observers_.push_back(center.addObserver(ui::ApplicationWillEnterForegroundNotification, nullptr, refresh));
  observers_.push_back(center.addObserver(kMusicCategoryUpdatedNotification, nullptr, refresh));
  observers_.push_back(center.addObserver(snapwell::kNetworkReachabilityDidChangeNotification, nullptr,
                                          [weakSelf](const core::Notification&) {
                                            if (auto screen = weakSelf.lock())
                                              screen->checkInternetConnectionReachibility();
                                          }));
  updateUIForDarkTheme();
}

void MusicStoreViewController::viewWillAppear(bool) {
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
  updateModel();
  categoryCollectionView->reloadData();
}

// The collection and the top bar lie where the interface file put them, or where they pinned
// themselves on a notch phone; what sits on them follows here, once they are placed.
void MusicStoreViewController::viewDidLayoutSubviews() {
  double width = view()->bounds().size.width;
  bool notch = DeviceDetector::isNotchIPhone();
  viewTopStatusBarArea->setHidden(!notch);
  viewTopStatusBarArea->setFrame(core::Rect::make(0, 0, width, notch ? 44 : 0));
  // The message sits below the fixed tiles.
  double fixedBottom = categoryCollectionView->frame().minY() + getCollectionViewInset().top + (isPad() ? 80 : 64) +
                       getCellSize().height / 2 + 28;
  // On a phone 375 wide, with the collection at y 0, the sum is 20 (inset) + 64 (header) + 68.9
  // (half a cell) + 28 (the section's 14 above and below) = 180.9, so the message starts at about
  // 200.9.
  viewMsg->setFrame(core::Rect::make(0, fixedBottom + 20, width, 60));
}

// Refreshing ------------------------------------------------------------------------------

void MusicStoreViewController::updateModel() {
  // The rebuild has to come before the two reads that take its results. The collection keeps its
  // old cells until a caller reloads it.
  auto manager = MusicStoreManager::sharedInstance();
  manager->updateDataModel();
  musicStoreDataModelCategory = manager->tracks();
  coverSourceBaseURL = manager->getSourceBaseUrl();
  // The message shows with no category or just one.
  if (viewMsg) viewMsg->setHidden(musicStoreDataModelCategory.size() > 1);
}

// Answers the catalogue's update notification with another rebuild; this does not loop, because
// updateDataModel posts no notification itself.
void MusicStoreViewController::refreshMusicCategory() {
  updateModel();
  if (categoryCollectionView) categoryCollectionView->reloadData();
}

// Leaves the model as it is; the reload makes the cells ask for their covers again. Losing the
// connection changes nothing here.
void MusicStoreViewController::checkInternetConnectionReachibility() {
  if (!wickbase::MRWInternetConnection::sharedInstance().isInternetConnected()) return;
  std::fprintf(stderr, "Internet Connected\n");
  categoryCollectionView->reloadData();
}

// Appearance ------------------------------------------------------------------------------

core::Size MusicStoreViewController::getCellSize() const {
  // On a phone 42 is the two side insets and the gap, 14 each; on a pad the side insets are 0 and
  // only the 20-point gap is taken off. A 375-point phone gives 333 / 2 = 166.5 wide and 166.5 *
  // 24 / 29, about 137.8, high.
  double width = isPad() ? (categoryCollectionView->bounds().size.width - 20) / 2
                         : (const_cast<MusicStoreViewController*>(this)->view()->bounds().size.width - 42) / 2;
  return {width, width * 24 / 29};
}

core::EdgeInsets MusicStoreViewController::getCollectionViewInset() const { return {20, 0, 0, 0}; }

void MusicStoreViewController::showTopBar() {
  ui::View::animate(0.4, [this] { viewTopBar->setAlpha(1); });
}

void MusicStoreViewController::hideTopBar() {
  ui::View::animate(0.4, [this] { viewTopBar->setAlpha(0); });
}

// On a phone an offset of 31 still hides the bar and 32 shows it; a pad switches past 39. Each
// call starts one of the two fades, even when the bar already has that alpha.
void MusicStoreViewController::scrollViewDidScroll(ui::ScrollView& scroll) {
  double offset = scroll.contentOffset().y;
  double threshold = isPad() ? 39 : 31;
  bool resting = offset == -scroll.contentInset().top;
  if (!resting && offset > threshold)
    showTopBar();
  else
    hideTopBar();
}

// Reads the style at the moment of the call, so a later theme change needs another call.
void MusicStoreViewController::updateUIForDarkTheme() {
  blurTopBar->setStyle(ui::currentUserInterfaceStyle() == ui::UserInterfaceStyle::Dark ? ui::BlurEffectStyle::Dark
                                                                                       : ui::BlurEffectStyle::Light);
}

// Collection ------------------------------------------------------------------------------

int MusicStoreViewController::numberOfItemsInSection(ui::CollectionView&, int section) {
  // Section 0 is fixed at Record and My Music. With three categories and one search entry, section
  // 1 has four items.
  return section == 0 ? 2 : static_cast<int>(musicStoreDataModelCategory.size()) + searchCellCount();
}

// The casts are unchecked, so each reuse identifier must stay registered with the class expected
// here.
std::shared_ptr<ui::CollectionViewCell> MusicStoreViewController::cellForItemAtIndexPath(ui::CollectionView& collection,
                                                                                         const ui::IndexPath& ip) {
  if (ip.section == 0) {
    auto cell = std::static_pointer_cast<MusicNonCategoryCell>(
        collection.dequeueReusableCellWithReuseIdentifier(MusicNonCategoryCell::kReuseIdentifier, ip));
    cell->label->setText(ip.item == 0 ? "Record" : "My Music");
    // Image file names carry no blanks (the build renders them by name).
    cell->imgView->setImage(AppBundle::image(ip.item == 0 ? "Record" : "my_music"));
    return cell;
  }
  if (ip.item < searchCellCount()) {
    auto cell = std::static_pointer_cast<MusicSearchCollectionViewCell>(
        collection.dequeueReusableCellWithReuseIdentifier(MusicSearchCollectionViewCell::kReuseIdentifier, ip));
    cell->searchBar->delegate = std::static_pointer_cast<MusicStoreViewController>(shared_from_this());
    return cell;
  }
  auto cell = std::static_pointer_cast<MusicCategoryCollectionViewCell>(
      collection.dequeueReusableCellWithReuseIdentifier(MusicCategoryCollectionViewCell::kReuseIdentifier, ip));
  // Shifts past the search entries: with one such cell, item 1 is category 0. The reference points
  // into the stored model, which updateModel replaces, so it must not outlive this call.
  const core::Value& category = musicStoreDataModelCategory[static_cast<size_t>(ip.item - searchCellCount())];
  std::string name = category["category"].stringValue();
  const core::Value& files = category["files"];
  cell->lblCategoryName->setText(name);
  // A category whose files are missing or not a list shows 0.
  cell->lblCategoryCount->setText(std::to_string(files.isArray() ? files.size() : 0));
  // The base has no trailing slash, so one is added. Encoding is needed because category names may
  // hold blanks: "/Happy Songs/cover.png" becomes "/Happy%20Songs/cover.png".
  cell->loadCover(core::percentEncodeFragment(coverSourceBaseURL + "/" + name + "/cover.png"));
  return cell;
}

std::shared_ptr<ui::CollectionReusableView> MusicStoreViewController::viewForSupplementaryElementOfKind(
    ui::CollectionView& collection, const std::string& kind, const ui::IndexPath& ip) {
  auto header = std::static_pointer_cast<MusicCategorySectionHeader>(
      collection.dequeueReusableSupplementaryViewOfKind(kind, MusicCategorySectionHeader::kReuseIdentifier, ip));
  header->labelHeader->setText(isPad() ? "Select a Music" : "  Select a Music");
  header->labelHeader->setTextColor(titleColor());
  header->btnCancel->setTitle(cancelTitle(), ui::ControlStateNormal);
  std::weak_ptr<MusicStoreViewController> weakSelf =
      std::static_pointer_cast<MusicStoreViewController>(shared_from_this());
  // Headers are reused, so the old target goes first; otherwise one tap could run backAction once
  // for each time the header was set up.
  header->btnCancel->removeTarget(this, "backAction", ui::ControlEventTouchUpInside);
  header->btnCancel->addTarget(this, "backAction", ui::ControlEventTouchUpInside,
                               [weakSelf](ui::Control&, const ui::Event*) {
                                 if (auto screen = weakSelf.lock()) screen->backAction();
                               });
  sectionHeader = header;
  return header;
}

std::optional<core::Size> MusicStoreViewController::sizeForItemAtIndexPath(ui::CollectionView&,
                                                                           ui::CollectionViewLayout&,
                                                                           const ui::IndexPath& ip) {
  // The search entry takes a full row: on a phone the width less the two 14-point insets, so 375
  // gives 347, and on a pad the whole width.
  if (ip.section == 1 && ip.item < searchCellCount())
    return core::Size{categoryCollectionView->bounds().size.width - (isPad() ? 0 : 28), 66};
  core::Size size = getCellSize();
  // viewDidLayoutSubviews counts on this half height when it places the message, so the two must
  // change together.
  if (ip.section == 0) size.height /= 2;
  return size;
}

// getCellSize has the side insets and the gap between columns built in (14 + 14 + 14 = 42 on a
// phone), so changing them here alone would spoil the two-column fit.
std::optional<core::EdgeInsets> MusicStoreViewController::insetForSectionAtIndex(ui::CollectionView&,
                                                                                 ui::CollectionViewLayout&, int) {
  return isPad() ? core::EdgeInsets{0, 0, 20, 0} : core::EdgeInsets{14, 14, 14, 14};
}

std::optional<double> MusicStoreViewController::minimumLineSpacingForSectionAtIndex(ui::CollectionView&,
                                                                                    ui::CollectionViewLayout&, int) {
  return isPad() ? 20 : 14;
}

std::optional<double> MusicStoreViewController::minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&,
                                                                                         ui::CollectionViewLayout&,
                                                                                         int) {
  return isPad() ? 20 : 14;
}

// Only section 0 has a header. Its 64 or 80 points are repeated in viewDidLayoutSubviews.
std::optional<core::Size> MusicStoreViewController::referenceSizeForHeaderInSection(ui::CollectionView& collection,
                                                                                    ui::CollectionViewLayout&,
                                                                                    int section) {
  if (section != 0) return core::Size{0, 0};
  return core::Size{collection.bounds().size.width, isPad() ? 80.0 : 64.0};
}

// Undoes the shift used in cellForItemAtIndexPath, so openCategory gets a position in the category
// list itself.
void MusicStoreViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) {
  if (ip.section == 0 && ip.item == 0) return btnRecordPressed();
  if (ip.section == 0) return openMyMusic();
  if (ip.item < searchCellCount()) return;  // the search entry answers through its bar
  openCategory(ip.item - searchCellCount());
}

// The snapshot is taken before the push, while this screen is still showing. Outside a navigation
// controller the list is made but not shown.
void MusicStoreViewController::openCategory(int index) {
  auto list = ListViewController::initWithCategoryNo(index);
  list->delegate = std::static_pointer_cast<MusicStoreViewController>(shared_from_this());
  list->bgImage = screenshot(*view());
  listViewController_ = list;
  if (auto nav = navigationController()) nav->pushViewController(list, true);
}

// Answers ---------------------------------------------------------------------------------

void MusicStoreViewController::btnRecordPressed() {
  // The screen does not close itself here; it hands itself over and leaves the next step to the
  // delegate.
  if (auto d = delegate())
    d->recordPressedOnMusicViewController(std::static_pointer_cast<MusicViewController>(shared_from_this()));
}

void MusicStoreViewController::backAction() { dissmissVCWithMusicLibrary(false); }

// The delegate hears of the track before the closing starts.
void MusicStoreViewController::selectedMusic(const std::string& name, const std::string& category,
                                             const core::URL& path) {
  if (auto d = delegate()) d->selectedMusicOfCategoryAtPath(name, category, path);
  dissmissVCWithMusicLibrary(false);
}

// Tests whether the delegate gave an answer, not what it was: false is returned as it stands, and
// only an empty answer or no delegate leads to the check with an alert.
std::optional<bool> MusicStoreViewController::isInternetConnectionAvailable() {
  if (auto d = delegate())
    if (auto answer = d->isInternetConnectionAvailable()) return answer;
  return wickbase::MRWInternetConnection::sharedInstance().checkInternetConnectionWithNoInternetAlert(true);
}

// Closes the navigation controller when there is one, so a pushed track list goes along with this
// screen. The blocks hold self and screenPtr strongly, so both last until the final completion has
// run.
void MusicStoreViewController::dissmissVCWithMusicLibrary(bool fromLibrary) {
  auto self = std::static_pointer_cast<MusicStoreViewController>(shared_from_this());
  ui::ViewController* screen = navigationController() ? static_cast<ui::ViewController*>(navigationController()) : this;
  auto screenPtr = screen->shared_from_this();
  if (!fromLibrary) return screenPtr->dismissViewController(true);
  // The picker goes first without animation, then the screen; the picker's snapshot covers the
  // change until both are gone.
  auto picker = screenPtr->presentedViewController();
  // Looks up the presenter when it runs, after any picker is gone. Without a presenter there is
  // nothing to dismiss, but done still has to run, or the snapshot would stay on the window.
  auto closeScreen = [self, screenPtr] {
    auto* presenter = screenPtr->presentingViewController();
    auto done = [self] {
      if (self->tempView) self->tempView->removeFromSuperview();
      self->tempView.reset();
    };
    if (presenter)
      presenter->dismissViewController(true, done);
    else
      done();
  };
  if (picker)
    screenPtr->dismissViewController(false, closeScreen);
  else
    closeScreen();
}

// Online search ---------------------------------------------------------------------------

bool MusicStoreViewController::searchBarShouldBeginEditing(ui::SearchBar&) {
  // Returning false keeps the bar in the cell from taking the keyboard; it serves as a button that
  // opens the search view.
  loadSearchView();
  return false;
}

void MusicStoreViewController::loadSearchView() {
  auto self = std::static_pointer_cast<MusicStoreViewController>(shared_from_this());
  // Made once and kept, so later openings reuse the same controller; the steps below run each
  // time.
  if (!musicSearchViewController) {
    musicSearchViewController = MusicSearchViewController::init();
    musicSearchViewController->delegate = std::static_pointer_cast<MusicSearchViewControllerDelegate>(self);
    musicSearchViewController->modalPresentationStyle = ui::ModalPresentationStyle::OverCurrentContext;
  }
  auto search = musicSearchViewController;
  auto searchView = search->view();
  searchView->setFrame(view()->bounds());
  searchView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  // The child is added before its view goes in and told of its parent after that; initSearchView
  // follows once the view is in place.
  addChildViewController(search);
  view()->addSubview(searchView);
  search->didMoveToParentViewController(this);
  search->initSearchView();
  searchView->setAlpha(0);
  ui::View::animate(0.3, [searchView] { searchView->setAlpha(1); });
}

void MusicStoreViewController::unloadSearchView() {
  auto search = musicSearchViewController;
  // Checking isViewLoaded first avoids loading the view just to fade it out.
  if (!search || !search->isViewLoaded()) return;
  auto searchView = search->view();
  // The view is taken out in the completion, since removing it at once would cut the fade short.
  ui::View::animate(
      0.3, [searchView] { searchView->setAlpha(0); },
      [search, searchView](bool) {
        searchView->removeFromSuperview();
        search->removeFromParentViewController();
      });
}

void MusicStoreViewController::searchCancelPressed() {
  // Puts the collection back at its resting offset, -20, without animation and before the fade, so
  // it is already in place as the search view clears.
  categoryCollectionView->setContentOffset({0, -categoryCollectionView->contentInset().top}, false);
  unloadSearchView();
}

}  // namespace sonvelle
