/*
 * Fills the storyboard and nib registries with factories that build screens in code, and defines a
 * plain settings page used as a fallback. A factory runs when its scene is requested, not at
 * registration, so registering early is cheap. Order matters around settings: the real scene is
 * registered first and the fallback is added only if that storyboard is still unknown.
 * Registration also installs the shared promotion source.
 */
#include "app/shell/shell_scenes.h"

#include "app/services/app_info.h"
#include "app/shell/all_project_view_controller.h"
#include "app/shell/all_side_menu.h"
#include "app/shell/animated_launch_screen_vc.h"
#include "app/shell/dynamic_content_viewer.h"
#include "app/shell/faq_view_controller.h"
#include "app/shell/navigation_drawer.h"
#include "app/shell/section_header.h"
#include "app/shell/settings_view_controller.h"
#include "app/shell/tutorial_view_controller.h"
#include "app/shell/settings_screen.h"
#include "app/shell/video_launch_screen_vc.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {

// The launch nib: the colours and title of the launch video's first frame, so that the two
// meet without a jump.
std::vector<std::shared_ptr<ui::View>> makeLaunchScreen(ui::ViewController*) {
  return {makeLaunchBackground(ui::Screen::main().bounds())};
}

}  // namespace

void PlaceholderSettingsViewController::loadView() {
  auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
  root->setBackgroundColor(ui::Color(0.11, 0.11, 0.12, 1));
  auto title = std::make_shared<ui::Label>(core::Rect::make(20, 60, 300, 34));
  title->setText("Settings");
  title->setFont(ui::Font::systemFont(28, ui::FontWeight::Bold));
  title->setTextColor(ui::Color::whiteColor());
  root->addSubview(title);
  auto close = std::make_shared<ui::Button>();
  // The 60-point button starts 76 points from the right edge, which leaves a 16-point margin. On a
  // root 375 wide it spans 299 to 359.
  close->setFrame(core::Rect::make(root->bounds().size.width - 76, 60, 60, 34));
  // Lets the left margin stretch, so the button keeps its distance from the right edge when the
  // root changes width.
  close->setAutoresizingMask(ui::FlexibleLeftMargin);
  close->setTitle("Close", ui::ControlStateNormal);
  close->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  // The handler captures this without a guard, so the button must not outlive the controller that
  // holds its view.
  close->addTarget(this, "closePressed:", ui::ControlEventTouchUpInside,
                   [this](ui::Control&, const ui::Event*) { closePressed(); });
  root->addSubview(close);
  setView(root);
}

void PlaceholderSettingsViewController::closePressed() {
  // The page doesn't close itself. It asks its delegate, and a press has no effect once that
  // delegate is gone.
  if (auto delegate = delegate_.lock()) delegate->closeSettings();
}

void registerShellScenes() {
  std::string main = AppInfo::defaultStoryboardName();
  // registerTutorialScenes falls back to the same name, so change both together or the tutorial
  // ends up in a different storyboard from the navigation controller.
  if (main.empty()) main = "Main";
  ui::Storyboard::registerViewController(
      main, "NavigationController",
      [](ui::Storyboard&) {
        auto navigation = std::make_shared<ui::NavigationController>();
        navigation->setNavigationBarHidden(true);
        return navigation;
      },
      true);
  ui::Storyboard::registerViewController(AllProjectViewController::kStoryboard, AllProjectViewController::kIdentifier,
                                         [](ui::Storyboard&) { return std::make_shared<AllProjectViewController>(); });
  ui::Storyboard::registerViewController(VideoLaunchScreenVC::kStoryboard, VideoLaunchScreenVC::kIdentifier,
                                         [](ui::Storyboard&) { return std::make_shared<VideoLaunchScreenVC>(); });
  registerSettingsScene();
  registerTutorialScenes();
  registerFAQScenes();
  // Built and registered, though no screen opens them.
  registerSideMenuScene();
  registerNavigationDrawerNibs();
  registerAnimatedLaunchScreenScene();
  registerSectionHeaderNib();
  // Must stay after registerSettingsScene(). Checked earlier, the storyboard would look absent and
  // the placeholder would be registered as well.
  if (!ui::Storyboard::exists(PlaceholderSettingsViewController::kStoryboard))
    ui::Storyboard::registerViewController(
        PlaceholderSettingsViewController::kStoryboard, PlaceholderSettingsViewController::kIdentifier,
        [](ui::Storyboard&) { return std::make_shared<PlaceholderSettingsViewController>(); });
  ui::Nib::registerNib("LaunchScreen", makeLaunchScreen);
  // Replaces whatever source was set before, so a caller that wants its own has to install it
  // after this function returns.
  PromotionSource::setShared(std::make_shared<CarouselPromotionSource>());
}

}  // namespace sonvelle
