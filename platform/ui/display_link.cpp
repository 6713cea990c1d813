#include "platform/ui/display_link.h"

#include "platform/core/clock.h"
#include "platform/core/timer.h"

namespace ui {

std::shared_ptr<DisplayLink> DisplayLink::displayLinkWithTarget(Action action) {
  return std::make_shared<DisplayLink>(std::move(action));
}

DisplayLink::~DisplayLink() = default;

void DisplayLink::addToMainRunLoop() {
  if (added_ || !valid_) return;
  added_ = true;
  if (!paused_) startTimer();
}

void DisplayLink::invalidate() {
  valid_ = false;
  stopTimer();
  action_ = nullptr;
}

void DisplayLink::setPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  if (paused)
    stopTimer();
  else if (added_ && valid_)
    startTimer();
}

void DisplayLink::startTimer() {
  stopTimer();
  // As on the platform, the run loop keeps an added link (and its action) alive until it is
  // invalidated or paused.
  auto self = shared_from_this();
  timer_ = core::Timer::scheduled(duration(), true, [self](core::Timer&) { self->frame(); });
}

void DisplayLink::stopTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void DisplayLink::frame() {
  timestamp_ = core::Clock::current().now();
  // A copy: the action may invalidate the link, which drops the action.
  if (auto action = action_) action(*this);
}

}  // namespace ui
