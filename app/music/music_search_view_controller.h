#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/music/search_item_model.h"
#include "app/music/search_table_view_cell.h"
#include "platform/core/notification_center.h"
#include "platform/media/player.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// The search screen's host hears that the user left the search.
class MusicSearchViewControllerDelegate {
public:
  virtual ~MusicSearchViewControllerDelegate() = default;
  virtual void searchCancelPressed() = 0;
};

// The online search over the music screen: completions while typing, a list of found tracks
// whose previews play in place, and a buy button that opens the track's store page. Its host
// makes it once and shows it again and again (initSearchView each time).
class MusicSearchViewController : public ui::ViewController,
                                  public ui::SearchBarDelegate,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ui::GestureRecognizerDelegate,
                                  public SearchTableViewCellDelegate {
public:
  // From "MusicSearchViewController~ipad" on a pad, else "MusicSearchViewController".
  static std::shared_ptr<MusicSearchViewController> init();
  static void registerNibs();  // the screen's two interface files
  explicit MusicSearchViewController(std::string nibName);
  ~MusicSearchViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void initSearchView();
  std::weak_ptr<MusicSearchViewControllerDelegate> delegate;

  // Searching.
  bool isInternetConnectionAvailable();
  void searchMusicWithName(const std::string& name);
  static std::string getAffiliateUrlString(const std::string& trackViewUrl);
  void sendToStoreWithIndex(long row);
  void buyPressedOfIndex(long row) override;
  double keyboardHeight();
  void updateTBSize();
  void showSearchResult(bool hasResults);
  void showSuggestions();
  void hideSuggestions();
  void cleanSuggestions();
  void cleanTableView();
  void makeKeyboardDown();
  void addBackgroundTapGesture();
  void backgroundTapped();

  // Previews.
  void makePlayerPauseWhenBackground();
  void selectOperationOnRow(long row, ui::TableView& table);
  void deselectOperationOnRow(long row, ui::TableView& table, bool animating);
  void showCover(bool show, SearchTableViewCell& cell, bool animating);
  void playMusicOfIndex(long row);
  void playPlayer();
  void pausePlayer();
  void timeController();
  void setPlayerProgress();
  void startActivityProgress();
  void stopActivityProgress();
  void playerReachEndActions();
  void removePlayerTimeObserver() {}  // the periodic observer goes with its player

  // Search bar.
  void textDidChange(ui::SearchBar& bar, const std::string& text) override;
  void searchBarSearchButtonClicked(ui::SearchBar& bar) override;
  void searchBarCancelButtonClicked(ui::SearchBar& bar) override;

  // Both tables.
  int numberOfRowsInSection(ui::TableView& table, int) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) override;
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

  // The background tap leaves buttons and the search field alone.
  bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) override;

  // Outlets.
  std::shared_ptr<ui::SearchBar> searchBarMusic;
  std::shared_ptr<ui::View> viewSearchContainer;
  std::shared_ptr<ui::View> viewTableContainer;
  std::shared_ptr<ui::TableView> tbSearchResult;
  std::shared_ptr<ui::TableView> tbSearchSuggestion;
  std::shared_ptr<ui::View> viewNoResults;

  std::vector<SearchItemModel> tableViewSource;
  std::vector<std::string> tbSuggestionSource;
  std::shared_ptr<media::Player> player;
  bool isPlayerPlaying = false;
  long selectedCellIndex = -1;
  std::shared_ptr<SearchTableViewCell> selectedMusicCell;
  bool bProgressStarted = false;

private:
  std::shared_ptr<MusicSearchViewController> self();
  void tapResultRow(long row);
  void styleResultCell(SearchTableViewCell& cell, long row);
  std::shared_ptr<SearchTableViewCell> visibleResultCell(long row);
  std::shared_ptr<ui::TapGestureRecognizer> backgroundTap_;
  std::optional<core::NotificationCenter::Token> resignObserver_;
};

}  // namespace sonvelle
