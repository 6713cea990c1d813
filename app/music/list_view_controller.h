/*
 * Ties a table, one preview player and the "Use" hand-over to a single selected row. Taps go
 * through tapRow, which settles selectedCellIndex, isPlayerPlaying and player, and
 * btnUseMusicAction then works on the row found in selectedCellIndex. The controller is its own
 * table data source, table delegate and download listener, so table events, playback and download
 * results all change the same fields. Those fields have to be changed together: a new index with
 * the old player would leave the row's icon, the sound and the handed file disagreeing.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/music/downloading_progress_view_controller.h"
#include "app/music/list_view_delegate.h"
#include "app/music/music_list_table_view_cell.h"
#include "platform/core/notification_center.h"
#include "platform/core/value.h"
#include "platform/media/player.h"
#include "platform/ui/button.h"
#include "platform/ui/layer.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/visual_effect_view.h"

namespace sonvelle {

// The tracks of one catalogue category: previews (from Documents when downloaded, else streamed
// with a cache of players per address) and "Use", which hands the local file to the delegate,
// downloading it first behind the overlay when needed.
class ListViewController : public ui::ViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public DownloadProgressDelegate {
public:
  static std::shared_ptr<ListViewController> initWithCategoryNo(int32_t categoryNo);
  explicit ListViewController(int32_t categoryNo);
  ~ListViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  bool prefersStatusBarHidden() const override { return true; }

  // Table
  int numberOfRowsInSection(ui::TableView&, int) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
    return MusicListTableViewCell::kHeight;
  }
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

  // The row state machine and playback.
  void tapRow(int64_t row);
  void selectOperationOnRow(int64_t row);
  void deselectOperationOnRow(int64_t row, bool hide);
  // Virtual, like btnUseMusicAction, so that a subclass can take tracks from another place and
  // keep the shared row handling. When a row can't be played, for instance offline with nothing
  // downloaded or cached, player stays what it was, so it may belong to an earlier row.
  virtual void playMusicOfIndex(int64_t row);
  void playPlayer();
  void pausePlayer();
  void makePlayerPause() { pausePlayer(); }
  void timeController();
  void setPlayerProgress();
  void startPlayerProgress() { bProgressStarted = true; }
  void stopPlayerProgress();
  void playerReachEndActions();
  void removePlayerTimeObserver();
  // Drops only the cache's references. The current preview goes on, because player holds its own
  // reference to it.
  void initializeCache() { avPlayerCache.clear(); }
  void makePlayerPauseWhenBackground();

  // Use, download and back.
  virtual void btnUseMusicAction();
  void backAction();
  void downloadCancelPressed() override;
  void showAlertContentDownloadFailed(bool storage);
  void enableUseButton();
  void disableUseButton();
  void setUseBtnBackground();
  void setGradiyentOnButton();
  void updateTableViewContentInset();
  void updateUIForDarkTheme();
  std::shared_ptr<ui::Image> screenshot();
  int64_t getSelectedIndex() const { return selectedCellIndex; }
  // The row's track address (base/category/file, fragment-encoded).
  std::string trackAddressOfRow(int64_t row) const;
  std::string fileNameOfRow(int64_t row) const;

  int32_t categoryNo = 0;
  std::string categoryName;
  core::Value musicStoreDataModelList = core::Value::array();
  std::string musicSourceBaseURL;
  // Starts at -1, which is no row, since rows count from 0. Check for it before using the index to
  // look up a file.
  int64_t selectedCellIndex = -1;
  std::shared_ptr<MusicListTableViewCell> selectedMusicCell;
  bool isPlayerPlaying = false;
  bool bProgressStarted = false;
  std::shared_ptr<media::Player> player;
  // Keyed by trackAddressOfRow, so two rows with the same address share a player. Downloaded
  // tracks are played from disk and add no entry.
  std::map<std::string, std::shared_ptr<media::Player>> avPlayerCache;
  media::TimeObserverToken idTimeObserver;
  // Weak, so the list doesn't keep its delegate alive. Lock it at each use and allow for null,
  // since the delegate may be gone when a download ends.
  std::weak_ptr<listViewDelegate> delegate;
  std::shared_ptr<ui::Image> bgImage;
  std::shared_ptr<DownloadingProgressViewController> downloadOverlay;  // the running download's

  // Outlets
  std::shared_ptr<ui::TableView> tableViewMusicList;
  std::shared_ptr<ui::ImageView> imgBackground;
  std::shared_ptr<ui::Label> lblTitleList;
  std::shared_ptr<ui::Button> btnBack;
  std::shared_ptr<ui::Button> btnUse;
  std::shared_ptr<ui::Button> btnUseBottom;
  std::shared_ptr<ui::View> viewUseBtn;
  std::shared_ptr<ui::View> viewBtnUseBackground;
  std::shared_ptr<ui::VisualEffectView> blurBackground;
  std::shared_ptr<ui::GradientLayer> useGradient;  // behind btnUseBottom's title

protected:
  void popSelf(bool animated);

private:
  void renderRow(MusicListTableViewCell& cell, int64_t row);
  void useLocalTrack(const std::string& name, const std::string& localPath);
  void downloadAndUse(const std::string& address);
  void downloadFinished(const std::optional<core::URL>& location, const std::optional<core::Error>& error);
  std::string handedNameOf(const core::URL& location) const;
  core::NotificationCenter::Token resignToken_ = 0;
};

}  // namespace sonvelle
