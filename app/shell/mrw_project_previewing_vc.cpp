/*
 * Builds a full-screen video preview by hand and drives it through the view life cycle. loadView
 * creates the views and keeps weak references to the player and thumbnail, viewDidLoad shows the
 * still and sizes both, and viewDidAppear starts playback. Every later restart, whether at the end
 * of the video or on return to the app, goes through the same resetPlayer. The root view owns the
 * subviews, so each method locks its weak reference and skips the work when the view is gone.
 */
#include "app/shell/mrw_project_previewing_vc.h"

#include "app/services/device_detector.h"
#include "platform/core/time.h"
#include "platform/ui/navigation_controller.h"

namespace sonvelle {

std::shared_ptr<MRWProjectPreviewingVC> MRWProjectPreviewingVC::make() {
  return std::make_shared<MRWProjectPreviewingVC>();
}

// The interface file: a black screen, the player and the thumbnail over it, a close button.
void MRWProjectPreviewingVC::loadView() {
  auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
  root->setBackgroundColor(ui::Color::blackColor());
  auto player = std::make_shared<PlayerView>();
  auto thumbnail = std::make_shared<ui::ImageView>();
  thumbnail->setContentMode(ui::ContentMode::ScaleAspectFit);
  auto close = ui::Button::buttonWithType(ui::ButtonType::System);
  close->setTitle("Close", ui::ControlStateNormal);
  close->setFrame({root->bounds().size.width - 76, 28, 64, 32});
  close->setAutoresizingMask(ui::FlexibleLeftMargin);
  // The screen owns the view, which owns the button and its handler, so a strong capture here
  // would keep the screen alive for good.
  std::weak_ptr<MRWProjectPreviewingVC> weakSelf = std::static_pointer_cast<MRWProjectPreviewingVC>(shared_from_this());
  close->addTarget(this, "btnClosePressed:", ui::ControlEventTouchUpInside, [weakSelf](ui::Control&, const ui::Event*) {
    if (auto self = weakSelf.lock()) self->btnClosePressed();
  });
  root->addSubview(player);
  root->addSubview(thumbnail);
  root->addSubview(close);
  videoPlayer = player;
  imgViewVideoThumbnail = thumbnail;
  setView(root);
}

void MRWProjectPreviewingVC::viewDidLoad() {
  if (auto thumbnail = imgViewVideoThumbnail.lock()) {
    thumbnail->setImage(imgVideoThumbnail);
    thumbnail->setHidden(false);
  }
  initialSetting();
}

// The square's side is the view's width: on a 375 by 667 view the player ends up at y = (667 -
// 375) / 2 = 146. The thumbnail copies the frame last, after centring, so that the still covers
// the video exactly.
void MRWProjectPreviewingVC::initialSetting() {
  auto player = videoPlayer.lock();
  if (!player) return;
  core::Size size = view()->bounds().size;
  player->setFrame({0, 0, size.width, size.width});
  player->setCenter({size.width / 2, size.height / 2});
  // Optional: without a set-up function the player is still placed and connected, just not loaded
  // here.
  if (createPlayer) createPlayer(*player);
  player->viewCtrlDelegate = std::static_pointer_cast<MRWProjectPreviewingVC>(shared_from_this());
  if (auto thumbnail = imgViewVideoThumbnail.lock()) thumbnail->setFrame(player->frame());
}

void MRWProjectPreviewingVC::viewDidAppear(bool) { resetPlayer(); }

void MRWProjectPreviewingVC::resetPlayer() {
  if (auto player = videoPlayer.lock()) {
    player->seekTime(core::Time::zero());
    player->play();
  }
  auto thumbnail = imgViewVideoThumbnail.lock();
  // A hidden thumbnail means the first fade has finished, so later loops restart the video without
  // fading again.
  if (!thumbnail || thumbnail->isHidden()) return;
  ui::View::animate(
      kThumbnailFadeSeconds, [&] { thumbnail->setAlpha(0); },
      [weakThumbnail = std::weak_ptr<ui::ImageView>(thumbnail)](bool) {
        if (auto t = weakThumbnail.lock()) t->setHidden(true);
      });
}

void MRWProjectPreviewingVC::btnClosePressed() {
  // Outside a navigation stack there is nothing to pop and the press has no effect.
  if (auto* navigation = navigationController()) navigation->popViewController(true);
}

std::vector<PreviewAction> MRWProjectPreviewingVC::previewActionItems() {
  // The actions hold the screen weakly: once it is gone they do nothing.
  std::weak_ptr<MRWProjectPreviewingVC> weakSelf = std::static_pointer_cast<MRWProjectPreviewingVC>(shared_from_this());
  return {
      {"Edit",
       [weakSelf] {
         auto self = weakSelf.lock();
         auto delegate = self ? self->pPreviewDelegate.lock() : nullptr;
         if (delegate) delegate->editPreviewedProject();
       }},
      {"Delete",
       [weakSelf] {
         auto self = weakSelf.lock();
         auto delegate = self ? self->pPreviewDelegate.lock() : nullptr;
         if (delegate) delegate->deletePreviewedProject();
       }},
  };
}

bool MRWProjectPreviewingVC::prefersStatusBarHidden() const { return !DeviceDetector::isNotchIPhone(); }

}  // namespace sonvelle
