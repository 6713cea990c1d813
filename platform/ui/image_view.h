#pragma once

#include <memory>
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/layer_clock.h"
#include "platform/ui/view.h"

namespace core {
class Timer;
}

namespace ui {

// Shows an image fitted by the view's content mode; template images take the tint colour.
// While animating it shows its animation images in turn instead, one cycle per
// animationDuration seconds of its layer clock (the media clock unless paused or shifted).
class ImageView : public View {
public:
  ImageView();
  explicit ImageView(const core::Rect& frame);
  explicit ImageView(std::shared_ptr<Image> image);
  ~ImageView() override;

  std::shared_ptr<Image> image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);
  std::shared_ptr<Image> highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::shared_ptr<Image> image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h);

  // Frames of the animation; an empty list stops a running animation.
  const std::vector<std::shared_ptr<Image>>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<std::shared_ptr<Image>> images);
  // Frames used instead while highlighted (when not empty).
  const std::vector<std::shared_ptr<Image>>& highlightedAnimationImages() const { return highlightedAnimationImages_; }
  void setHighlightedAnimationImages(std::vector<std::shared_ptr<Image>> images);
  // Seconds per cycle; 0 means 1/30 s per frame.
  double animationDuration = 0;
  // Cycles before the animation stops by itself; 0 repeats until stopped.
  int animationRepeatCount = 0;
  // Starts from the first frame (nothing happens without frames); stopping shows image() again.
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // The time base of the animation: pausing it freezes the frame, resuming goes on from there.
  LayerClock& layerClock() { return layerClock_; }
  const LayerClock& layerClock() const { return layerClock_; }
  // The picture drawn now: the current animation frame while animating, else the (highlighted) image.
  std::shared_ptr<Image> displayedImage() const;

  void draw(const core::Rect& rect) override;
  core::Size sizeThatFits(core::Size size) const override;
  core::Size intrinsicContentSize() const override;

private:
  const std::vector<std::shared_ptr<Image>>& currentFrames() const;
  double cycleSeconds() const;
  void tick();

  std::shared_ptr<Image> image_;
  std::shared_ptr<Image> highlightedImage_;
  bool highlighted_ = false;
  std::vector<std::shared_ptr<Image>> animationImages_;
  std::vector<std::shared_ptr<Image>> highlightedAnimationImages_;
  LayerClock layerClock_;
  bool animating_ = false;
  double animationStart_ = 0;  // layer time of the first frame
  size_t frame_ = 0;
  std::shared_ptr<core::Timer> timer_;
};

}  // namespace ui
