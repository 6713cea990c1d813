#pragma once

#include <memory>
#include <optional>

#include "platform/ui/control.h"

namespace ui {

// A value between minimumValue and maximumValue, set by dragging the thumb along the track.
//   track rectangle for bounds b: (b.x + 2, b.midY - 1, b.width - 4, 2)
//   thumb rectangle (thumb size T, the thumb image's size or 28 x 28; t = (value - min) /
//   (max - min)): (b.x + t (b.width - T), b.midY - T.height / 2, T.width, T.height)
class Slider : public Control {
public:
  Slider();
  explicit Slider(const core::Rect& frame);

  double value() const { return value_; }
  void setValue(double v, bool animated = false);  // clamped to the range
  double minimumValue() const { return min_; }
  void setMinimumValue(double v);
  double maximumValue() const { return max_; }
  void setMaximumValue(double v);
  bool isContinuous = true;  // value-changed while dragging (else once at the end)
  std::optional<Color> minimumTrackTintColor;
  std::optional<Color> maximumTrackTintColor;
  std::optional<Color> thumbTintColor;
  void setThumbImage(std::shared_ptr<Image> image, uint32_t state);
  std::shared_ptr<Image> currentThumbImage() const { return thumbImage_; }

  core::Rect trackRectForBounds(const core::Rect& bounds) const;
  core::Rect thumbRectForBounds(const core::Rect& bounds, const core::Rect& track, double value) const;

  void draw(const core::Rect& rect) override;
  core::Size sizeThatFits(core::Size size) const override;
  bool beginTracking(const Touch& touch, const Event* event) override;
  bool continueTracking(const Touch& touch, const Event* event) override;
  void endTracking(const Touch* touch, const Event* event) override;

private:
  double valueForX(double x) const;
  double value_ = 0, min_ = 0, max_ = 1;
  bool dragging_ = false;
  bool changedWhileDragging_ = false;
  std::shared_ptr<Image> thumbImage_;
};

}  // namespace ui
