/*
 * Slides a warning banner down into view, lets it rest and slides it out again.
 * photosLimitationWarning starts the slide in, whose completion sets a timer, which in turn calls
 * resetAnimation to slide out, restore the limit text and hide the view. The steps hold the banner
 * weakly between them, so it must be owned by a shared_ptr for the chain to go on.
 */
#include "snapwell/limit_banner.h"

#include <fmt/format.h>

namespace snapwell {

namespace {
constexpr double kSlide = 0.5, kStay = 2.0;
}

std::string limitText(long limit) { return fmt::format("{} items at a time.", limit); }

LimitBanner::LimitBanner(const core::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color{217 / 255.0, 95 / 255.0, 33 / 255.0, 1});
  lblLimitationWarning = std::make_shared<ui::Label>(bounds());
  lblLimitationWarning->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  lblLimitationWarning->setTextAlignment(ui::TextAlignment::Center);
  lblLimitationWarning->setTextColor(ui::Color::whiteColor());
  lblLimitationWarning->setFont(ui::Font::systemFont(14, ui::FontWeight::Semibold));
  addSubview(lblLimitationWarning);
  setHidden(true);
}

// A pending timer must not outlive the banner it was set for.
LimitBanner::~LimitBanner() {
  if (timer_) timer_->invalidate();
}

void LimitBanner::setLimit(long limit) {
  limit_ = limit;
  lblLimitationWarning->setText(limitText(limit));
}

void LimitBanner::photosLimitationWarning() {
  // A warning while one shows restarts the wait; the old timer must not pull the new one out.
  if (timer_) timer_->invalidate();
  setHidden(false);
  auto size = frame().size;
  // Starts exactly one banner height above the top edge, so a 60-point banner begins at y = -60.
  setFrame({{0, -size.height}, size});
  std::weak_ptr<ui::View> weak = weak_from_this();
  ui::View::animate(
      kSlide,
      [this, size] {
        setFrame({{0, 0}, size});
      },
      [weak](bool) {
        auto self = std::static_pointer_cast<LimitBanner>(weak.lock());
        if (!self) return;
        // If a second warning began during the first slide, the earlier completion may have set a
        // timer already; replacing it leaves one pending slide out.
        if (self->timer_) self->timer_->invalidate();
        self->timer_ = core::Timer::scheduled(kStay, false, [weak](core::Timer&) {
          if (auto self = std::static_pointer_cast<LimitBanner>(weak.lock())) self->resetAnimation();
        });
      });
}

void LimitBanner::resetAnimation() {
  auto size = frame().size;
  std::weak_ptr<ui::View> weak = weak_from_this();
  ui::View::animate(
      kSlide,
      [this, size] {
        setFrame({{0, -size.height}, size});
      },
      [weak](bool) {
        auto self = std::static_pointer_cast<LimitBanner>(weak.lock());
        if (!self) return;
        // A text from setMessage thus lasts for one showing.
        self->lblLimitationWarning->setText(limitText(self->limit_));
        self->setHidden(true);
      });
}

}  // namespace snapwell
