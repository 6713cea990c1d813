#pragma once

#include <functional>
#include <memory>

#include "platform/core/timer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// A launch screen of the app icon pulsing (storyboard "AnimatedLaunchScreenVC"). Nothing
// presents it: the launch video stands in its place.
class AnimatedLaunchScreenVC : public ui::ViewController {
public:
  static constexpr const char* kStoryboard = "AnimatedLaunchScreenVC";
  static constexpr const char* kIdentifier = "AnimatedLaunchScreenVC";
  static constexpr double kPulseDelay = 0.1;
  static constexpr double kPulseSeconds = 0.5;
  static constexpr double kPulseScale = 1.2;
  static constexpr double kFlipInterval = 2.0;
  static constexpr double kDismissSeconds = 0.5;

  ~AnimatedLaunchScreenVC() override;

  std::weak_ptr<ui::ImageView> imgViewIcon;

  void loadView() override;  // the storyboard's background and centred icon
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool prefersStatusBarHidden() const override { return true; }

  // The icon grows to 1.2 and back, ease-out, over and over.
  void applyAnimation();
  // Stops the flip timer; YES starts it again, repeating every 2.0 s.
  void enableAnimation(bool enable);
  void flipIcon() { applyAnimation(); }
  void stopAllAnimations();
  // Fades the screen out over 0.5 s, then runs the block.
  void dismissVC(std::function<void()> completion);

private:
  std::shared_ptr<core::Timer> timer_;
};

// The launch nib's orange gradient over `frame`, shared by the launch screens so that they
// meet without a jump.
std::shared_ptr<ui::View> makeLaunchBackground(const core::Rect& frame);

void registerAnimatedLaunchScreenScene();

}  // namespace sonvelle
