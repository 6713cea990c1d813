/*
 * Shows an audio file's waveform and lets the user zoom, scroll and scrub it. Setting a URL loads
 * a context, which resets the view; changes to the zoom, the type or the highlight then ask for a
 * layout, and the layout pass either places the existing picture or starts a new render. A render
 * may cover more than the zoom window, so a small move can reuse it. Results come back through the
 * main queue and count only if their operation is still the one in progress. The same image is
 * shown twice, the second copy tinted for progress and clipped to the highlight.
 */
#include "app/music/wq_waveform_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/ui/application.h"

namespace sonvelle {

namespace {

// Equal bounds count as contained.
bool contains(WQSampleRange outer, WQSampleRange inner) {
  return outer.lowerBound <= inner.lowerBound && inner.upperBound <= outer.upperBound;
}

bool within(double v, std::pair<double, double> r) { return v >= r.first && v <= r.second; }

}  // namespace

std::shared_ptr<WQWaveformView> WQWaveformView::make(const core::Rect& frame) {
  auto view = std::make_shared<WQWaveformView>(frame);
  // Not done in the constructor, because shared_from_this() needs a shared pointer that already
  // owns the view. The setters use the subviews made here, so views must come from make().
  view->installSubviewsAndGestures();
  return view;
}

WQWaveformView::WQWaveformView(const core::Rect& frame) : ui::View(frame) {}

WQWaveformView::~WQWaveformView() {
  // The worker holds its own reference to the operation, so dropping ours would not stop the
  // render.
  if (inProgress_) inProgress_->cancel();
}

void WQWaveformView::installSubviewsAndGestures() {
  imageView_ = std::make_shared<ui::ImageView>(core::Rect::zero());
  imageView_->setContentMode(ui::ContentMode::ScaleToFill);
  imageView_->setTintColor(wavesColor_);
  highlightedImage_ = std::make_shared<ui::ImageView>(core::Rect::zero());
  highlightedImage_->setContentMode(ui::ContentMode::ScaleToFill);
  highlightedImage_->setTintColor(progressColor_);
  clipping_ = std::make_shared<ui::View>(core::Rect::zero());
  clipping_->setClipsToBounds(true);

  addSubview(imageView_);
  clipping_->addSubview(highlightedImage_);
  // Added after the plain image so that the progress copy is drawn over it.
  addSubview(clipping_);
  // The picture's frame reaches beyond the view whenever the render covers more than the zoom.
  setClipsToBounds(true);

  // The recognisers hold their delegate weakly: share this view's lifetime.
  std::shared_ptr<ui::GestureRecognizerDelegate> self(shared_from_this(), this);
  // The view owns its recognisers, so a strong pointer in their handlers would be a cycle that
  // keeps the view alive.
  std::weak_ptr<WQWaveformView> weak = std::static_pointer_cast<WQWaveformView>(shared_from_this());
  pinch_ = std::make_shared<ui::PinchGestureRecognizer>([weak](ui::GestureRecognizer& g) {
    if (auto v = weak.lock()) v->handlePinchGesture(static_cast<ui::PinchGestureRecognizer&>(g));
  });
  pinch_->delegate = self;
  addGestureRecognizer(pinch_);
  pan_ = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& g) {
    if (auto v = weak.lock()) v->handlePanGesture(static_cast<ui::PanGestureRecognizer&>(g));
  });
  pan_->delegate = self;
  addGestureRecognizer(pan_);
  tap_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
    if (auto v = weak.lock()) v->handleTapGesture(static_cast<ui::TapGestureRecognizer&>(g));
  });
  addGestureRecognizer(tap_);
}

