#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/services/mrw_gradient_button.h"
#include "app/services/project_state_change_listener.h"
#include "app/services/shell_neighbours.h"
#include "app/services/theme_supported_view_controller.h"
#include "app/services/view_controller_protocol.h"
#include "app/shell/home_project_flow.h"
#include "app/shell/settings_screen.h"
#include "platform/core/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"

namespace sonvelle {

class AnimatedLaunchScreenVC;
class VideoLaunchScreenVC;

inline constexpr const char* kMusicPromoClickedNotification = "MUSIC_PROMO_CLICKED_NOTIFICATION";
inline constexpr const char* kCurrentProjectPositionChanged = "kCurrentProjectPositionChanged";
inline constexpr const char* kHomeButtonPressed = "kHomeButtonPressed";
inline constexpr const char* kUserViewsHomeScreen = "USER_VIEWS_HOME_SCREEN";
// Views of home's storyboard scene found by tag.
inline constexpr int kTagProjectsHeading = 301;

// The home screen and root of the main navigation: the saved projects, "create new", the
// settings button and the promotion area. On its first appearance the launch video lies over
// it; the end of the video's main clip starts the remote-configuration fetch, after which the
// start-up tasks run once.
class AllProjectViewController : public ThemeSupportedViewController,
                                 public ViewControllerProtocol,
                                 public ProjectStateChangeListener,
                                 public SettingDelegate,
                                 public ui::NavigationControllerDelegate {
public:
  static constexpr const char* kStoryboard = "AllProjectViewController";
  static constexpr const char* kIdentifier = "AllProjectViewController";
  static constexpr double kFetchFallbackSeconds = 12.0;
  static constexpr double kTasksDelaySeconds = 0.2;
  static constexpr double kSettingsSlideSeconds = 0.3;
  static constexpr double kFalseLaunchFadeSeconds = 0.3;

  AllProjectViewController();
  ~AllProjectViewController() override;

  void loadView() override;  // the storyboard's views and outlets
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void loadAllSavedProjects();
  void adjustViews();
  void updateMyProjectSection();

  // From the launch video: its main clip ended.
  void playerReachEnd() override;
  void requestToStartFetchRemoteConfig();
  void checkRemoteConfigFetch();
  void taskAfterRemoteConfigFetch();
  void checkPickerPresentingCondition();
  void presentAnimatedLaunchScreen(bool present);
  // Fades the icon launch screen held here out over 0.3 s, then removes it. Home never holds
  // one (the launch video took its place), so nothing calls this.
  void removeFalseLaunchScreenWithAnimation();
  void initDynamicContentView();

  void drawerButtonPressed();
  void showSettings();
  void closeSettings() override;
  void showRating();
  void setMainTitle(const std::string& text);
  void showTitle(int index);

  void actionForCurrentProjectPositionChanged();
  void actionForHomeButtonPressed();
  void promoMusicPressed(const core::Notification& notification);

  void projectCreatedWithImage(const reelforge::Image& image) override;
  void projectCreationCompleteWithSuccess(bool success) override;
  std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForOperation(
      ui::NavigationController&, ui::NavigationOperation operation, ui::ViewController* from,
      ui::ViewController* to) override;

  std::shared_ptr<ui::Image> screenshot();

  // Outlets.
  std::weak_ptr<ui::View> colViewProject;  // the grid (made by the project flow)
  std::weak_ptr<ui::View> viewProjectsSection;
  std::weak_ptr<ui::Label> lblMainTitle;
  std::weak_ptr<MRWGradienView> viewCreateNew;
  std::weak_ptr<MRWGradientButton> btnCreateNew;
  std::weak_ptr<ui::View> viewTopBar;
  std::weak_ptr<ui::Button> btnSettings;
  std::weak_ptr<ui::View> viewPromotionContainer;
  std::weak_ptr<ui::Button> btnSeeAllProjects;

  std::shared_ptr<ui::ImageView> imgViewSelectedProj;
  int64_t intSelectedProject = 0;
  core::Rect rectSelectedImg;
  std::shared_ptr<ui::ViewController> viewController;     // the editor, made when first opened
  std::shared_ptr<ui::ViewController> selectedProjectVC;  // the project preview while shown
  // Weak: the host view keeps the carousel alive, and a carousel that slid away is gone.
  std::weak_ptr<PromotionViewer> contentViewer;
  std::shared_ptr<ui::ViewController> settingsVc;
  std::shared_ptr<VideoLaunchScreenVC> videoLaunchScreenVC;
  std::shared_ptr<AnimatedLaunchScreenVC> animatedLaunchScreenVC;
  bool boolShouldDisablePickerShowingOption = false;
  bool remoteConfigFetched = false;

  std::shared_ptr<HomeProjectFlow> projectFlow() const { return projectFlow_; }

  // The once-per-process guards (first appearance, first end of the main clip) and the
  // rating prompt's once.
  static void resetForTesting();

private:
  void observeNotifications();
  void embedPromotionViewer(const std::vector<PromotionInfo>& promotions);
  void promotionsChanged(const std::vector<PromotionInfo>& promotions);
  std::shared_ptr<ui::ViewController> settingsController();
  void runTasksOnce();

  std::shared_ptr<HomeProjectFlow> projectFlow_;
  core::Rect settingsFrame_;
};

}  // namespace sonvelle
