#pragma once

#include <memory>

#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace snapwell {

// Draws an outlined circle and a pie that grows clockwise from the top. "progress" is an
// animatable key of its own: the pie follows a running animation frame by frame.
class ZWRoundProgressLayerPicker : public ui::Layer {
public:
  float progress() const { return progress_; }
  void setProgress(float progress);  // stored as given; 0 is kept as 0.000001
  mutable float startAngle = 0;      // reset to the top on every redraw
  ui::Color tintColor = ui::Color::blackColor();
  ui::Color trackColor = ui::Color::whiteColor();  // kept, never drawn

  ui::AnimValue modelValue(const std::string& keyPath) const override;
  float presentationProgress() const;

protected:
  void drawContents(cairo_t* cr) const override;

private:
  float progress_ = 0;
};

// A round progress indicator backed by ZWRoundProgressLayerPicker.
class ZWRoundProgressViewPicker : public ui::View {
public:
  ZWRoundProgressViewPicker();
  explicit ZWRoundProgressViewPicker(const core::Rect& frame);

  float progress() const { return ring().progress(); }
  // Animates only upward.
  void setProgress(float progress);
  void setProgress(float progress, bool animated);  // clamped to 0...1

  ui::Color tintColor() const { return ring().tintColor; }
  void setTintColor(ui::Color color);
  ui::Color trackColor() const { return ring().trackColor; }
  void setTrackColor(ui::Color color);
  float startAngle() const { return ring().startAngle; }
  void setStartAngle(float angle);

  ZWRoundProgressLayerPicker& ring() const { return static_cast<ZWRoundProgressLayerPicker&>(*layer()); }
  double animationDuration = 0.25;

private:
  void initIVars();
};

}  // namespace snapwell