void WQWaveformView::setAudioURL(std::optional<core::URL> url) {
  audioURL_ = url;
  if (!url) {
    core::log("WQWaveformView received nil audioURL");
    setAudioContext(nullptr);
    return;
  }
  loadingInProgress_ = true;
  tellDelegate([&](auto& d) { d.waveformViewWillLoad(*this); });
  // The strong pointer keeps the view alive until the load has reported.
  auto self = std::static_pointer_cast<WQWaveformView>(shared_from_this());
  const std::string text = url->absoluteString();
  WQAudioContext::loadAudioContext(*url, [self, text](std::shared_ptr<WQAudioContext> context) {
    // The completion may run at once on the calling thread or later on a worker. Posting to the
    // main queue in both cases keeps the view's state on one thread.
    core::Queue::main().async([self, text, context] {
      // The last URL set wins: a load for a replaced URL is dropped.
      if (!self->audioURL_ || self->audioURL_->absoluteString() != text) return;
      if (!context) core::log("WQWaveformView failed to load URL: {}", text);
      // A failed load takes the same path: the null context clears the old picture, and the
      // delegate is still told that loading ended.
      self->setAudioContext(context);
      self->loadingInProgress_ = false;
      self->tellDelegate([&](auto& d) { d.waveformViewDidLoad(*self); });
    });
  });
}

void WQWaveformView::setAudioContext(std::shared_ptr<WQAudioContext> context) {
  audioContext_ = std::move(context);
  imageView_->setImage(nullptr);
  highlightedImage_->setImage(nullptr);
  zoomSamples_ = {0, totalSamples()};
  highlightedSamples_.reset();
  // Cancelling stops the callback; a result already waiting in the main queue is dropped by
  // applyRenderResult(), since inProgress_ no longer matches it.
  if (inProgress_) inProgress_->cancel();
  inProgress_.reset();
  cached_.reset();
  // Gives the new file a fresh try, because while this flag is set renderCacheState() asks for no
  // render.
  renderForCurrentAssetFailed_ = false;
  setNeedsDisplay();
  setNeedsLayout();
}

void WQWaveformView::setInProgressWaveformRenderOperation(std::shared_ptr<WQWaveformRenderOperation> op) {
  // The comparison keeps an operation from being cancelled when it is set again.
  if (inProgress_ && inProgress_ != op) inProgress_->cancel();
  inProgress_ = std::move(op);
}

void WQWaveformView::setHighlightedSamples(std::optional<WQSampleRange> range) {
  highlightedSamples_ = range;
  const double length = static_cast<double>(totalSamples());
  if (!(length > 0)) return;
  const double s = range ? static_cast<double>(range->lowerBound) / length : 0;
  // The end is the last highlighted frame, hence the minus one. For {250, 501} of 1000 frames in a
  // view 200 wide, s is 0.25 and e is 0.5, so the clip starts at 50 and is 50 wide. This is
  // relative to the whole file; placeImages() works it out again relative to the zoom.
  const double e = range && !range->isEmpty() ? static_cast<double>(range->upperBound - 1) / length : 0;
  const double w = bounds().width(), h = bounds().height();
  clipping_->setFrame(core::Rect::make(s * w, 0, (e - s) * w, h));
  setNeedsLayout();
}

void WQWaveformView::setZoomSamples(WQSampleRange range) {
  zoomSamples_ = range;
  if (range.lowerBound < 0) {
    std::printf("rip\n");
    std::fflush(stdout);
  }
  setNeedsDisplay();
  setNeedsLayout();
}

void WQWaveformView::setWaveformType(WaveformType type) {
  waveformType_ = type;
  setNeedsDisplay();
  setNeedsLayout();
}

void WQWaveformView::setWavesColor(ui::Color color) {
  wavesColor_ = color;
  imageView_->setTintColor(color);
}

void WQWaveformView::setProgressColor(ui::Color color) {
  progressColor_ = color;
  highlightedImage_->setTintColor(color);
}

WQWaveformType WQWaveformView::renderType() const {
  return waveformType_ == WaveformType::linear ? WQWaveformType::linear() : WQWaveformType::logarithmic(noiseFloor);
}

double WQWaveformView::screenScale() const { return ui::Screen::main().scale(); }

WQSampleRange WQWaveformView::clamped(WQSampleRange r) const {
  const int64_t n = totalSamples();
  // Each end is clamped by itself, so a range wholly past the end becomes empty: {1200, 1500} of
  // 1000 frames gives {1000, 1000}.
  return {std::clamp<int64_t>(r.lowerBound, 0, n), std::clamp<int64_t>(r.upperBound, 0, n)};
}

WQSampleRange WQWaveformView::widened(WQSampleRange r, double factor, bool clamp) const {
  // The factor applies to each side: {400, 600} widened by 0.5 gains 100 frames at both ends and
  // becomes {300, 700}.
  const auto a = static_cast<int64_t>(static_cast<double>(r.count()) * factor);
  const WQSampleRange w{r.lowerBound - a, r.upperBound + a};
  return clamp ? clamped(w) : w;
}

