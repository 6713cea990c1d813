/*
 * Builds a gradient screen with a centred icon and pulses the icon until told to stop. Appearing
 * schedules the first pulse after 0.1 s, and an optional repeating timer restarts it from the
 * icon's own size. The view tree owns the icon while the controller holds it weakly; the delayed
 * and timed blocks hold the controller weakly, so they do not keep a closed screen alive.
 */
#include "app/shell/animated_launch_screen_vc.h"

#include "app/services/app_bundle.h"
#include "platform/core/queue.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/layer.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {
constexpr double kIconSide = 120;
}

std::shared_ptr<ui::View> makeLaunchBackground(const core::Rect& frame) {
  auto root = std::make_shared<ui::View>(frame);
  auto gradient = std::make_shared<ui::GradientLayer>();
  gradient->setColors({ui::Color(254 / 255.0, 140 / 255.0, 0, 1), ui::Color(248 / 255.0, 54 / 255.0, 0, 1)});
  gradient->setStartPoint({0, 0});
  gradient->setEndPoint({1, 1});
  gradient->setFrame(root->bounds());
  root->layer()->addSublayer(gradient);
  root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  return root;
}

AnimatedLaunchScreenVC::~AnimatedLaunchScreenVC() {
  if (timer_) timer_->invalidate();
}

void AnimatedLaunchScreenVC::loadView() {
  const core::Rect screen = ui::Screen::main().bounds();
  auto root = makeLaunchBackground(screen);
  auto icon = std::make_shared<ui::ImageView>(AppBundle::image("launch_icon"));
  // On a 390 by 844 screen the origin is (135, 362).
  icon->setFrame(
      core::Rect::make((screen.width() - kIconSide) / 2, (screen.height() - kIconSide) / 2, kIconSide, kIconSide));
  icon->setContentMode(ui::ContentMode::ScaleAspectFit);
  // With all four margins flexible and the size fixed, the icon stays centred when the root is
  // resized.
  icon->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                            ui::FlexibleBottomMargin);
  root->addSubview(icon);
  imgViewIcon = icon;
  setView(root);
}

void AnimatedLaunchScreenVC::viewDidLoad() { view()->setAlpha(1); }

void AnimatedLaunchScreenVC::viewWillAppear(bool) {
  if (auto icon = imgViewIcon.lock()) icon->setTransform(core::AffineTransform::identity());
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().asyncAfter(kPulseDelay, [weak] {
    if (auto self = std::static_pointer_cast<AnimatedLaunchScreenVC>(weak.lock())) self->applyAnimation();
  });
}

void AnimatedLaunchScreenVC::applyAnimation() {
  auto icon = imgViewIcon.lock();
  // Covers a call before loadView has run or after the view tree has let the icon go.
  if (!icon) return;
  // Every run starts the pulse afresh from the icon's own size, so the flips neither pile up
  // endless animations nor start from the grown size (which would not pulse at all).
  stopAllAnimations();
  ui::View::performWithoutAnimation([&] { icon->setTransform(core::AffineTransform::identity()); });
  // Growing takes 0.5 s and the reverse another 0.5 s, so a 120-point icon reaches 144 and is back
  // after 1 s. The 2 s flip therefore comes after two full pulses.
  ui::View::animate(kPulseSeconds, 0,
                    ui::AnimationOptionCurveEaseOut | ui::AnimationOptionRepeat | ui::AnimationOptionAutoreverse,
                    [&] { icon->setTransform(core::AffineTransform::makeScale(kPulseScale, kPulseScale)); });
}

// Clearing the old timer first means repeated enabling leaves one timer running. Disabling stops
// only the restarts; a pulse already running goes on until stopAllAnimations.
void AnimatedLaunchScreenVC::enableAnimation(bool enable) {
  if (timer_) timer_->invalidate();
  timer_.reset();
  if (!enable) return;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  timer_ = core::Timer::scheduled(kFlipInterval, true, [weak](core::Timer& timer) {
    if (auto self = std::static_pointer_cast<AnimatedLaunchScreenVC>(weak.lock()))
      self->flipIcon();
    else
      timer.invalidate();
  });
}

void AnimatedLaunchScreenVC::stopAllAnimations() {
  if (auto icon = imgViewIcon.lock()) icon->layer()->removeAllAnimations();
}

// Only the alpha changes: the view stays in its tree at alpha 0, and taking it away is up to the
// block. An empty block is allowed.
void AnimatedLaunchScreenVC::dismissVC(std::function<void()> completion) {
  auto root = view();
  ui::View::animate(
      kDismissSeconds, 0, ui::AnimationOptionCurveEaseOut, [&] { root->setAlpha(0); },
      [completion = std::move(completion)](bool) {
        if (completion) completion();
      });
}

void registerAnimatedLaunchScreenScene() {
  ui::Storyboard::registerViewController(AnimatedLaunchScreenVC::kStoryboard, AnimatedLaunchScreenVC::kIdentifier,
                                         [](ui::Storyboard&) { return std::make_shared<AnimatedLaunchScreenVC>(); });
}

}  // namespace sonvelle
