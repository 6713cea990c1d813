// The search screen: loading, activation, completions, searching, the two tables and leaving.
// Previews are in music_search_preview.cpp.
#include "app/music/music_search_view_controller.h"

#include <algorithm>
#include <cctype>

#include "app/music/music_search_manager.h"
#include "app/music/online_search_request.h"
#include "app/music/search_suggestion_manager.h"
#include "app/music/suggestion_table_view_cell.h"
#include "app/services/app_bundle.h"
#include "app/services/device_detector.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/net/image_loader.h"
#include "platform/sys/url_opener.h"
#include "platform/ui/application.h"
#include "platform/ui/control.h"
#include "platform/ui/storyboard.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

namespace {

constexpr const char* kPhoneNib = "MusicSearchViewController";
constexpr const char* kPadNib = "MusicSearchViewController~ipad";
constexpr const char* kBuiltInAffiliateToken = "2917kPW8";
constexpr double kFade = 0.3;

bool isPad() { return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }

// The screen's interface file: the search bar in its container above the table container, which
// holds the result table, the no-results view and the suggestion table over them.
std::vector<std::shared_ptr<ui::View>> buildSearchScreen(ui::ViewController* owner, double barHeight) {
  // An owner of another class still gets the views, but no members are filled in.
  auto* screen = dynamic_cast<MusicSearchViewController*>(owner);
  core::Rect bounds = ui::Screen::main().bounds();
  auto root = std::make_shared<ui::View>(bounds);
  root->setBackgroundColor(AppBundle::color("Color_Background").value_or(ui::Color::whiteColor()));
  auto searchContainer = std::make_shared<ui::View>(core::Rect::make(0, 20, bounds.size.width, barHeight));
  auto bar = std::make_shared<ui::SearchBar>(searchContainer->bounds());
  bar->setAutoresizingMask(ui::FlexibleWidth);
  searchContainer->addSubview(bar);
  // With a bar height of 56 the tables start at 76, which leaves 591 of a screen 667 high.
  double top = 20 + barHeight;
  auto tableContainer =
      std::make_shared<ui::View>(core::Rect::make(0, top, bounds.size.width, bounds.size.height - top));
  core::Rect inside = tableContainer->bounds();
  auto results = std::make_shared<ui::TableView>(inside);
  auto noResults = std::make_shared<ui::View>(inside);
  auto message = std::make_shared<ui::Label>(core::Rect::make(0, 40, inside.size.width, 30));
  message->setText("No results found");
  message->setTextAlignment(ui::TextAlignment::Center);
  message->setTextColor(ui::Color::grayColor());
  noResults->addSubview(message);
  auto suggestions = std::make_shared<ui::TableView>(inside);
  // The order sets the stacking: suggestions are added last and so cover the results and the
  // no-results view. All three start hidden until there is something to show.
  for (auto view : std::initializer_list<std::shared_ptr<ui::View>>{results, noResults, suggestions}) {
    view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view->setHidden(true);
    tableContainer->addSubview(view);
  }
  root->addSubview(searchContainer);
  root->addSubview(tableContainer);
  // viewDidLoad uses these members without checking them, so they must be filled while the
  // interface is being built.
  if (screen) {
    screen->searchBarMusic = bar;
    screen->viewSearchContainer = searchContainer;
    screen->viewTableContainer = tableContainer;
    screen->tbSearchResult = results;
    screen->tbSearchSuggestion = suggestions;
    screen->viewNoResults = noResults;
  }
  return {root};
}

}  // namespace

// Phone and pad share one builder and differ only in the height of the search bar, 56 against 64.
void MusicSearchViewController::registerNibs() {
  ui::Nib::registerNib(kPhoneNib, [](ui::ViewController* owner) { return buildSearchScreen(owner, 56); });
  ui::Nib::registerNib(kPadNib, [](ui::ViewController* owner) { return buildSearchScreen(owner, 64); });
}

std::shared_ptr<MusicSearchViewController> MusicSearchViewController::init() {
  // Both names are registered together, so checking the phone's name is enough.
  if (!ui::Nib::exists(kPhoneNib)) registerNibs();
  return std::make_shared<MusicSearchViewController>(isPad() ? kPadNib : kPhoneNib);
}