bool WQWaveformView::isRenderStale(const WQWaveformRenderOperation& op) const {
  if (!(op.format().type == renderType())) return true;
  if (op.format().scale != screenScale()) return true;
  // The render must cover the zoom plus a minimum margin. The margin is clamped to the file, or a
  // zoom touching either end could never be satisfied.
  if (!contains(op.sampleRange(), widened(zoomSamples_, horizontalBleedAllowed.first, true))) return true;
  // The opposite limit: after zooming in far enough, the old render spans too many frames and has
  // too few columns left for the visible part.
  if (!contains(widened(zoomSamples_, horizontalBleedAllowed.second, true), op.sampleRange())) return true;
  // Sizes are compared as ratios to the current bounds, so a resize within the allowed span only
  // stretches the picture.
  if (!within(op.imageSize().height / bounds().height(), verticalOverdrawAllowed)) return true;
  if (!within(op.imageSize().width / bounds().width(), horizontalOverdrawAllowed)) return true;
  return false;
}

WQWaveformView::Staleness WQWaveformView::staleness(const WQWaveformRenderOperation* op) const {
  if (!op) return Staleness::absent;
  return isRenderStale(*op) ? Staleness::stale : Staleness::current;
}

WQWaveformView::RenderCacheState WQWaveformView::renderCacheState() const {
  // Without this, each layout with a stale cache would start another render of a file that has
  // just failed. setAudioContext() clears the flag.
  if (renderForCurrentAssetFailed_) return RenderCacheState::keepAndCancel;
  const Staleness progress = staleness(inProgress_.get());
  const Staleness cached = staleness(cached_.get());
  // A current render in progress is worth waiting for unless the cached one is current too, for
  // example after zooming out and back; then it is redundant.
  if (progress == Staleness::current) {
    return cached == Staleness::current ? RenderCacheState::keepAndCancel : RenderCacheState::keep;
  }
  // The cached picture will do, so a stale render still running is wasted work; with none running
  // there is nothing to cancel.
  if (cached == Staleness::current)
    return progress == Staleness::stale ? RenderCacheState::keepAndCancel : RenderCacheState::keep;
  // A stale render may still be running here; startRender() cancels it by putting the new one in
  // its place.
  return RenderCacheState::renderNeeded;
}

void WQWaveformView::layoutSubviews() {
  ui::View::layoutSubviews();
  if (!audioContext_ || zoomSamples_.isEmpty()) return;
  switch (renderCacheState()) {
    case RenderCacheState::renderNeeded:
      startRender();
      // Nothing is placed on this path. When the result is applied it asks for another layout,
      // which places the images.
      return;
    case RenderCacheState::keepAndCancel:
      if (inProgress_) inProgress_->cancel();
      inProgress_.reset();
      break;
    case RenderCacheState::keep:
      break;
  }
  placeImages();
}

void WQWaveformView::placeImages() {
  const auto zl = static_cast<double>(zoomSamples_.lowerBound), zu = static_cast<double>(zoomSamples_.upperBound);
  const double zc = zu - zl;
  const double w = bounds().width(), h = bounds().height();
  const bool haveCache = cached_ && !cached_->sampleRange().isEmpty();
  if (haveCache) {
    const auto c = cached_->sampleRange();
    // Frames map linearly to points, with the zoom filling the width. A cached {0, 1000} under a
    // zoom of {250, 750} in a view 200 wide gives x = -250 / 500 x 200 = -100 and a width of 400.
    imageView_->setFrame(core::Rect::make((static_cast<double>(c.lowerBound) - zl) / zc * w, 0,
                                          static_cast<double>(c.count()) / zc * w, h));
  } else {
    imageView_->setFrame(core::Rect::make(0, 0, w, h));
  }

  const auto& hl = highlightedSamples_;
  // Both ranges are half-open, so a highlight that ends where the zoom starts does not overlap it
  // and is hidden.
  if (!hl || hl->isEmpty() || zoomSamples_.isEmpty() || !(hl->lowerBound < zoomSamples_.upperBound) ||
      !(zoomSamples_.lowerBound < hl->upperBound)) {
    clipping_->setHidden(true);
    return;
  }
  double e = 0, g = 1;
  if (haveCache) {
    // The highlight's ends as fractions of the view, cut to its edges. {0, 500} under a zoom of
    // {250, 750} starts at -0.5, cut to 0, and ends at 0.5, so the left half is highlighted.
    e = std::max(0.0, (static_cast<double>(hl->lowerBound) - zl) / zc);
    g = std::min(1.0, (static_cast<double>(hl->upperBound) - zl) / zc);
  }
  clipping_->setFrame(core::Rect::make(e * w, 0, (g - e) * w, h));
  core::Rect copy = imageView_->frame();
  // The progress copy lives inside the clipping view, so that view's offset is taken off again to
  // line up both copies: with the image at -100 and the clip at 50, the copy goes to -150.
  if (clipping_->frame().origin.x > 0) copy = copy.offsetBy(-clipping_->frame().origin.x, 0);
  highlightedImage_->setFrame(copy);
  clipping_->setHidden(false);
}

