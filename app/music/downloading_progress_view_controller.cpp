/*
 * Covers the screen while a track downloads, showing the progress and offering a cancel. The owner
 * sets bgImage and delegate before the view loads, then feeds fractions from 0 to 1 into
 * setProgress, which updates the ring and the label and sends the completion event once. A cancel
 * goes to the delegate, then the overlay fades and takes itself off its superview. Reaching 1 does
 * not fade it; that takes a call to fadeOutView.
 */
#include "app/music/downloading_progress_view_controller.h"

#include <cmath>
#include <cstdio>

#include "app/services/event_tracker.h"
#include "platform/core/queue.h"

namespace sonvelle {

namespace {
const ui::Color kAccent = ui::Color::rgb255(255, 103, 0);
}

DownloadingProgressViewController::DownloadingProgressViewController() { setTitle("DownloadingProgress Screen"); }

void DownloadingProgressViewController::loadView() {
  // Subviews are added back to front: snapshot, dimming layer, ring, percentage, button. All but
  // the dimming layer and the ring get their frames in viewWillLayoutSubviews.
  auto root = std::make_shared<ui::View>(core::Rect::make(0, 0, 375, 667));
  root->setBackgroundColor(ui::Color::blackColor());
  imgBackground = std::make_shared<ui::ImageView>();
  imgBackground->setContentMode(ui::ContentMode::ScaleAspectFill);
  root->addSubview(imgBackground);
  auto dim = std::make_shared<ui::View>();
  dim->setBackgroundColor(ui::Color::blackColor().withAlpha(0.6));
  dim->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  dim->setFrame(root->bounds());
  root->addSubview(dim);
  viewLoading = std::make_shared<CircularProgressView>(core::Rect::make(0, 0, 140, 140));
  root->addSubview(viewLoading);
  lblPercentage = std::make_shared<ui::Label>();
  lblPercentage->setTextColor(ui::Color::whiteColor());
  lblPercentage->setTextAlignment(ui::TextAlignment::Center);
  lblPercentage->setFont(ui::Font::boldSystemFont(20));
  root->addSubview(lblPercentage);
  btnCancel = ui::Button::buttonWithType(ui::ButtonType::Custom);
  btnCancel->setTitle("Cancel", ui::ControlStateNormal);
  btnCancel->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  root->addSubview(btnCancel);
  setView(root);
}

void DownloadingProgressViewController::viewDidLoad() {
  viewLoading->setHidden(true);
  lblPercentage->setHidden(true);
  viewLoading->setTintColor(kAccent);
  // The image is read once here, so a bgImage set after loading would not show.
  imgBackground->setImage(bgImage);
  // The button belongs to this controller, so its handler holds the controller weakly to avoid a
  // cycle.
  std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
  btnCancel->addTarget(this, "btnCancelPressed", ui::ControlEventTouchUpInside,
                       [weakSelf](ui::Control&, const ui::Event*) {
                         if (auto self = std::static_pointer_cast<DownloadingProgressViewController>(weakSelf.lock()))
                           self->btnCancelPressed();
                       });
  EventTracker::tagEvent("MS_DOWNLOAD_STARTED");
}

void DownloadingProgressViewController::viewWillAppear(bool) { viewLoading->setHidden(false); }

void DownloadingProgressViewController::viewWillLayoutSubviews() {
  core::Rect b = view()->bounds();
  imgBackground->setFrame(b);
  viewLoading->setCenter({b.midX(), b.midY()});
  // The ring is 140 high, so it ends 70 below the middle and the label starts 10 below that.
  lblPercentage->setFrame(core::Rect::make(0, b.midY() + 80, b.size.width, 30));
  btnCancel->setFrame(core::Rect::make(b.midX() - 60, b.size.height - 120, 120, 44));
}

void DownloadingProgressViewController::setProgress(double progress) {
  // Progress may arrive before the overlay has been shown, and the label and ring exist only once
  // the view is loaded.
  loadViewIfNeeded();
  lblPercentage->setHidden(false);
  // Casting NaN or infinity to int is undefined, so those show 0. The cast truncates: 0.456 shows
  // "45 %".
  int percent = std::isfinite(progress) ? static_cast<int>(progress * 100) : 0;
  lblPercentage->setText(std::to_string(percent) + " %");
  viewLoading->setHidden(false);
  viewLoading->setProgress(static_cast<float>(progress * 100));
  // Only an exact 1 counts as done: 0.999 shows "99 %" and sends no event.
  if (progress == 1.0 && !completedSent_) {
    completedSent_ = true;
    downloadCompleted();
  }
}

void DownloadingProgressViewController::downloadCompleted() { EventTracker::tagEvent("MS_DOWNLOAD_COMPLETED"); }

void DownloadingProgressViewController::btnCancelPressed() {
  if (auto d = delegate.lock()) d->downloadCancelPressed();
  fadeOutView();
  EventTracker::tagEvent("MS_DOWNLOAD_CANCELED");
}

void DownloadingProgressViewController::fadeOutView() {
  // The overlay keeps itself alive until it has faded and left its window.
  auto self = shared_from_this();
  // Waits 0.2 seconds, then fades for 0.5, so the overlay leaves after about 0.7.
  core::Queue::main().asyncAfter(0.2, [self] {
    ui::View::animate(
        0.5, [self] { self->view()->setAlpha(0); }, [self](bool) { self->view()->removeFromSuperview(); });
  });
}

}  // namespace sonvelle