MusicSearchViewController::MusicSearchViewController(std::string nibName) : ui::ViewController(std::move(nibName)) {}

MusicSearchViewController::~MusicSearchViewController() {
  // The observer exists only once viewDidLoad has run; a screen that never loaded its view has
  // nothing to remove.
  if (resignObserver_) core::NotificationCenter::defaultCenter().removeObserver(*resignObserver_);
}

// Works only while a shared pointer owns the screen, so it cannot be used in the constructor. init
// provides that ownership.
std::shared_ptr<MusicSearchViewController> MusicSearchViewController::self() {
  return std::static_pointer_cast<MusicSearchViewController>(shared_from_this());
}

// Loading and activation ---------------------------------------------------------------------------

void MusicSearchViewController::viewDidLoad() {
  auto me = self();
  searchBarMusic->delegate = std::static_pointer_cast<ui::SearchBarDelegate>(me);
  // Both tables have this screen as data source and delegate, so the table methods further down
  // compare the table's address to tell them apart.
  for (const auto& table : {tbSearchResult, tbSearchSuggestion}) {
    table->dataSource = std::static_pointer_cast<ui::TableViewDataSource>(me);
    table->delegate = std::static_pointer_cast<ui::TableViewDelegate>(me);
  }
  tableViewSource.clear();
  tbSuggestionSource.clear();
  tbSearchResult->registerClass([] { return std::make_shared<SearchTableViewCell>(); },
                                SearchTableViewCell::kReuseIdentifier);
  tbSearchSuggestion->registerClass([] { return std::make_shared<SuggestionTableViewCell>(); },
                                    SuggestionTableViewCell::kReuseIdentifier);
  // -1 stands for no selected row; tapResultRow tests for it before stopping an earlier row.
  selectedCellIndex = -1;
  selectedMusicCell.reset();
  searchBarMusic->cancelButton()->titleLabel()->setFont(ui::Font::systemFont(14));
  std::weak_ptr<MusicSearchViewController> weakSelf = me;
  // A weak pointer is captured so that the notification centre does not keep the screen alive,
  // which would also keep the destructor from removing the observer.
  resignObserver_ = core::NotificationCenter::defaultCenter().addObserver(
      ui::ApplicationWillResignActiveNotification, nullptr, [weakSelf](const core::Notification&) {
        if (auto screen = weakSelf.lock()) screen->makePlayerPauseWhenBackground();
      });
}

// On notched phones the search bar moves from 20 down to 44 and the tables shrink to match: a bar
// 56 high puts them at 100, leaving 712 of a view 812 high. The positions are absolute, so
// appearing again does not move them further.
void MusicSearchViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (!DeviceDetector::isNotchIPhone()) return;
  core::Rect search = viewSearchContainer->frame();
  search.origin.y = 44;
  viewSearchContainer->setFrame(search);
  double top = 44 + search.size.height;
  viewTableContainer->setFrame(
      core::Rect::make(0, top, viewTableContainer->frame().size.width, view()->bounds().size.height - top));
}

// Starts a new search each time the screen is activated. The view must be loaded first, since the
// search bar and tables do not exist before that; the old term, results and suggestions are then
// cleared.
void MusicSearchViewController::initSearchView() {
  loadViewIfNeeded();
  searchBarMusic->becomeFirstResponder();
  addBackgroundTapGesture();
  cleanTableView();
  cleanSuggestions();
}

void MusicSearchViewController::addBackgroundTapGesture() {
  // Once: every activation adding its own recogniser would close the search more than once.
  if (backgroundTap_) return;
  std::weak_ptr<MusicSearchViewController> weakSelf = self();
  // The screen owns the recogniser, so a strong pointer in its closure would form a cycle and
  // neither would be freed.
  backgroundTap_ = std::make_shared<ui::TapGestureRecognizer>([weakSelf](ui::GestureRecognizer&) {
    if (auto screen = weakSelf.lock()) screen->backgroundTapped();
  });
  // Touches still go on to the views below, so a tap on a table row can select it.
  backgroundTap_->cancelsTouchesInView = false;
  backgroundTap_->delegate = std::static_pointer_cast<ui::GestureRecognizerDelegate>(self());
  view()->addGestureRecognizer(backgroundTap_);
}