void WQWaveformView::startRender() {
  if (!audioContext_ || zoomSamples_.isEmpty()) return;
  const WQSampleRange range = widened(zoomSamples_, horizontalBleedTarget, true);
  const core::Size size{std::floor(bounds().width() * horizontalOverdrawTarget),
                        bounds().height() * verticalOverdrawTarget};
  // The colour hardly matters here: the image is later shown as a template, where only its alpha
  // counts and the tint gives the colour.
  const WQWaveformRenderFormat format(renderType(), ui::Color::whiteColor(), screenScale());
  std::weak_ptr<WQWaveformView> weak = std::static_pointer_cast<WQWaveformView>(shared_from_this());
  // The completion handler needs its operation but is made before it, so it gets a box that is
  // filled afterwards. The pointer in the box is weak because the operation owns the handler, and
  // a strong one would be a cycle.
  auto holder = std::make_shared<std::weak_ptr<WQWaveformRenderOperation>>();
  auto op = WQWaveformRenderOperation::make(audioContext_, size, range, format,
                                            [weak, holder](std::shared_ptr<ui::Image> image) {
                                              core::Queue::main().async([weak, holder, image] {
                                                auto view = weak.lock();
                                                auto finished = holder->lock();
                                                if (view && finished) view->applyRenderResult(finished, image);
                                              });
                                            });
  *holder = op;
  // Must come before start(), since applyRenderResult() accepts only the operation stored here.
  setInProgressWaveformRenderOperation(op);
  renderingInProgress_ = true;
  tellDelegate([&](auto& d) { d.waveformViewWillRender(*this); });
  op->start();
}

void WQWaveformView::applyRenderResult(const std::shared_ptr<WQWaveformRenderOperation>& op,
                                       std::shared_ptr<ui::Image> image) {
  // A result posted before its operation was replaced can still arrive; it must not overwrite the
  // newer state.
  if (op != inProgress_) return;
  renderForCurrentAssetFailed_ = !image;
  auto shown = image ? image->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate) : nullptr;
  imageView_->setImage(shown);
  highlightedImage_->setImage(shown);
  renderingInProgress_ = false;
  // Kept for its range, size and format, which tell later layouts where the image belongs and
  // whether it is stale.
  cached_ = op;
  inProgress_.reset();
  setNeedsLayout();
  tellDelegate([&](auto& d) { d.waveformViewDidRender(*this); });
}

void WQWaveformView::handlePinchGesture(ui::PinchGestureRecognizer& recognizer) {
  if (!doesAllowStretch || recognizer.scale == 1) return;
  const auto state = recognizer.state();
  if (state == ui::GestureRecognizerState::Ended || state == ui::GestureRecognizerState::Cancelled)
    firstGesture_ = PressType::none;
  else if (state == ui::GestureRecognizerState::Began && firstGesture_ == PressType::none)
    firstGesture_ = PressType::pinch;

  const auto zl = zoomSamples_.lowerBound;
  const auto zc = static_cast<double>(zoomSamples_.count());
  const double x = recognizer.locationInView(this).x;
  const double width = bounds().width();
  // The frame under the fingers, which has to stay where it is on the screen.
  const int64_t centre = zl + (width > 0 ? static_cast<int64_t>(x * zc / width) : 0);
  const auto length = static_cast<int64_t>(zc / recognizer.scale);
  // The distance from the left edge to that frame shrinks with the zoom. For {0, 1000} in a view
  // 200 wide, pinched at x = 50 with scale 2, centre is 250 and start is 250 - 125 = 125. The zoom
  // becomes {125, 625}, and frame 250 is still at x = 50.
  const int64_t start = centre - static_cast<int64_t>(static_cast<double>(centre - zl) / recognizer.scale);
  setZoomSamples(clamped({start, start + length}));
  // The recogniser's scale accumulates, so setting it back to 1 makes the next call report only
  // the change since this one.
  recognizer.scale = 1;
}

