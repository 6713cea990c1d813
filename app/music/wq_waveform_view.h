/*
 * Keeps a rendered waveform image in step with the part of an audio file on screen. The audio
 * context supplies the file's length, `zoomSamples_` picks the window, and render operations draw
 * it: one slot holds the operation in progress, another the last one whose result was applied.
 * `renderCacheState` weighs both slots against the current window, size and style to tell whether
 * a new render is due. A finished operation comes back through `applyRenderResult`, which makes it
 * the cached one. Setting a context resets the view, so the window has to be set after it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "app/music/wq_audio_context.h"
#include "app/music/wq_waveform_render_operation.h"
#include "platform/core/url.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace sonvelle {

class WQWaveformView;

// Every call is optional: the defaults do nothing.
class WQWaveformViewDelegate {
public:
  virtual ~WQWaveformViewDelegate() = default;
  virtual void waveformViewWillRender(WQWaveformView&) {}
  virtual void waveformViewDidRender(WQWaveformView&) {}
  virtual void waveformViewWillLoad(WQWaveformView&) {}
  virtual void waveformViewDidLoad(WQWaveformView&) {}
  virtual void waveformDidBeginPanning(WQWaveformView&) {}
  virtual void waveformDidEndPanning(WQWaveformView&) {}
  virtual void waveformDidEndScrubbing(WQWaveformView&) {}
};

// Shows the waveform of one audio file: a window of sample frames (`zoomSamples`), an optional
// highlighted leading part in a second colour, pinch to zoom, pan to scroll or scrub, tap to
// scrub. Renders more than it shows and re-renders only when the cached render leaves fixed
// tolerances.
class WQWaveformView : public ui::View, public ui::GestureRecognizerDelegate {
public:
  enum class WaveformType { linear, logarithmic };
  enum class PressType { none, pinch, pan };
  // `keep` leaves both slots as they are, which includes waiting for a current render still in
  // progress. `keepAndCancel` means that the cached render will do, so one in progress is no
  // longer needed.
  enum class RenderCacheState { renderNeeded, keep, keepAndCancel };
  enum class Staleness { absent, stale, current };

  static std::shared_ptr<WQWaveformView> make(const core::Rect& frame = core::Rect::zero());
  explicit WQWaveformView(const core::Rect& frame);
  ~WQWaveformView() override;

  // Held weakly: the owner must keep the delegate alive, or the calls quietly stop.
  std::weak_ptr<WQWaveformViewDelegate> delegate;

  const std::optional<core::URL>& audioURL() const { return audioURL_; }
  void setAudioURL(std::optional<core::URL> url);
  const std::optional<WQSampleRange>& highlightedSamples() const { return highlightedSamples_; }
  void setHighlightedSamples(std::optional<WQSampleRange> range);
  WQSampleRange zoomSamples() const { return zoomSamples_; }
  void setZoomSamples(WQSampleRange range);
  WaveformType waveformType() const { return waveformType_; }
  void setWaveformType(WaveformType type);
  ui::Color wavesColor() const { return wavesColor_; }
  void setWavesColor(ui::Color color);
  ui::Color progressColor() const { return progressColor_; }
  void setProgressColor(ui::Color color);

  bool doesAllowScrubbing = true;
  bool doesAllowStretch = true;
  bool doesAllowScroll = true;
  // Bleed is counted in window lengths on each side. For the window [40000, 50000) a target of 0.5
  // gives a render of [35000, 55000).
  double horizontalBleedTarget = 0.5;
  // The least and the greatest bleed a kept render may have. For [40000, 50000) it must cover
  // [39000, 51000) and stay within [10000, 80000).
  std::pair<double, double> horizontalBleedAllowed{0.1, 3.0};
  // Overdraw is counted in view sizes: a view 300 points wide asks for 900, and a render from 450
  // to 1500 wide is kept.
  double horizontalOverdrawTarget = 3.0;
  std::pair<double, double> horizontalOverdrawAllowed{1.5, 5.0};
  // In the same way, a view 100 points high asks for 200 and keeps a render from 100 to 300 high.
  double verticalOverdrawTarget = 2.0;
  std::pair<double, double> verticalOverdrawAllowed{1.0, 3.0};
  static constexpr double noiseFloor = -50.0;

  bool renderForCurrentAssetFailed() const { return renderForCurrentAssetFailed_; }
  bool renderingInProgress() const { return renderingInProgress_; }
  bool loadingInProgress() const { return loadingInProgress_; }
  PressType firstGesture() const { return firstGesture_; }

  const std::shared_ptr<WQAudioContext>& audioContext() const { return audioContext_; }
  void setAudioContext(std::shared_ptr<WQAudioContext> context);  // resets the view
  const std::shared_ptr<WQWaveformRenderOperation>& inProgressWaveformRenderOperation() const { return inProgress_; }
  // Cancels the operation it replaces, whereas the setter for the cached one just stores the
  // pointer.
  void setInProgressWaveformRenderOperation(std::shared_ptr<WQWaveformRenderOperation> op);
  const std::shared_ptr<WQWaveformRenderOperation>& cachedWaveformRenderOperation() const { return cached_; }
  void setCachedWaveformRenderOperation(std::shared_ptr<WQWaveformRenderOperation> op) { cached_ = std::move(op); }

  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<ui::ImageView>& highlightedImage() const { return highlightedImage_; }
  const std::shared_ptr<ui::View>& clipping() const { return clipping_; }
  const std::shared_ptr<ui::PinchGestureRecognizer>& pinchRecognizer() const { return pinch_; }
  const std::shared_ptr<ui::PanGestureRecognizer>& panRecognizer() const { return pan_; }
  const std::shared_ptr<ui::TapGestureRecognizer>& tapRecognizer() const { return tap_; }

  int64_t totalSamples() const { return audioContext_ ? audioContext_->totalSamples() : 0; }
  WQWaveformType renderType() const;
  double screenScale() const;
  // `range` widened by count x factor on both sides, then (when `clamp`) kept inside the file.
  WQSampleRange widened(WQSampleRange range, double factor, bool clamp) const;
  WQSampleRange clamped(WQSampleRange range) const;
  RenderCacheState renderCacheState() const;
  Staleness staleness(const WQWaveformRenderOperation* op) const;
  bool isRenderStale(const WQWaveformRenderOperation& op) const;

  void layoutSubviews() override;
  void handlePinchGesture(ui::PinchGestureRecognizer& recognizer);
  void handlePanGesture(ui::PanGestureRecognizer& recognizer);
  void handleTapGesture(ui::TapGestureRecognizer& recognizer);
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&,
                                                                           ui::GestureRecognizer&) override {
    // Pinch and pan may run together; `firstGesture_` records which came first, and a pan that
    // begins during a pinch has no effect.
    return true;
  }

  // Applies a finished render on the main thread. A result from an operation that is no longer
  // the in-progress one (a newer render replaced it) is dropped: the newer render will apply.
  void applyRenderResult(const std::shared_ptr<WQWaveformRenderOperation>& op, std::shared_ptr<ui::Image> image);

private:
  void installSubviewsAndGestures();
  void startRender();
  void placeImages();
  template <class F>
  void tellDelegate(F call) {
    // The locked pointer keeps the delegate alive until the call returns, even if the callback
    // drops the owner's last reference.
    if (auto d = delegate.lock()) call(*d);
  }

  std::optional<core::URL> audioURL_;
  std::optional<WQSampleRange> highlightedSamples_;
  WQSampleRange zoomSamples_{0, 0};
  WaveformType waveformType_ = WaveformType::logarithmic;
  ui::Color wavesColor_ = ui::Color::whiteColor();
  ui::Color progressColor_ = ui::Color::blueColor();
  // Latches when a render yields no image, so that layout does not start the same failing render
  // again and again.
  bool renderForCurrentAssetFailed_ = false;
  bool renderingInProgress_ = false;
  bool loadingInProgress_ = false;
  PressType firstGesture_ = PressType::none;
  std::shared_ptr<WQAudioContext> audioContext_;
  std::shared_ptr<WQWaveformRenderOperation> inProgress_;
  std::shared_ptr<WQWaveformRenderOperation> cached_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::ImageView> highlightedImage_;
  std::shared_ptr<ui::View> clipping_;
  std::shared_ptr<ui::PinchGestureRecognizer> pinch_;
  std::shared_ptr<ui::PanGestureRecognizer> pan_;
  std::shared_ptr<ui::TapGestureRecognizer> tap_;
};

}  // namespace sonvelle