void MusicSearchViewController::backgroundTapped() {
  // A tap closes the search only while the field is empty; with a term typed, taps on the rows
  // must not leave the screen.
  if (!searchBarMusic->text().empty()) return;
  if (auto d = delegate.lock()) d->searchCancelPressed();
}

// Clearing and showing ------------------------------------------------------------------------------

void MusicSearchViewController::cleanTableView() {
  searchBarMusic->setText("");
  tableViewSource.clear();
  tbSearchResult->reloadData();
  tbSearchResult->setHidden(true);
  viewNoResults->setHidden(true);
}

// Empties the list but leaves the table's visibility alone; hiding it is up to hideSuggestions.
void MusicSearchViewController::cleanSuggestions() {
  tbSuggestionSource.clear();
  tbSearchSuggestion->reloadData();
}

// Exactly one of the two views is visible afterwards, so an empty answer shows the message instead
// of a blank table.
void MusicSearchViewController::showSearchResult(bool hasResults) {
  tbSearchResult->setHidden(!hasResults);
  viewNoResults->setHidden(hasResults);
}

void MusicSearchViewController::showSuggestions() {
  tbSearchResult->setHidden(true);
  viewNoResults->setHidden(true);
  tbSearchSuggestion->setHidden(false);
  // The table is made visible while fully transparent, so the animation has something to fade in
  // from.
  tbSearchSuggestion->setAlpha(0);
  auto table = tbSearchSuggestion;
  ui::View::animate(kFade, [this, table] {
    table->setAlpha(1);
    updateTBSize();
  });
}

// The table is hidden only when the fade is over, since hiding it at once would cut the animation
// short. showSuggestions sets alpha back to 1, which is how a newer list is noticed.
void MusicSearchViewController::hideSuggestions() {
  auto table = tbSearchSuggestion;
  ui::View::animate(
      kFade, [table] { table->setAlpha(0); },
      [table](bool) {
        // A completion list shown again meanwhile stays.
        if (table->alpha() == 0) table->setHidden(true);
      });
}

// Only the bottom inset is replaced; the other three keep their values.
void MusicSearchViewController::updateTBSize() {
  core::EdgeInsets inset = tbSearchSuggestion->contentInset();
  inset.bottom = keyboardHeight();
  tbSearchSuggestion->setContentInset(inset);
}

double MusicSearchViewController::keyboardHeight() {
  // The platform's keyboard lives in host views of its own windows; this one has no on-screen
  // keyboard, so no such view is ever found.
  return 0;
}

void MusicSearchViewController::makeKeyboardDown() {
  searchBarMusic->resignFirstResponder();
  // Enabled again after the field gives up focus, so that the search can still be left with the
  // cancel button.
  searchBarMusic->cancelButton()->setEnabled(true);
}

// Typing and searching ------------------------------------------------------------------------------

void MusicSearchViewController::textDidChange(ui::SearchBar&, const std::string& text) {
  // Editing the term stops a running preview, whose row may be about to be hidden or replaced.
  if (isPlayerPlaying) deselectOperationOnRow(selectedCellIndex, *tbSearchResult, true);
  // An empty field sends no request: results and suggestions are cleared and the list fades out.
  if (text.empty()) {
    cleanTableView();
    cleanSuggestions();
    hideSuggestions();
    return;
  }
  std::weak_ptr<MusicSearchViewController> weakSelf = self();
  // One request per change; answers are applied in the order they arrive.
  SearchSuggestionManager().getSuggestions(text, [weakSelf](auto list, auto error) {
    // A failed or empty answer leaves the current suggestions as they are, so the list does not
    // vanish between two keystrokes.
    if (error || !list || list->empty()) return;
    // The completion does not run on the main thread, so the list is moved into a task for the
    // main queue, where the views may be changed.
    core::Queue::main().async([weakSelf, list = std::move(*list)] {
      auto screen = weakSelf.lock();
      if (!screen) return;
      screen->tbSuggestionSource = list;
      // The field may have been cleared while the request was under way; a late answer must not
      // bring the list back.
      if (screen->searchBarMusic->text().empty()) return;
      screen->showSuggestions();
      screen->tbSearchSuggestion->reloadData();
    });
  });
}