void WQWaveformView::handlePanGesture(ui::PanGestureRecognizer& recognizer) {
  if (zoomSamples_.isEmpty()) return;
  const auto state = recognizer.state();
  if (state == ui::GestureRecognizerState::Ended || state == ui::GestureRecognizerState::Cancelled) {
    // Remembered before it is cleared: the end of a pan that never took hold must not move
    // anything.
    const PressType was = firstGesture_;
    firstGesture_ = PressType::none;
    if (was != PressType::pan) return;
  } else if (state == ui::GestureRecognizerState::Began) {
    // A pinch that came first keeps control, so zooming does not scroll as well.
    if (firstGesture_ == PressType::pinch) return;
    firstGesture_ = PressType::pan;
  } else if (firstGesture_ != PressType::pan || recognizer.numberOfTouches() != 1) {
    return;
  }

  const double width = bounds().width();
  if (doesAllowScroll) {
    // With the whole file visible there is nowhere to scroll.
    if (zoomSamples_.count() == totalSamples()) return;
    if (state == ui::GestureRecognizerState::Began) tellDelegate([&](auto& d) { d.waveformDidBeginPanning(*this); });
    const double t = recognizer.translationInView(this).x;
    // Makes the next translation relative to this one, since this one is applied below.
    recognizer.setTranslation({0, 0}, this);
    const double perPoint = width > 0 ? static_cast<double>(zoomSamples_.count()) / width : 0;
    double shift;
    // Dragging right shows earlier frames, limited by those left before the zoom. At 2.5 frames
    // per point, t = 30 asks for 75, but a lower bound of 40 allows only 40. Dragging left is
    // limited in the same way by the frames after the zoom.
    if (t >= 0)
      shift = -std::min(t * perPoint, static_cast<double>(zoomSamples_.lowerBound));
    else
      shift = std::min(-t * perPoint, static_cast<double>(totalSamples() - zoomSamples_.upperBound));
    if (shift != 0) {
      const auto s = static_cast<int64_t>(shift);
      // Both ends move by the same whole number of frames, so the zoom's length is kept.
      setZoomSamples({zoomSamples_.lowerBound + s, zoomSamples_.upperBound + s});
    }
    if (state == ui::GestureRecognizerState::Ended) tellDelegate([&](auto& d) { d.waveformDidEndPanning(*this); });
  } else if (doesAllowScrubbing) {
    // A finger may leave the view during a drag; clamping keeps the sample inside the zoom.
    const double x = std::clamp(recognizer.locationInView(this).x, 0.0, frame().width());
    const auto sample = static_cast<int64_t>(static_cast<double>(zoomSamples_.lowerBound) +
                                             x * static_cast<double>(zoomSamples_.count()) / width);
    setHighlightedSamples(WQSampleRange{0, sample});
    tellDelegate([&](auto& d) { d.waveformDidEndScrubbing(*this); });
  }
}

void WQWaveformView::handleTapGesture(ui::TapGestureRecognizer& recognizer) {
  if (!doesAllowScrubbing) return;
  const double x = recognizer.locationInView(this).x;
  // The tapped point is measured within the zoom: x = 100 of 200 under {250, 750} is frame 500, so
  // the highlight becomes {0, 500}.
  const auto sample = static_cast<int64_t>(static_cast<double>(zoomSamples_.lowerBound) +
                                           x * static_cast<double>(zoomSamples_.count()) / bounds().width());
  setHighlightedSamples(WQSampleRange{0, sample});
  tellDelegate([&](auto& d) { d.waveformDidEndScrubbing(*this); });
}

}  // namespace sonvelle
