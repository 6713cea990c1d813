/*
 * Pages through short tutorial clips in a scroll view, loops the clip of the page at rest and
 * offers a start button on the last page. A caller sets the delegate and source through
 * TutorialScreen before presenting, and the view callbacks then build the pages from the sorted
 * file names. When a swipe comes to rest, scrollViewDidEndDecelerating works out the page; on a
 * new page the one player gets another item and the playback view takes that page's place.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/shell_contract.h"
#include "app/services/mrw_parent_view.h"
#include "platform/core/notification_center.h"
#include "platform/media/player.h"
#include "platform/media/player_item.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// A view whose backing layer shows a player.
class PlaybackView : public ui::View {
public:
  explicit PlaybackView(const core::Rect& frame);
  std::shared_ptr<media::Player> player() const { return player_; }
  void setPlayer(std::shared_ptr<media::Player> player);
  // Takes only the view off the screen: player_ stays set, so playback has to be paused
  // separately.
  void removePlayer() { removeFromSuperview(); }
  void setVideoFillMode(ui::VideoGravity gravity);

private:
  std::shared_ptr<ui::PlayerLayer> playerLayer_;
  std::shared_ptr<media::Player> player_;
};

// The page dots under the clips.
class PageDotsView : public ui::View {
public:
  using ui::View::View;
  // Plain fields: writing them triggers nothing by itself, and update() is a separate call.
  int64_t numberOfPages = 0;
  int64_t currentPage = 0;
  void update();
};

// The paged video tutorial: one short clip per page, played in a loop while its page shows.
class TutorialViewController : public ui::ViewController, public ui::ScrollViewDelegate, public TutorialScreen {
public:
  static constexpr const char* kIdentifier = TutorialScreen::kIdentifier;
  static constexpr const char* kPadIdentifier = TutorialScreen::kPadIdentifier;
  static constexpr int kStartButtonTag = 10;
  static constexpr const char* kBundleName = "TutorialVideo";

  ~TutorialViewController() override;

  // Outlets of the scene.
  std::weak_ptr<MRWResizeParentView> viewParent;
  std::weak_ptr<ui::View> viewTopBar;
  std::weak_ptr<ui::ScrollView> viewScroll;
  std::weak_ptr<PageDotsView> pcPageControl;
  std::weak_ptr<ui::Button> btnStart;
  std::weak_ptr<ui::Button> btnClose;

  // Held weakly, so whoever presents the screen must keep the delegate alive; with none set,
  // closing still works.
  std::weak_ptr<TutorialDelegate> delegate;
  std::string strSource;
  void setStrSource(std::string source) override { strSource = std::move(source); }
  void setDelegate(std::weak_ptr<TutorialDelegate> d) override { delegate = std::move(d); }
  std::shared_ptr<PlaybackView> playBackView;
  std::shared_ptr<ui::View> viewOverlay;
  std::vector<std::string> arrFiles;
  std::vector<std::string> arrTextTitle;
  std::vector<std::string> arrText;
  int64_t intPageNumber = 0;
  int64_t intCurrentPageNumber = 0;
  int64_t intPreviousPageNumber = 0;
  std::shared_ptr<media::Player> avPlayer;
  std::shared_ptr<media::PlayerItem> avPlayerItem;
  std::shared_ptr<ui::ImageView> viewImage;
  double flOriginY = 280;

  bool prefersStatusBarHidden() const override;
  ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void didReceiveMemoryWarning();

  void setLabelText();
  void adjustAutoLayout();
  void adjustViewFrames();
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
  // Showing unhides the button at once and slides it up to rest on its parent's bottom edge.
  // Hiding slides it down to y = parent height and sets hidden only when the slide is over.
  void startButtonWillHide(bool hide, bool animated);
  // Serves both buttons: the sender decides whether the click is logged as "lets_start" or
  // "close", and either one dismisses the screen.
  void btnStartPressed(ui::Button& sender);
  void pcPageControlChangeValue() {}
  // The still of a clip: the frame at 1.0 s, upright, fitted to `size`; null when none.
  static std::shared_ptr<ui::Image> generateThumbnailIconForVideoFileWith(const std::string& path, core::Size size);
  // Every entry of the app's Caches folder goes; failures are ignored.
  static void clearCaches();
  // The clip files of the bundle folder, sorted by name.
  static std::vector<std::string> tutorialFiles();
  std::string clipPath(size_t page) const;

  void play();
  void pause();

private:
  struct Geometry {
    core::Rect clip, title, hint;
    double titleFont, hintFont, gapAbovePageControl;
    int hintLines;
  };
  Geometry geometryForPage(int64_t page) const;
  // Observers belong to one item, and endObserver_ has room for a single token, so the old item's
  // observers must be removed before a replacement item is observed.
  void observeItem(const std::shared_ptr<media::PlayerItem>& item);
  void removeItemObservers(const std::shared_ptr<media::PlayerItem>& item);
  void itemDidPlayToEnd();
  void bufferChanged(bool likelyToKeepUp);
  std::vector<core::NotificationCenter::Token> appObservers_;
  core::NotificationCenter::Token endObserver_ = 0;
  bool built_ = false;
};

void registerTutorialScenes();

}  // namespace sonvelle