void MusicSearchViewController::searchBarSearchButtonClicked(ui::SearchBar& bar) {
  // The empty term is tested first, so pressing search with nothing typed does not run the
  // connection check and its alert.
  if (bar.text().empty() || !isInternetConnectionAvailable()) return;
  searchMusicWithName(bar.text());
}

void MusicSearchViewController::searchBarCancelButtonClicked(ui::SearchBar&) {
  // Hidden at once, without the fade, because the delegate is then told that the search was
  // cancelled.
  tbSearchSuggestion->setHidden(true);
  if (isPlayerPlaying) deselectOperationOnRow(selectedCellIndex, *tbSearchResult, true);
  if (auto d = delegate.lock()) d->searchCancelPressed();
}

// The argument asks for an alert when there is no connection, so a caller that gets false can
// simply stop.
bool MusicSearchViewController::isInternetConnectionAvailable() {
  return wickbase::MRWInternetConnection::sharedInstance().checkInternetConnectionWithNoInternetAlert(true);
}

void MusicSearchViewController::searchMusicWithName(const std::string& name) {
  std::weak_ptr<MusicSearchViewController> weakSelf = self();
  MusicSearchManager().getTracks(name, [weakSelf](auto list, auto error) {
    // After a failed search the earlier results stay on screen; only a real answer replaces them,
    // even when it is empty.
    if (error || !list) return;
    core::Queue::main().async([weakSelf, list = std::move(*list)] {
      auto screen = weakSelf.lock();
      if (!screen) return;
      // The new rows are stored before the reload, which reads its count and contents from them.
      // An empty list ends with the no-results view.
      screen->tableViewSource = list;
      screen->hideSuggestions();
      screen->tbSearchResult->reloadData();
      screen->makeKeyboardDown();
      screen->showSearchResult(!list.empty());
    });
  });
}

// Store links -----------------------------------------------------------------------------------------

std::string MusicSearchViewController::getAffiliateUrlString(const std::string& trackViewUrl) {
  // The setting is read for each link, so a changed value applies to the next one. A value of
  // seven characters, or one with "&" in it, fails the check and is replaced by the built-in
  // token.
  std::string token = core::Settings::shared().string(kStoreAffiliateTokenSetting);
  // The token goes into the link as it stands: only letters and digits are taken.
  bool valid = token.size() == 8 &&
               std::all_of(token.begin(), token.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
  if (!valid) {
    core::log("Store link: the affiliate token setting is not 8 letters and digits; the built-in one is used");
    token = kBuiltInAffiliateToken;
  }
  return trackViewUrl + "?app=itunes&at=" + token;
}

void MusicSearchViewController::buyPressedOfIndex(long row) {
  // A running preview is stopped before the store opens, and it stops even when the connection
  // check then fails.
  if (isPlayerPlaying) deselectOperationOnRow(selectedCellIndex, *tbSearchResult, true);
  if (isInternetConnectionAvailable()) sendToStoreWithIndex(row);
}

void MusicSearchViewController::sendToStoreWithIndex(long row) {
  // The row number may be older than the current results. The negative test comes first, because
  // the cast to size_t below would turn -1 into a huge index.
  if (row < 0 || row >= static_cast<long>(tableViewSource.size())) return;
  std::string link = getAffiliateUrlString(tableViewSource[static_cast<size_t>(row)].strTrackViewUrl);
  // The address comes from the service: only a web page is handed to the system.
  auto scheme = sys::schemeOf(link);
  // An address without a scheme is refused too, not only one with a scheme other than these two.
  if (!scheme || (*scheme != "https" && *scheme != "http")) {
    core::log("Store link refused: {}", link);
    return;
  }
  auto& app = ui::Application::shared();
  // The system is asked first whether it can open the link; if not, nothing happens.
  if (app.canOpenURL(link)) app.openURL(link);
}

// Tables ----------------------------------------------------------------------------------------------

int MusicSearchViewController::numberOfRowsInSection(ui::TableView& table, int) {
  // Anything that is not the suggestion table counts as the result table.
  return static_cast<int>(&table == tbSearchSuggestion.get() ? tbSuggestionSource.size() : tableViewSource.size());
}

std::optional<double> MusicSearchViewController::heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) {
  return &table == tbSearchSuggestion.get() ? SuggestionTableViewCell::kHeight : SearchTableViewCell::kHeight;
}

