/*
 * Shows a still image or a frame animation inside a view. Setters store their value and ask for a
 * redraw, and draw() then asks displayedImage() what to paint. While animating, a repeating timer
 * calls tick(), which derives the frame index from the layer clock and requests a redraw only when
 * the index changes.
 */
#include "platform/ui/image_view.h"

#include <cmath>

#include "platform/core/timer.h"

namespace ui {

ImageView::ImageView() : ImageView(core::Rect{}) {}
ImageView::ImageView(const core::Rect& frame) : View(frame) { setUserInteractionEnabled(false); }
ImageView::ImageView(std::shared_ptr<Image> image) : ImageView(core::Rect{}) {
  // The frame is set from the image's size in points before the pointer is moved away below.
  if (image) setFrame(core::Rect{{0, 0}, image->size()});
  setImage(std::move(image));
}
ImageView::~ImageView() {
  if (timer_) timer_->invalidate();
}

void ImageView::setImage(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}
void ImageView::setHighlightedImage(std::shared_ptr<Image> image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}
void ImageView::setHighlighted(bool h) {
  highlighted_ = h;
  setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<std::shared_ptr<Image>> images) {
  animationImages_ = std::move(images);
  if (animationImages_.empty()) stopAnimating();
  setNeedsDisplay();
}
void ImageView::setHighlightedAnimationImages(std::vector<std::shared_ptr<Image>> images) {
  highlightedAnimationImages_ = std::move(images);
  setNeedsDisplay();
}

const std::vector<std::shared_ptr<Image>>& ImageView::currentFrames() const {
  // Highlighting switches lists only if there are highlighted frames; otherwise the normal ones
  // keep playing.
  return highlighted_ && !highlightedAnimationImages_.empty() ? highlightedAnimationImages_ : animationImages_;
}

double ImageView::cycleSeconds() const {
  // Without a duration, 12 frames take 12 / 30 = 0.4 seconds.
  return animationDuration > 0 ? animationDuration : currentFrames().size() / 30.0;
}

void ImageView::startAnimating() {
  if (currentFrames().empty()) return;
  // Drops the timer of an earlier run, so a restart never leaves two timers ticking.
  stopAnimating();
  animating_ = true;
  animationStart_ = layerClock_.currentTime();
  frame_ = 0;
  // Ticks only redraw; the frame shown is worked out from the layer clock, so coalesced ticks
  // never slow the cycle down and a paused clock holds the frame.
  std::weak_ptr<View> weakSelf = weak_from_this();
  // One tick per frame. The interval is fixed here, so a duration changed later affects tick() but
  // not how often it runs.
  double interval = cycleSeconds() / static_cast<double>(currentFrames().size());
  timer_ = core::Timer::scheduled(interval, true, [weakSelf](core::Timer& timer) {
    auto self = std::static_pointer_cast<ImageView>(weakSelf.lock());
    if (!self) return timer.invalidate();
    self->tick();
  });
  setNeedsDisplay();
}

void ImageView::stopAnimating() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  if (!animating_) return;
  animating_ = false;
  frame_ = 0;
  setNeedsDisplay();
}

void ImageView::tick() {
  const auto& frames = currentFrames();
  if (frames.empty()) return stopAnimating();
  double cycle = cycleSeconds();
  double elapsed = layerClock_.currentTime() - animationStart_;
  double cycles = cycle > 0 ? elapsed / cycle : 0;
  // A small tolerance keeps a tick landing exactly on a frame boundary on that frame.
  cycles += 1e-9;
  // With a repeat count of 3 the animation ends once three full cycles have passed; 0 skips the
  // check.
  if (animationRepeatCount > 0 && cycles >= animationRepeatCount) return stopAnimating();
  double within = cycles - std::floor(cycles);
  // With 4 frames and a 2 second cycle, 2.75 seconds is 1.375 cycles; the remainder 0.375 * 4 =
  // 1.5 selects frame 1. The cap guards against rounding up to the list's size.
  size_t next = std::min(frames.size() - 1, static_cast<size_t>(within * static_cast<double>(frames.size())));
  if (next != frame_) {
    frame_ = next;
    setNeedsDisplay();
  }
}

std::shared_ptr<Image> ImageView::displayedImage() const {
  if (isAnimating()) {
    const auto& frames = currentFrames();
    // The list may have been replaced by a shorter one since the last tick, so the index is
    // capped.
    if (!frames.empty()) return frames[std::min(frame_, frames.size() - 1)];
  }
  return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
}

void ImageView::draw(const core::Rect&) {
  auto img = displayedImage();
  if (!img) return;
  core::Rect r = rectForContentMode(contentMode(), bounds(), img->size());
  // The tint affects only template images, and without a current context nothing is drawn.
  img->drawInRect(currentContext(), r, 1.0, tintColor());
}

// The offered size is ignored. The still image decides, then the first animation frame;
// highlighted pictures do not count.
core::Size ImageView::sizeThatFits(core::Size) const {
  if (image_) return image_->size();
  if (!animationImages_.empty() && animationImages_.front()) return animationImages_.front()->size();
  return {};
}
core::Size ImageView::intrinsicContentSize() const {
  core::Size s = sizeThatFits({});
  // With neither image nor frames the answer is -1 by -1, not the default size that sizeThatFits
  // gives.
  return image_ || !animationImages_.empty() ? s : core::Size{-1, -1};
}

}  // namespace ui
