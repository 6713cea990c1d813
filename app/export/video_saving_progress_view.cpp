/*
 * Builds the saving overlay in code and registers it under a nib name, so that loadFromNib gets it
 * as it would a designed nib. The builder creates the views at the origin, and layoutSubviews
 * places them from the current bounds. setProgress then updates the ring and the label through
 * weak outlets, skipping either one if it is gone.
 */
#include "app/export/video_saving_progress_view.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/ui/font.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {
// Used for the ring's size and again in layoutSubviews, where it sets how far down the cancel
// button sits.
constexpr double kRingSide = 120;
constexpr double kCancelWidth = 160;
constexpr double kCancelHeight = 44;

// The nib's views: a dimmed full-screen view, the ring with its label in the middle, the
// cancel button in its container below.
std::vector<std::shared_ptr<ui::View>> buildNib(ui::ViewController*) {
  auto view = std::make_shared<VideoSavingProgressView>(core::Rect::make(0, 0, 375, 667));
  view->setBackgroundColor(ui::Color(0, 0, 0, 0.75));
  view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  auto ring = std::make_shared<ui::RoundProgressView>(core::Rect::make(0, 0, kRingSide, kRingSide));
  auto label = std::make_shared<ui::Label>(core::Rect::make(0, 0, kRingSide, 30));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setFont(ui::Font::boldSystemFont(24));
  label->setTextColor(ui::Color::whiteColor());
  auto container = std::make_shared<ui::View>(core::Rect::make(0, 0, kCancelWidth, kCancelHeight));
  auto cancel = ui::Button::buttonWithType(ui::ButtonType::Custom);
  cancel->setFrame(container->bounds());
  cancel->setTitle("Cancel", ui::ControlStateNormal);
  cancel->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  cancel->layer()->setBorderColor(ui::Color(1, 1, 1, 0.6));
  cancel->layer()->setBorderWidth(1);
  cancel->setCornerRadius(kCancelHeight / 2);
  container->addSubview(cancel);
  view->addSubview(ring);
  view->addSubview(label);
  view->addSubview(container);
  // The outlets are weak, so after this function returns it is the view tree that keeps these
  // views alive.
  view->viewSaveProgress = ring;
  view->lblSaveProgress = label;
  view->btnSaveCancel = cancel;
  return {view};
}
}  // namespace

void VideoSavingProgressView::registerNib() {
  // loadFromNib registers on each call, and the flag keeps that to a single registration, even
  // across threads.
  static std::once_flag once;
  std::call_once(once, [] { ui::Nib::registerNib(kNibName, buildNib); });
}

std::shared_ptr<VideoSavingProgressView> VideoSavingProgressView::loadFromNib() {
  registerNib();
  auto objects = ui::Nib::instantiate(kNibName);
  return objects.empty() ? nullptr : std::dynamic_pointer_cast<VideoSavingProgressView>(objects.front());
}

VideoSavingProgressView::VideoSavingProgressView(const core::Rect& frame) : ui::View(frame) {}

void VideoSavingProgressView::setProgress(double progress, bool animated) {
  if (auto ring = viewSaveProgress.lock()) ring->setProgress(static_cast<float>(progress), animated);
  double percent = std::trunc(progress * 100);
  // NaN and infinity show as 0%. The clamp keeps the cast within range where long has 32 bits.
  long whole = std::isfinite(percent) ? static_cast<long>(std::clamp(percent, -1e9, 1e9)) : 0;
  if (auto label = lblSaveProgress.lock()) label->setText(fmt::format("{}%", whole));
  core::log("Saving progress {}", progress);
}

void VideoSavingProgressView::layoutSubviews() {
  core::Rect b = bounds();
  auto ring = viewSaveProgress.lock();
  auto label = lblSaveProgress.lock();
  auto cancel = btnSaveCancel.lock();
  if (ring) ring->setCenter({b.midX(), b.midY() - 30});
  if (label) label->setCenter({b.midX(), b.midY() - 30});
  // Moves the container, since the button only fills it. At 375x667 the ring ends at y 363.5 and
  // the container, centred at 433.5, starts at 411.5.
  if (cancel && cancel->superview()) cancel->superview()->setCenter({b.midX(), b.midY() + kRingSide / 2 + 40});
}

}  // namespace sonvelle