std::shared_ptr<ui::TableViewCell> MusicSearchViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                    const ui::IndexPath& ip) {
  auto index = static_cast<size_t>(ip.row());
  if (&table == tbSearchSuggestion.get()) {
    auto cell = std::static_pointer_cast<SuggestionTableViewCell>(
        table.dequeueReusableCellWithIdentifier(SuggestionTableViewCell::kReuseIdentifier));
    // Guards against a row beyond the current list; such a cell is returned with its text
    // unchanged.
    if (index < tbSuggestionSource.size()) cell->lblSuggestionItem->setText(tbSuggestionSource[index]);
    return cell;
  }
  auto cell = std::static_pointer_cast<SearchTableViewCell>(
      table.dequeueReusableCellWithIdentifier(SearchTableViewCell::kReuseIdentifier));
  // A row beyond the results gets a cell with nothing filled in, since the table still needs one.
  if (index >= tableViewSource.size()) return cell;
  SearchItemModel& item = tableViewSource[index];
  cell->delegete = std::static_pointer_cast<SearchTableViewCellDelegate>(self());
  // Set on every use, because a recycled cell would otherwise keep the number of its earlier row.
  cell->cellIndex = ip.row();
  // The stock picture replaces the recycled cell's old cover at once, and it stays if the new one
  // cannot be loaded.
  cell->imgAlbumCover->setImage(AppBundle::image("album_art"));
  if (auto url = core::URL::fromString(item.albumThumb)) {
    net::ImageLoadOptions options;
    options.priority = 0.25f;
    // The pending load must not keep the image view alive once its cell is gone.
    std::weak_ptr<ui::ImageView> weakArt = cell->imgAlbumCover;
    net::ImageLoader::shared().load(
        cell->imgAlbumCover.get(), *url, options,
        [weakArt](std::shared_ptr<const net::LoadedImage> image, const auto&) {
          auto art = weakArt.lock();
          if (art && image && !image->rgba.empty())
            art->setImage(ui::Image::fromRGBA(image->width, image->height, image->rgba.data()));
        });
  } else {
    // With no new load to start, one begun for the cell's earlier row has to be cancelled, or that
    // cover could appear on this row.
    net::ImageLoader::shared().cancel(cell->imgAlbumCover.get());
  }
  cell->lblTrackName->setText(item.trackName);
  cell->lblArtistAlbum->setText(item.artistName + " - " + item.collectionName);
  // A price of 1.29 shows as "$1.29".
  cell->lblTrackPrice->setText("$" + item.strTrackPrice());
  // Comes after the contents are set and gives the cell the look for its row, playing or not.
  styleResultCell(*cell, ip.row());
  // After a reload the selected row can have a different cell; progress ticks write to
  // selectedMusicCell, so it must follow.
  if (ip.row() == selectedCellIndex) selectedMusicCell = cell;
  return cell;
}

// A tapped suggestion becomes the search term and is searched for at once; a tapped result
// controls its preview.
void MusicSearchViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
  if (&table == tbSearchSuggestion.get()) {
    auto index = static_cast<size_t>(ip.row());
    // The suggestions may have been replaced since the row was drawn, so the index is checked
    // before use.
    if (index >= tbSuggestionSource.size()) return;
    searchBarMusic->setText(tbSuggestionSource[index]);
    searchMusicWithName(tbSuggestionSource[index]);
    return;
  }
  tapResultRow(ip.row());
}

// Walks from the touched view up through its parents, so a touch on a label inside a button counts
// as the button's. When no control is found up to the top, the recogniser gets the touch.
bool MusicSearchViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
  // Buttons and the search field answer their own touches.
  for (ui::View* view = touch.view.get(); view; view = view->superview())
    if (dynamic_cast<ui::Control*>(view)) return false;
  return true;
}

}  // namespace sonvelle
