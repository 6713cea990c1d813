/*
 * Runs the home screen and the start-up sequence that begins on it. The first appearance puts the
 * launch video over home; its end starts the configuration fetch, and either the answer or a
 * fallback timer leads to the tasks that remove the video and start the picker check, music and
 * promotions. Guards keep the steps from running twice, and those in the anonymous namespace last
 * for the whole process. Project work is handed to projectFlow_, which viewDidLoad must create
 * before the appearance and notification methods use it. Delayed start-up work holds the
 * controller weakly and stops if it has gone.
 */
#include "app/shell/all_project_view_controller.h"

#include "app/services/app_storyboard.h"
#include "app/services/event_tracker.h"
#include "app/services/mrw_app_idle_handler.h"
#include "app/services/project_manager.h"
#include "app/services/remote_config_manager.h"
#include "app/shell/animated_launch_screen_vc.h"
#include "app/shell/app_delegate.h"
#include "app/shell/video_launch_screen_vc.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/user_defaults.h"
#include "platform/photos/authorization.h"
#include "platform/sys/store_review.h"

namespace sonvelle {

namespace {

// The per-process once-guards.
bool firstAppearanceDone = false;
// Set by the first playerReachEnd, whether the video ended or could not be loaded, so the
// configuration fetch starts once.
bool mainClipEndSeen = false;
// Allows one review request per process, even if the "AskForRating" default is set again.
bool ratingAsked = false;

// showTitle indexes this table and checks against a literal 3, so a new title needs that bound
// changed too.
constexpr const char* kTitles[] = {"", "", "My Projects"};

}  // namespace

// The guards outlive any controller; unless they are reset, a second test in the same process
// would get neither the launch video nor the fetch.
void AllProjectViewController::resetForTesting() {
  firstAppearanceDone = false;
  mainClipEndSeen = false;
  ratingAsked = false;
}

AllProjectViewController::AllProjectViewController() { setTitle("Picker Screen"); }

AllProjectViewController::~AllProjectViewController() {
  // The observers capture a bare this, so they must be gone before the object is.
  core::NotificationCenter::defaultCenter().removeObserversFor(this);
}

void AllProjectViewController::viewDidLoad() {
  ThemeSupportedViewController::viewDidLoad();
  ShellNeighbours::shared()->loadRequiredAIEffectsData();

  projectFlow_ = HomeProjectFlow::make();
  if (auto section = viewProjectsSection.lock()) {
    auto grid = projectFlow_->makeProjectGrid(*this, section->bounds());
    if (grid) {
      // The grid starts with the section's bounds and then stretches with it, since the section
      // may be resized by later layout.
      grid->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
      section->addSubview(grid);
    }
    // Held weakly: the section owns the grid as its subview. A null grid simply leaves this empty,
    // and updateMyProjectSection then has nothing to hide.
    colViewProject = grid;
  }
  // As the navigation delegate, home is asked for push and pop animations in
  // animationControllerForOperation.
  if (auto navigation = navigationController())
    navigation->delegate = std::dynamic_pointer_cast<ui::NavigationControllerDelegate>(shared_from_this());
  // Through home's own base: a screen derived from home may listen through a second one.
  std::shared_ptr<ProjectStateChangeListener> listener =
      std::static_pointer_cast<AllProjectViewController>(shared_from_this());
  ProjectManager::shared()->setProjectStateChangeListener(listener);

  // Must exist before the first viewWillAppear, whose adjustViews uses it without a null check.
  imgViewSelectedProj = std::make_shared<ui::ImageView>();
  if (auto title = lblMainTitle.lock()) title->setTextColor(ui::Color::whiteColor());
  // Stays hidden until viewDidAppear shows it.
  view()->setHidden(true);

  ShellNeighbours::shared()->createDirectoryAtPath("Filters");
  observeNotifications();
  ShellNeighbours::shared()->setPromoMusicDelegate(this);
  if (auto settings = btnSettings.lock()) settings->setExclusiveTouch(true);
}

// The trailing this in each call names the observer's owner, which is what the destructor passes
// to remove them all.
void AllProjectViewController::observeNotifications() {
  auto& center = core::NotificationCenter::defaultCenter();
  center.addObserver(
      kMusicPromoClickedNotification, nullptr, [this](const core::Notification& n) { promoMusicPressed(n); }, this);
  center.addObserver(
      kCurrentProjectPositionChanged, nullptr,
      [this](const core::Notification&) { actionForCurrentProjectPositionChanged(); }, this);
  center.addObserver(
      kHomeButtonPressed, nullptr, [this](const core::Notification&) { actionForHomeButtonPressed(); }, this);
}

void layoutHomeInterface(AllProjectViewController& home);

void AllProjectViewController::viewDidLayoutSubviews() {
  // This runs on every layout pass, so whatever is set here has to bear being set again.
  ThemeSupportedViewController::viewDidLayoutSubviews();
  layoutHomeInterface(*this);
  if (auto button = btnCreateNew.lock())
    button->setGradientColor(ui::Color(254 / 255.0, 140 / 255.0, 0, 1), ui::Color(248 / 255.0, 54 / 255.0, 0, 1),
                             false);
  if (auto area = viewCreateNew.lock()) area->setGradientColor(ui::Color(0, 0, 0, 0), ui::Color(0, 0, 0, 0.6), true);
}

void AllProjectViewController::adjustViews() {
  if (auto button = btnCreateNew.lock()) {
    button->setCornerRadius(10);
    button->setClipsToBounds(true);
  }
  imgViewSelectedProj->layer()->setBorderWidth(2);
  imgViewSelectedProj->layer()->setBorderColor(ui::Color::whiteColor());
}

void AllProjectViewController::viewWillAppear(bool animated) {
  ThemeSupportedViewController::viewWillAppear(animated);
  // Settles the bounds first, because the launch screen copies them as its frame.
  view()->layoutIfNeeded();
  projectFlow_->disableContentInsetAdjustment();
  // Coming back to home skips this block, so the launch video is not replayed and the saved
  // projects are not loaded again.
  if (!firstAppearanceDone) {
    firstAppearanceDone = true;
    // If the video cannot be loaded, this goes straight on to the fetch. The tasks after it still
    // arrive later through the main queue, so the projects are loaded before the picker check
    // looks at them.
    presentAnimatedLaunchScreen(true);
    loadAllSavedProjects();
    adjustViews();
  }
  MRWAppIdleHandler::setIdleTimerDisabled(false);
  // Done on each appearance, as projects may have been added or deleted since the last one.
  updateMyProjectSection();
  selectedProjectVC.reset();
}

void AllProjectViewController::viewDidAppear(bool animated) {
  ThemeSupportedViewController::viewDidAppear(animated);
  view()->setHidden(false);
  EventTracker::tagEvent("Screen", {{"NAME", "home"}});
  auto& defaults = core::UserDefaults::standard();
  // Only the stored value 2 goes further, and writing 3 at once keeps later appearances from
  // reporting again. The write precedes the new-user test, so other users move on to 3 as well,
  // without an event.
  if (defaults.integerForKey(kUserViewsHomeScreen) != 2) return;
  defaults.setInteger(kUserViewsHomeScreen, 3);
  auto app = AppDelegate::sharedInstance();
  if (app && app->isNewUser()) {
    EventTracker::tagEvent("NEW_USER_VIEWED_HOME_SCREEN_TWICE");
    // Sent in addition to the event above, not in place of it.
    if (app->isFirstLaunch()) EventTracker::tagEvent("NEW_USER_VIEWED_HOME_SCREEN_TWICE_IN_FIRST_LAUNCH");
  }
}

void AllProjectViewController::loadAllSavedProjects() {
  auto manager = ProjectManager::shared();
  // The returned list is dropped; the call is made for its effect on the manager. The grid reloads
  // last, so that it draws from the updated projects.
  manager->allProjets();
  manager->updateRequriedElements();
  projectFlow_->reloadProjects();
}

void AllProjectViewController::updateMyProjectSection() {
  bool empty = ProjectManager::shared()->allProjets().empty();
  // Hides the section around the grid, not just the grid, and does nothing while the grid is in no
  // view.
  if (auto grid = colViewProject.lock(); grid && grid->superview()) grid->superview()->setHidden(empty);
  // The section's heading goes with it.
  if (auto heading = view()->viewWithTag(kTagProjectsHeading)) heading->setHidden(empty);
  // Hidden whether or not there are projects.
  if (auto button = btnSeeAllProjects.lock()) button->setHidden(true);
}

// ---- Launch video and the start-up fetch ----

void AllProjectViewController::presentAnimatedLaunchScreen(bool present) {
  if (present) {
    auto launch = std::dynamic_pointer_cast<VideoLaunchScreenVC>(
        AppStoryboard::storyboard(VideoLaunchScreenVC::kStoryboard)
            ->viewControllerByStoryboardID(VideoLaunchScreenVC::kIdentifier));
    // Null both when the storyboard gives nothing and when it gives another class. Calling
    // playerReachEnd by hand then stands in for the video's end, without which start-up would wait
    // for ever.
    if (!launch) {
      core::log("The launch video could not be loaded; starting without it");
      playerReachEnd();
      return;
    }
    videoLaunchScreenVC = launch;
    launch->view()->setFrame(view()->bounds());
    // The link by which the video's end reaches playerReachEnd.
    launch->viewCtrlDelegate = std::dynamic_pointer_cast<ViewControllerProtocol>(shared_from_this());
    // Containment order: adopt the child, add its view, then tell it that the move is complete.
    addChildViewController(launch);
    view()->addSubview(launch->view());
    launch->didMoveToParentViewController(this);
    return;
  }
  // Nothing to take down when the video was not loaded or has already been removed.
  if (!videoLaunchScreenVC) return;
  videoLaunchScreenVC->removePlayers();
  videoLaunchScreenVC->view()->removeFromSuperview();
  videoLaunchScreenVC->removeFromParentViewController();
  videoLaunchScreenVC.reset();
}

void AllProjectViewController::removeFalseLaunchScreenWithAnimation() {
  // This copy, captured by both blocks, keeps the launch controller alive until its fade has
  // ended, even if the member is cleared meanwhile.
  auto launch = animatedLaunchScreenVC;
  if (!launch) return;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  ui::View::animate(
      kFalseLaunchFadeSeconds, [launch] { launch->view()->setAlpha(0); },
      [weak, launch](bool) {
        // The launch view is taken out before home is checked, so it goes even when home no longer
        // exists.
        launch->view()->removeFromSuperview();
        launch->removeFromParentViewController();
        auto self = std::static_pointer_cast<AllProjectViewController>(weak.lock());
        if (!self) return;
        // Cleared only if it is still the same screen, as another may have been put there during
        // the fade.
        if (self->animatedLaunchScreenVC == launch) self->animatedLaunchScreenVC.reset();
        self->setNeedsStatusBarAppearanceUpdate();
      });
}

void AllProjectViewController::playerReachEnd() {
  if (mainClipEndSeen) return;
  mainClipEndSeen = true;
  requestToStartFetchRemoteConfig();
}

void AllProjectViewController::requestToStartFetchRemoteConfig() {
  std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
  // Sets a limit on the wait. Whichever comes first, this timer or the answer below, starts the
  // tasks, and runTasksOnce ignores the other.
  core::Queue::main().asyncAfter(kFetchFallbackSeconds, [weakSelf] {
    if (auto self = std::static_pointer_cast<AllProjectViewController>(weakSelf.lock())) self->checkRemoteConfigFetch();
  });
  auto& config = RemoteConfigManager::sharedInstance();
  config.fetchedData(false);
  // The success flag is ignored: a failed refresh must also let start-up go on, with whatever
  // configuration there is.
  config.refreshConfig([weakSelf](bool) {
    // The answer comes on the configuration client's thread; the guard lives on the main one.
    core::Queue::main().async([weakSelf] {
      if (auto self = std::static_pointer_cast<AllProjectViewController>(weakSelf.lock())) self->runTasksOnce();
    });
  });
}

void AllProjectViewController::checkRemoteConfigFetch() {
  core::log("checkRemoteConfigFetch");
  runTasksOnce();
}

void AllProjectViewController::runTasksOnce() {
  // Needs no lock, since both the timer and the answer arrive on the main queue.
  if (remoteConfigFetched) return;
  remoteConfigFetched = true;
  taskAfterRemoteConfigFetch();
}

void AllProjectViewController::taskAfterRemoteConfigFetch() {
  core::log("taskAfterRemoteConfigFetch");
  auto& config = RemoteConfigManager::sharedInstance();
  config.fetchedData(true);
  config.tagEvent();
  std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
  // The launch video is taken down here and not before, so it covers home through the fetch or the
  // fallback wait and this delay as well.
  core::Queue::main().asyncAfter(kTasksDelaySeconds, [weakSelf] {
    auto self = std::static_pointer_cast<AllProjectViewController>(weakSelf.lock());
    if (!self) return;
    self->checkPickerPresentingCondition();
    self->presentAnimatedLaunchScreen(false);
    ShellNeighbours::shared()->startMusicCatalogue();
    self->initDynamicContentView();
  });
}

void AllProjectViewController::checkPickerPresentingCondition() {
  bool noProjects = ProjectManager::shared()->allProjets().empty();
  // Only an outright denial counts against the picker; a user who has not been asked yet passes.
  bool notDenied = photos::Authorization::authorizationStatus() != photos::AuthorizationStatus::Denied;
  if (noProjects && notDenied && RemoteConfigManager::sharedInstance().showPickerOnFirstLaunch())
    projectFlow_->embedPicker(2, false);
}

// ---- Promotions ----

void AllProjectViewController::initDynamicContentView() {
  std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
  // Both callbacks share this lookup. It holds home weakly, so a promotion source that outlives
  // home does not keep it alive.
  auto self = [weakSelf] { return std::static_pointer_cast<AllProjectViewController>(weakSelf.lock()); };
  PromotionSource::shared()->readOnce(
      [self](const std::vector<PromotionInfo>& promotions) {
        // An empty first list embeds nothing; the viewer is then made by promotionsChanged once
        // promotions turn up.
        if (auto home = self(); home && !promotions.empty()) home->embedPromotionViewer(promotions);
      },
      [self](const std::vector<PromotionInfo>& promotions) {
        if (auto home = self()) home->promotionsChanged(promotions);
      });
}

void AllProjectViewController::embedPromotionViewer(const std::vector<PromotionInfo>& promotions) {
  auto host = viewPromotionContainer.lock();
  if (!host) return;
  auto viewer = PromotionSource::shared()->embedInView(host, promotions);
  // Held weakly, so promotionsChanged can find the viewer gone and embed a new one.
  contentViewer = viewer;
  if (viewer) viewer->setAutoScrollEnable(false);
}

void AllProjectViewController::promotionsChanged(const std::vector<PromotionInfo>& promotions) {
  auto viewer = contentViewer.lock();
  // Three outcomes: an empty list tells an existing viewer to clear itself, a filled one updates
  // the viewer, and a filled one without a viewer embeds it.
  if (promotions.empty()) {
    if (viewer) viewer->contentDidEmpty();
    return;
  }
  if (viewer)
    viewer->updateContentViewerWithContents(promotions);
  else
    embedPromotionViewer(promotions);
}

// ---- Settings ----

std::shared_ptr<ui::ViewController> AllProjectViewController::settingsController() {
  // Built on first use and then kept, so reopening settings shows the same controller. If loading
  // fails the member stays null and the next call tries again.
  if (!settingsVc) {
    settingsVc = AppStoryboard::storyboard(PlaceholderSettingsViewController::kStoryboard)
                     ->viewControllerByStoryboardID(PlaceholderSettingsViewController::kIdentifier);
    // A screen that is not a SettingsScreen is still shown, but gets no delegate and no table
    // reload.
    if (auto* screen = dynamic_cast<SettingsScreen*>(settingsVc.get()))
      screen->setSettingDelegate(std::dynamic_pointer_cast<SettingDelegate>(shared_from_this()));
  }
  return settingsVc;
}

void AllProjectViewController::drawerButtonPressed() {
  showSettings();
  EventTracker::tagEvent("Clicked", {{"screen name", "home"}, {"button name", "menu button"}});
}

void AllProjectViewController::showSettings() {
  auto settings = settingsController();
  if (!settings) return;
  // Remembered for closeSettings, which slides down from this same frame.
  settingsFrame_ = view()->bounds();
  settings->view()->setFrame(settingsFrame_);
  addChildViewController(settings);
  view()->addSubview(settings->view());
  settings->didMoveToParentViewController(this);
  settings->view()->setAlpha(0);
  core::Rect lowered = settingsFrame_;
  // On a view 800 points high the screen starts at y = 600, fully clear, then rises to 0 while
  // fading in. The start values must be set before animate, which takes them as its starting
  // point.
  lowered.origin.y += settingsFrame_.size.height * 0.75;
  settings->view()->setFrame(lowered);
  if (auto* screen = dynamic_cast<SettingsScreen*>(settings.get())) screen->reloadTable();
  core::Rect target = settingsFrame_;
  ui::View::animate(kSettingsSlideSeconds, [settings, target] {
    settings->view()->setAlpha(1);
    settings->view()->setFrame(target);
  });
}

void AllProjectViewController::closeSettings() {
  auto settings = settingsVc;
  if (!settings) return;
  core::Rect down = settingsFrame_;
  // Moves down by the full height, 0 to 800 on a view 800 high, so the screen leaves the bottom
  // edge entirely.
  down.origin.y += settingsFrame_.size.height;
  ui::View::animate(
      kSettingsSlideSeconds, [settings, down] { settings->view()->setFrame(down); },
      [settings](bool) {
        // Removed only after the slide, or it would vanish at once. settingsVc still holds the
        // controller for the next opening.
        settings->view()->removeFromSuperview();
        settings->removeFromParentViewController();
      });
}

// ---- Small operations ----

void AllProjectViewController::showRating() {
  core::Queue::main().asyncAfter(0.2, [] {
    auto& defaults = core::UserDefaults::standard();
    // Read after the delay, not when showRating is called, so a flag set in between still counts.
    if (!defaults.boolForKey("AskForRating")) return;
    if (!ratingAsked) {
      ratingAsked = true;
      sys::StoreReview::shared()->requestReview();
    }
    // Cleared even when this process has already asked, so the flag does not carry over to the
    // next launch.
    defaults.setBool("AskForRating", false);
  });
}

void AllProjectViewController::showTitle(int index) {
  if (index >= 0 && index < 3) setMainTitle(kTitles[index]);
}

void AllProjectViewController::setMainTitle(const std::string& text) {
  auto label = lblMainTitle.lock();
  // An unchanged title returns early; otherwise each repeated call would make it blink out and
  // fade in again.
  if (!label || label->text() == text) return;
  label->setAlpha(0);
  label->setText(text);
  ui::View::animate(0.2, [label] { label->setAlpha(1); });
}

std::shared_ptr<ui::Image> AllProjectViewController::screenshot() { return view()->snapshotImage(false, 0); }

// ---- Notifications and the project flow ----

void AllProjectViewController::actionForCurrentProjectPositionChanged() {
  core::log("CurrentProjectPositionChanged => Reload Thumbs");
  projectFlow_->reloadGrid();
}

void AllProjectViewController::actionForHomeButtonPressed() { projectFlow_->actionAfterFinishTransition(); }

void AllProjectViewController::promoMusicPressed(const core::Notification& notification) {
  // No behaviour is asked for; the category is logged so the link can be traced.
  core::log("Music promotion pressed: {}", notification.userInfo["CATEGORY_NAME"].stringValue());
}

void AllProjectViewController::projectCreatedWithImage(const reelforge::Image& image) {
  projectFlow_->projectCreatedWithImage(image);
}

void AllProjectViewController::projectCreationCompleteWithSuccess(bool success) {
  projectFlow_->projectCreationCompleteWithSuccess(success);
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> AllProjectViewController::animationControllerForOperation(
    ui::NavigationController&, ui::NavigationOperation operation, ui::ViewController* from, ui::ViewController* to) {
  // Null leaves the navigation controller to its standard transition.
  return projectFlow_ ? projectFlow_->animationControllerForOperation(operation, from, to) : nullptr;
}

}  // namespace sonvelle
