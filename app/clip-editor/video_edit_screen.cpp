/*
 * Builds the clip editing screen and links its panels, the shared data controller and the preview
 * player. Each appearance copies the active clip into curVideoProperty, which later serves for
 * comparison and for the audio mix, while filter choices go to the active record. The first
 * appearance also fills the filter strips and builds a composition of the whole asset for the
 * player. Done and Cancel end in the same delayed close, which tells the delegate to rebuild
 * before the screen is dismissed. Queued and registered callbacks capture the screen weakly, since
 * it may be gone when they run.
 */
#include "app/clip-editor/video_edit_screen.h"

#include "app/clip-editor/filter_catalogue.h"
#include "app/clip-editor/filter_images.h"
#include "app/clip-editor/filter_naming.h"
#include "app/services/app_bundle.h"
#include "app/services/event_catalogue.h"
#include "app/services/event_tracker.h"
#include "app/services/player_frame_source.h"
#include "app/services/snvl_data_controller.h"
#include "app/services/snvl_feature_events.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/queue.h"
#include "platform/core/user_defaults.h"
#include "platform/media/pixel_buffer.h"
#include "platform/net/network_monitor.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/storyboard.h"
#include "reelforge/model/video_composition_property.h"

namespace sonvelle {

namespace {

// Only the presence of this key counts: while it is absent, viewDidLoad shows the dot at the AI
// tool.
constexpr const char* kAIEffectPanelOpenedKey = "hasAIEffectPanelOpened";
constexpr double kToolBarHeight = 60;
constexpr double kTopBarHeight = 44;

// Looks the colour up in the bundle by name and uses the fallback when the bundle has none.
ui::Color colour(const char* name, ui::Color fallback) { return AppBundle::color(name).value_or(fallback); }

std::shared_ptr<ui::Button> textButton(const std::string& title, const core::Rect& frame) {
  auto button = std::make_shared<ui::Button>();
  button->setFrame(frame);
  button->setTitle(title, ui::ControlStateNormal);
  button->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  return button;
}

}  // namespace

reelforge::Image pixelsFromUIImage(const std::shared_ptr<ui::Image>& image) {
  if (!image) return nullptr;
  return pixelsFromRGBA(image->pixelWidth(), image->pixelHeight(), image->rgbaPixels());
}

// Gives a shared_ptr to one of the screen's delegate bases. The aliasing constructor shares
// ownership with the screen itself, and the cast adjusts the pointer to the base. It relies on
// shared_from_this(), so the screen must already be owned by a shared_ptr; it cannot be used in
// the constructor or destructor.
template <class T>
std::shared_ptr<T> VideoEditScreen::self() {
  auto me = std::static_pointer_cast<VideoEditScreen>(shared_from_this());
  return std::shared_ptr<T>(me, static_cast<T*>(me.get()));
}

void VideoEditScreen::registerScreen() {
  ui::Storyboard::registerViewController(kStoryboard, kStoryboard,
                                         [](ui::Storyboard&) { return std::make_shared<VideoEditScreen>(); });
}

VideoEditScreen::~VideoEditScreen() {
  core::log("Dealloc => VideoEditViewController");
  // doCleanupAndDismissViewController zeroes this token after removing the observer, so a normal
  // close does not remove it twice; this covers a screen destroyed without that step.
  if (networkObserver_) net::NetworkMonitor::shared().removeObserver(networkObserver_);
  for (auto token : appObservers_) core::NotificationCenter::defaultCenter().removeObserver(token);
}

// ---- Views ----

void VideoEditScreen::loadView() {
  core::Rect screen = ui::Screen::main().bounds();
  double width = screen.size.width, height = screen.size.height;
  auto root = std::make_shared<ui::View>(core::Rect{0, 0, width, height});
  root->setBackgroundColor(colour("Color_Background", ui::Color::whiteColor()));
  double top = ui::Device::current().profile().safeAreaInsets.top;
  double bottom = ui::Device::current().profile().safeAreaInsets.bottom;
  // Under 800 points the player area is 0.85 times as high as it is wide.
  double playerHeight = height < 800 ? 0.85 * width : width;
  playerContainer = std::make_shared<ui::View>(core::Rect{0, top, width, playerHeight});
  playerContainer->setBackgroundColor(ui::Color::blackColor());
  videoplayer_ = std::make_shared<SingleVideoPlayerView>(playerContainer->bounds());
  videoplayer_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  videoplayer_->awakeFromNib();
  playerContainer->addSubview(videoplayer_);
  imgViewVideoThumbnail = std::make_shared<ui::ImageView>(playerContainer->bounds());
  imgViewVideoThumbnail->setContentMode(ui::ContentMode::ScaleAspectFit);
  // Added after the player, so the still covers it until viewDidAppear fades it out.
  playerContainer->addSubview(imgViewVideoThumbnail);
  root->addSubview(playerContainer);

  // Starts at the same height as the player area and is added later, so the bar lies over the top
  // of the video.
  viewTopBar = std::make_shared<ui::View>(core::Rect{0, top, width, kTopBarHeight});
  auto overlay = std::make_shared<ui::ImageView>(viewTopBar->bounds());
  overlay->setImage(AppBundle::image("topBarOverlay"));
  overlay->setContentMode(ui::ContentMode::ScaleToFill);
  viewTopBar->addSubview(overlay);
  btnCancel = textButton("Cancel", {8, 0, 80, kTopBarHeight});
  btnDone = textButton("Done", {width - 88, 0, 80, kTopBarHeight});
  viewTopBar->addSubview(btnCancel);
  viewTopBar->addSubview(btnDone);
  root->addSubview(viewTopBar);

  double barTop = height - bottom - kToolBarHeight;
  vEditToolContainer = VideoEditToolContainer::make({0, barTop, width, kToolBarHeight});
  root->addSubview(vEditToolContainer);
  // Placed in the last eighth of the bar: at a width of 400 the dot starts at 350 + 12 = 362.
  aiEffectIndicator = std::make_shared<ui::View>(core::Rect{width * 7 / 8 + 12, barTop + 8, 8, 8});
  aiEffectIndicator->setBackgroundColor(colour("Color_Accent", ui::Color::redColor()));
  aiEffectIndicator->setHidden(true);
  root->addSubview(aiEffectIndicator);

  // The panels fill what is left between player and tool bar. With a 390 by 844 screen and insets
  // of 47 and 34, the player is 390 high, the panel starts at 437, the bar at 750, and 313 points
  // remain.
  double panelTop = top + playerHeight;
  viewEditPanelContainer_ = std::make_shared<ui::View>(core::Rect{0, panelTop, width, barTop - panelTop});
  viewEditPanelContainer_->setClipsToBounds(true);
  root->addSubview(viewEditPanelContainer_);
  core::Rect panel = viewEditPanelContainer_->bounds();
  filterView = std::make_shared<ui::View>(panel);
  viewTrimPanel = std::make_shared<ui::View>(panel);
  viewVolumePanel = std::make_shared<ui::View>(panel);
  aiEffectPanel = AiEffectPanel::make(panel);
  viewAIEffect = aiEffectPanel;
  // All four panels share one frame, and filterView is added last, so it is on top until the tool
  // bar picks a panel.
  for (auto& p : {viewAIEffect, viewVolumePanel, viewTrimPanel, filterView}) viewEditPanelContainer_->addSubview(p);

  categoryCollectionView = CategoryCollectionView::make({0, 6, width, 36});
  // The height of 1 is provisional: the strip has to exist before it can be asked for its cell
  // size, which then sets its height and the place of the button below.
  filterCollectionView = FilterCollectionView::make({0, 50, width, 1});
  double cellHeight = filterCollectionView->getCellSize().height;
  filterCollectionView->setFrame({0, 50, width, cellHeight + 6});
  viewFilterColOverlay = std::make_shared<ui::View>(core::Rect{0, 0, 2, 2});
  applyToAllButton = std::make_shared<ui::Button>();
  applyToAllButton->setFrame({width - 136, 50 + cellHeight + 12, 120, 30});
  applyToAllButton->setTitle("Apply to all", ui::ControlStateNormal);
  applyToAllButton->setTitleColor(colour("Color_Text_Title", ui::Color::blackColor()), ui::ControlStateNormal);
  applyToAllButton->setBackgroundColor(colour("Color_W_5", ui::Color::white(0.9)));
  applyToAllButton->setCornerRadius(15);
  for (auto v : std::vector<std::shared_ptr<ui::View>>{categoryCollectionView, filterCollectionView,
                                                       viewFilterColOverlay, applyToAllButton})
    filterView->addSubview(v);
  setView(root);
}

void VideoEditScreen::viewDidLoad() {
  // The catalogue is shared and can outlive the screen, hence the weak capture. The listener is
  // set before the first count, so data that loads after that count still brings a recount.
  FilterCatalogue::shared()->setLoadFilterDataListener([weak = std::weak_ptr<ui::ViewController>(weak_from_this())] {
    if (auto me = std::static_pointer_cast<VideoEditScreen>(weak.lock())) me->loadFilterData();
  });
  loadFilterDataCount();
  dataCtrl = reelforge::DataController::allocInit();
  categoryCollectionView->intNumberOfCell = static_cast<int64_t>(kFilterCategoryNames.size());
  categoryCollectionView->customDelegate = self<CategoryCollectionViewDelegate>();
  filterCollectionView->customDelegate = self<FilterCollectionViewDelegate>();
  videoplayer_->singleVideoPlayerViewDelegate = self<SingleVideoPlayerViewDelegate>();
  vEditToolContainer->viewController = self<VideoEditToolHost>();
  connectAIEffectPanel();
  // Invalid stands for no open hold; endFilterSelectionWithIntIndex and playerReachEnd test it
  // before they store a range.
  selectionStartTime = core::Time::invalid();
  if (!core::UserDefaults::standard().hasKey(kAIEffectPanelOpenedKey)) {
    aiEffectIndicator->setCornerRadius(4);
    aiEffectIndicator->setHidden(false);
  }
  isVideoTrimmed = false;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  std::weak_ptr<FilterCollectionView> weakStrip = filterCollectionView;
  // Captures just the strip, weakly, because the reload needs nothing else from the screen.
  networkObserver_ = net::NetworkMonitor::shared().addObserver([weakStrip](bool) {
    if (auto strip = weakStrip.lock()) strip->reloadData();  // filter images that failed are tried again
  });
  std::weak_ptr<ui::Button> weakApply = applyToAllButton;
  applyToAllButton->addTarget(this, "btnApplyFilterToAllPressed:", ui::ControlEventTouchUpInside,
                              [weak](ui::Control&, const ui::Event*) {
                                if (auto me = std::static_pointer_cast<VideoEditScreen>(weak.lock()))
                                  me->btnApplyFilterToAllPressed();
                              });
  btnDone->addTarget(this, "btnDonePressed:", ui::ControlEventTouchUpInside, [weak](ui::Control&, const ui::Event*) {
    if (auto me = std::static_pointer_cast<VideoEditScreen>(weak.lock())) me->btnDonePressed();
  });
  btnCancel->addTarget(this, "btnHomePressed:", ui::ControlEventTouchUpInside, [weak](ui::Control&, const ui::Event*) {
    if (auto me = std::static_pointer_cast<VideoEditScreen>(weak.lock())) me->btnHomePressed();
  });
}

// The argument is only a flag: callers pass an int in a shared_ptr, and its being non-null asks
// for the player to be built. The value itself is not read.
void VideoEditScreen::reinitRequiredThingsWithVideoPlayer(std::shared_ptr<void> player) {
  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  // Without an active clip the thumbnails restart with a null image.
  thumbnails.reinit(clip ? clip->imgThumbnail : nullptr);
  dataCtrl = reelforge::DataController::allocInit();
  if (player) createPlayerForSlomo();
}

// Makes the next appearance count as a first one: viewWillAppear runs initializeViews again and
// viewDidAppear repeats the opening animation.
void VideoEditScreen::resetRequriedThings() {
  boolEnableAnimation = true;
  boolShareViewPresented = false;
}

void VideoEditScreen::viewWillAppear(bool) {
  boolEnableLayoutSubviewsAdjustments = true;
  auto facade = SNVLDataController::sharedInstance();
  auto active = facade->getActiveVideoProperty();
  // A copy, so that fireEvents can compare the volume at opening with the edited record.
  curVideoProperty = active ? std::dynamic_pointer_cast<reelforge::VideoProperty>(active->copy()) : nullptr;
  if (curVideoProperty) {
    // Set by hand after the copy so that both values match the active record; getAudioMixFor reads
    // them from this copy.
    curVideoProperty->boolHasAudioTrack = active->boolHasAudioTrack;
    curVideoProperty->shouldUseAudioTimePitchAlgorithm = active->shouldUseAudioTimePitchAlgorithm;
  }
  // viewDidAppear clears boolEnableAnimation, so returning to a screen that was already shown
  // skips the setup and keeps the selection.
  if (!boolShareViewPresented && boolEnableAnimation) initializeViews();
  activeVEToolBarFor(initialPanel);
}

// The order matters: reInitFilterCategoryView loads the selection from the clip, and
// setInitialFilterSelection then uses it to choose the category and the cell to scroll to.
void VideoEditScreen::initializeViews() {
  adjustViewFrames();
  reInitFilterCategoryView();
  reinitRequiredThingsWithVideoPlayer(std::make_shared<int>(1));
  setInitialFilterSelection();
  auto& center = core::NotificationCenter::defaultCenter();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // Each token is kept in appObservers_ because the destructor removes the observers by token.
  appObservers_.push_back(center.addObserver(
      ui::ApplicationWillResignActiveNotification, nullptr,
      [weak](const core::Notification&) {
        if (auto me = std::static_pointer_cast<VideoEditScreen>(weak.lock())) me->appWillResignActive();
      },
      this));
  appObservers_.push_back(center.addObserver(
      ui::ApplicationDidBecomeActiveNotification, nullptr, [](const core::Notification&) {}, this));
}

void VideoEditScreen::adjustViewFrames() {
  filterView->setFrame(viewEditPanelContainer_->bounds());
  core::Rect strip = categoryCollectionView->frame();
  viewFilterColOverlay->setCenter({strip.size.width / 2, strip.origin.y});
  auto facade = SNVLDataController::sharedInstance();
  auto still = facade->getFilteredThumbnailFor(facade->getActiveVideoProperty());
  // With no filtered still available the image is cleared, so one from an earlier clip does not
  // remain.
  imgViewVideoThumbnail->setImage(still ? imageFromPixelBuffer(still) : nullptr);
  imgViewVideoThumbnail->setAlpha(1);
  vEditToolContainer->initialization();
}

void VideoEditScreen::viewDidAppear(bool) {
  EventTracker::tagEvent(events::kScreen, {{"NAME", "video edit"}});
  videoplayer_->boolShouldHandleAppIdleOption = true;
  if (boolEnableAnimation) {
    core::Rect bar = viewTopBar->frame();
    // Moved just above the screen first, to y = -44 for a 44 point bar, so that the animation has
    // a distance to slide.
    viewTopBar->setFrame({0, -bar.size.height, bar.size.width, bar.size.height});
    // The bar comes back into place after a 0.3 s step, as the layout passes bring it.
    double top = ui::Device::current().profile().safeAreaInsets.top;
    ui::View::animate(0.3, 0.3, ui::AnimationOptionNone, [v = viewTopBar, bar, top] {
      v->setFrame({bar.origin.x, top, bar.size.width, bar.size.height});
    });
    auto still = imgViewVideoThumbnail;
    // The still fades in 0.2 s to uncover the player and is hidden only in the completion, when it
    // is already transparent.
    ui::View::animate(
        0.2, 0, ui::AnimationOptionCurveEaseOut, [still] { still->setAlpha(0); },
        [still](bool) { still->setHidden(true); });
    boolEnableAnimation = false;
  }
  // From here on layout passes leave the top bar alone; the adjustments run only between
  // viewWillAppear and this point.
  boolEnableLayoutSubviewsAdjustments = false;
}

void VideoEditScreen::viewDidLayoutSubviews() {
  if (boolEnableLayoutSubviewsAdjustments) {
    vEditToolContainer->updateVideoReel();
    btnDone->setAlpha(1.0);
    auto bar = viewTopBar;
    double top = ui::Device::current().profile().safeAreaInsets.top;
    ui::View::animate(0.3, 0.3, ui::AnimationOptionNone, [bar, top] {
      // Reads the frame when the block runs and changes only the vertical position, so the width
      // and height of the latest layout are kept.
      core::Rect f = bar->frame();
      bar->setFrame({f.origin.x, top, f.size.width, f.size.height});
    });
  }
  vEditToolContainer->updateRequiredThingsForTheme();
}

void VideoEditScreen::activeVEToolBarFor(const std::string& title) {
  // Assigned before the tool is activated, so that the tool bar already has this screen as its
  // host when it switches panels.
  vEditToolContainer->viewController = self<VideoEditToolHost>();
  vEditToolContainer->activeVEToolBar(title);
}

void VideoEditScreen::makePlayerActive() { videoplayer_->makePlayerActive(); }

void VideoEditScreen::makePlayerDeactive() { videoplayer_->makePlayerDeactive(); }

// ---- Done and Cancel ----

void VideoEditScreen::btnDonePressed() {
  EventTracker::tagEvent(events::kClicked, {{"screen name", "video edit"}, {"button name", "done"}});
  boolShareViewPresented = true;
  // The trim step comes before fireEvents, which reads the record's duration, volume and filter.
  vEditToolContainer->actionForTrimDone();
  if (auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty()) clip->isCurrentVersion = true;
  fireEvents();
  closeAfterDelay();
}

// Reports what differs in the record when Done is pressed. A clip of 6 s from a 10 s asset counts
// as trimmed, the volume is compared with the copy made on appearing, and filter 0 is not reported
// as a filter.
void VideoEditScreen::fireEvents() {
  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  if (!clip) return;
  if (clip->avVideoAsset && clip->timeDuration.seconds() < clip->avVideoAsset->duration().seconds())
    SNVLFeatureEvents::fireEventForScreenName("video edit", "trimmed");
  if (curVideoProperty && clip->flVolume != curVideoProperty->flVolume)
    SNVLFeatureEvents::fireEventForScreenName("video edit", "volume changed");
  if (clip->intFilter > 0) SNVLFeatureEvents::fireEventForScreenName("video edit", "filter used");
}

void VideoEditScreen::btnHomePressed() {
  // The opening's lookup image goes back whatever category is shown: a record that keeps its
  // lookup filter must be previewed and exported with it.
  SNVLDataController::sharedInstance()->getDataController()->setLookUpImage(pixelsFromUIImage(prevFilterImage));
  EventTracker::tagEvent(events::kClicked, {{"screen name", "video edit"}, {"button name", "cancel"}});
  // The player is stopped before the changes are discarded, so it does not keep playing during the
  // delay before the close.
  makePlayerDeactive();
  vEditToolContainer->discardChanges();
  closeAfterDelay();
}

// The main editor rebuilds its composition 0.2 s after Done or Cancel, then the screen goes.
void VideoEditScreen::closeAfterDelay() {
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // The block holds the screen weakly and does nothing if it is gone after the delay. The delegate
  // is told first, so its rebuild is requested before the dismissal begins.
  core::Queue::main().asyncAfter(0.2, [weak] {
    auto me = std::static_pointer_cast<VideoEditScreen>(weak.lock());
    if (!me) return;
    if (auto d = me->delegate_.lock()) d->updateVideoComposition();
    me->doCleanupAndDismissViewController();
  });
}

void VideoEditScreen::doCleanupAndDismissViewController() {
  vEditToolContainer->disableVideoReelUpdate();
  resetApplyToAllButton();
  thumbnails.reinit(nullptr);
  makePlayerDeactive();
  if (networkObserver_) net::NetworkMonitor::shared().removeObserver(networkObserver_);
  // Zeroed so that the destructor does not remove the same observer again.
  networkObserver_ = 0;
  std::weak_ptr<SingleVideoPlayerView> player = videoplayer_;
  // The item is removed in the completion, after the dismissal, so the video does not vanish while
  // the screen is still visible. The weak pointer allows for a player that is already destroyed.
  dismissViewController(true, [player] {
    if (auto p = player.lock()) p->removeCurrentPlayerItemFromPlayer();
  });
}

// ---- Filters ----

void VideoEditScreen::loadFilterData() { loadFilterDataCount(); }

// Refreshes the counts and gives the strip the one for the current category. The strip reloads
// only when the counts came from the catalogue.
void VideoEditScreen::loadFilterDataCount() {
  bool fromCatalogue = selection.loadFilterDataCount(*FilterCatalogue::shared());
  filterCollectionView->intNumberOfCell = selection.countOf(selection.intCategory);
  if (fromCatalogue) filterCollectionView->reloadData();
}

void VideoEditScreen::reInitFilterCategoryView() {
  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  // The selection is read from the clip first, because the three assignments below copy from it;
  // the reloads come last and draw the new values.
  if (clip) selection.reInitFrom(*clip);
  filterCollectionView->intCategory = selection.intCategory;
  filterCollectionView->intSelectedCell = selection.intFilter;
  categoryCollectionView->intSelectedCell = selection.intCategory;
  filterCollectionView->reloadData();
  categoryCollectionView->reloadData();
}

void VideoEditScreen::setInitialFilterSelection() {
  // Set before categorySelected, because the strip switch reads lastSelectedPath in its final step
  // to scroll to the chosen filter.
  filterCollectionView->lastSelectedPath = ui::IndexPath::forItem(static_cast<int>(selection.selectedFilter), 0);
  categorySelected(selection.selectedCategoryOfFilter);
}

void VideoEditScreen::categorySelected(int64_t category) {
  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  // Takes the selection's writes when there is no active clip, so the strip can still switch
  // category; it is discarded on return.
  reelforge::VideoProperty scratch;
  bool wrote = selection.categorySelected(category, clip ? *clip : scratch);
  (void)wrote;
  switchFilterStrip(category);
}

// Switches category in two batch updates: the first reloads the section with no cells, and its
// completion sets the new count and reloads again. This way the cells of one category are gone
// before those of the next are inserted.
void VideoEditScreen::switchFilterStrip(int64_t c) {
  auto strip = filterCollectionView;
  strip->intNumberOfCell = 0;
  strip->intCategory = c;
  strip->intSelectedCell = selection.intFilter;
  categoryCollectionView->setSelectedCategoryCellAtIndex(c);
  auto& app = ui::Application::shared();
  // Touches stay off across both updates, so no second switch can be tapped in between. One
  // endIgnoringInteractionEvents balances this call, either in the early return below or in the
  // second completion.
  app.beginIgnoringInteractionEvents();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  strip->performBatchUpdates(
      [strip] { strip->reloadSections({0}); },
      [weak, c](bool) {
        auto me = std::static_pointer_cast<VideoEditScreen>(weak.lock());
        if (!me) {
          // Needed even though the screen is gone: the setting belongs to the application, and
          // touches would otherwise stay off for the next screen.
          ui::Application::shared().endIgnoringInteractionEvents();
          return;
        }
        auto s = me->filterCollectionView;
        s->intNumberOfCell = me->selection.countOf(c);
        s->intCategory = c;
        s->performBatchUpdates([s] { s->reloadSections({0}); },
                               [weak, c](bool finished) {
                                 // Comes before the weak pointer is tested, so touches return
                                 // whether or not the screen still exists.
                                 ui::Application::shared().endIgnoringInteractionEvents();
                                 auto me = std::static_pointer_cast<VideoEditScreen>(weak.lock());
                                 if (!me) return;
                                 auto s = me->filterCollectionView;
                                 auto last = s->lastSelectedPath;
                                 // Scrolls to the last selected cell only in the category that
                                 // owns the selected filter; in another category the same row
                                 // would be a different filter.
                                 if (finished && c == me->selection.selectedCategoryOfFilter && last) {
                                   // The stored row can exceed the current count: row 12 in a
                                   // strip of 10 cells is logged and not scrolled to.
                                   if (last->row() < s->intNumberOfCell) {
                                     s->scrollToItemAtIndexPath(
                                         *last, ui::CollectionViewScrollPosition::CenteredHorizontally, true);
                                     return;
                                   }
                                   core::log("CRASH ISSUE:\nCatagory {} => {} {}", c, last->row(), s->intNumberOfCell);
                                   return;
                                 }
                                 // Other categories, and a strip without a selection, go back to
                                 // their beginning.
                                 s->scrollRectToVisible({0, 0, 1, 1}, true);
                               });
      });
}

std::string VideoEditScreen::getFilterNameForIndex(int64_t row) { return filterName(selection.intCategory, row); }

// The category comes from the selection and only the row from the strip, so both must refer to the
// same category when cells are drawn.
reelforge::Image VideoEditScreen::getThumbnailForFilterIndex(int64_t row, const reelforge::Image& image) {
  return thumbnails.thumbnail(selection.intCategory, row, image);
}

void VideoEditScreen::filterImage(const reelforge::Image& image) {
  auto dc = SNVLDataController::sharedInstance()->getDataController();
  // Glitch filters work without a lookup image, so null is stored and the image of an earlier
  // category does not stay in effect.
  dc->setLookUpImage(selection.intCategory == kGlitchCategory ? nullptr : image);
}

void VideoEditScreen::filterSelected(int64_t row) {
  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  if (!clip) return;
  // When the selection answers false, the apply-to-all state and playback are left as they were.
  if (!selection.filterSelected(row, *clip)) return;
  // A new choice cancels an earlier press of the button, which was meant for the previous filter.
  resetApplyToAllButton();
  if (!videoplayer_->isPlayerActive) videoplayer_->playAction();
}

void VideoEditScreen::btnApplyFilterToAllPressed() {
  // Only records the wish; applySelectedFilter reads it later and then updates all clips instead
  // of one.
  selection.applyToAllPressed = true;
  applyToAllButton->setEnabled(false);
  applyToAllButton->setAlpha(0.2);
}

void VideoEditScreen::resetApplyToAllButton() {
  selection.applyToAllPressed = false;
  applyToAllButton->setEnabled(true);
  applyToAllButton->setAlpha(1.0);
}

// Writes the selected filter into the data controller, for the current clip or for all of them,
// and reports to the delegate which it was. Glitch filters have their own calls without a
// category.
void VideoEditScreen::applySelectedFilter() {
  makePlayerDeactive();
  auto dc = SNVLDataController::sharedInstance()->getDataController();
  bool all = selection.applyToAllPressed;
  if (selection.intCategory == kGlitchCategory) {
    all ? dc->updateAllVideoPropertyWithAppliedGLitchFilter(selection.selectedFilter)
        : dc->updateVideoPropertyWithAppliedGLitchFilter(selection.selectedFilter);
  } else {
    // A negative category is passed on as 0: max(-1, 0) gives 0.
    int64_t category = std::max<int64_t>(selection.intCategory, 0);
    all ? dc->updateAllVideoPropertyWithAppliedFilterCategory(category, selection.selectedFilter)
        : dc->updateVideoPropertyWithAppliedFilterCategory(category, selection.selectedFilter);
  }
  if (auto d = delegate_.lock()) d->didFinshApplyingFilter(all);
}

// ---- Player ----

std::shared_ptr<media::MutableAudioMix> VideoEditScreen::getAudioMixFor(const media::Asset& composition) {
  // Both values come from the copy made in viewWillAppear; without a copy the mix is made as for a
  // clip with no audio track.
  bool hasAudio = curVideoProperty && curVideoProperty->boolHasAudioTrack;
  bool varispeed = curVideoProperty && curVideoProperty->shouldUseAudioTimePitchAlgorithm;
  return previewAudioMix(composition, hasAudio, varispeed);
}

// Builds the preview over the whole asset so that the trim can be widened again. The active record
// is opened to its full length while the composition is made, then its trim is put back. For a
// clip trimmed to 2-6 s of 10 s, the composition covers 0-10 s and the record ends with 2, 6 and a
// duration of 4 s.
void VideoEditScreen::createPlayerForSlomo() {
  dataCtrl = reelforge::DataController::allocInit();
  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  if (!clip || !clip->avVideoAsset) return;
  // Must be copied before the times below are overwritten, as it is the only place that still
  // holds the trim.
  auto kept = std::dynamic_pointer_cast<reelforge::VideoProperty>(clip->copy());
  core::Time whole = clip->avVideoAsset->duration();
  clip->timeStart = core::Time::zero();
  clip->timeEnd = whole;
  clip->timeDuration = clip->timeEnd - clip->timeStart;
  clip->timeStartWithTranx = core::Time::zero();
  clip->timeDurationWithTranx = clip->timeDuration;
  clip->timeDurationSpeedAdjusted = clip->timeDuration;
  // The slow-motion range is updated after the times are widened and before the composition is
  // made, so the composition sees the range of the full clip.
  if (clip->mediaPropertyType == reelforge::kMediaPropertyTypeSlowMoVideo)
    if (auto slow = std::dynamic_pointer_cast<reelforge::SlowMoVideoProperty>(clip)) slow->updateSlowMoRange();
  dataCtrl->createVideoComposition();
  // Kept so that updatePlayer and updateVideoPlayerAudioMix can use it again without composing
  // anew.
  lastComposition_ = dataCtrl->getVideoCompositionProperty();
  if (kept) {
    clip->timeStart = kept->timeStart;
    clip->timeEnd = kept->timeEnd;
    // Computed again from the restored start and end, so the three values agree.
    clip->timeDuration = clip->timeEnd - clip->timeStart;
    clip->timeStartWithTranx = kept->timeStartWithTranx;
    clip->timeDurationWithTranx = kept->timeDurationWithTranx;
    clip->timeDurationSpeedAdjusted = kept->timeDurationSpeedAdjusted;
  }
  updatePlayer();
}

// Loads the kept composition into the player with a fresh audio mix. It does nothing until
// createPlayerForSlomo has made a composition, so it can be called early.
void VideoEditScreen::updatePlayer() {
  if (!lastComposition_ || !lastComposition_->avComposition) return;
  if (lastComposition_->avVideoComposition)
    lastComposition_->avVideoComposition->renderSize = dataCtrl->getRenderSize();
  auto mix = getAudioMixFor(*lastComposition_->avComposition);
  videoplayer_->updatePlayerAndPlayerItemWithAsset(lastComposition_->avComposition,
                                                   lastComposition_->avVideoComposition, mix, true);
  // Runs after the player has been given its asset and mix, so the volume is checked against what
  // now plays.
  vEditToolContainer->checkVolume();
}

// Changes only the mix of the current item, so playback keeps its item and position. Without an
// item, as during a mask export, there is nothing to change.
void VideoEditScreen::updateVideoPlayerAudioMix() {
  if (!lastComposition_ || !lastComposition_->avComposition || !videoplayer_->avPlayerItem) return;
  videoplayer_->avPlayerItem->setAudioMix(getAudioMixFor(*lastComposition_->avComposition));
}

// ---- Tool bar host ----

bool VideoEditScreen::isAIEffectToolSelected() {
  // The first test keeps two null pointers from comparing equal, which would report the tool as
  // selected before any choice.
  return vEditToolContainer->toolSelected && vEditToolContainer->toolSelected == vEditToolContainer->btnToolAiEffect;
}

// A title that matches none of the three names gets the trim panel, and "Trim" itself arrives
// there too.
std::shared_ptr<ui::View> VideoEditScreen::panelForTool(const std::string& title) {
  if (title == "Filters") return filterView;
  if (title == "Volume") return viewVolumePanel;
  if (title == "AIEffect") return viewAIEffect;
  return viewTrimPanel;
}

void VideoEditScreen::panelWillShow(const std::string&) {
  // Scrolls and reloads whichever panel is about to show, so the filter strips are current when
  // they appear.
  filterCollectionView->scrollToLastSelectedFilter();
  filterCollectionView->reloadData();
  categoryCollectionView->reloadData();
}

void VideoEditScreen::hideAIEffectIndicatorViews() {
  // The delegate may be gone or unset; the dot on this screen is hidden in either case.
  if (auto d = delegate_.lock()) d->hideAIEffectIndicatorView();
  aiEffectIndicator->setHidden(true);
}

}  // namespace sonvelle
