#pragma once

#include <memory>

#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace sonvelle {

// A progress ring with its percentage in the middle: an orange arc from 12 o'clock,
// clockwise, over a grey ring. Made in code only.
class CircularProgressView : public ui::View {
public:
  explicit CircularProgressView(const core::Rect& frame);

  std::shared_ptr<ui::Label> lblProgress;
  std::shared_ptr<ui::ShapeLayer> progressLayer;
  std::shared_ptr<ui::ShapeLayer> progressGrayLayer;
  double prevAngle;

  // A percentage that is not finite or leaves the 64-bit range is not shown.
  virtual void setProgress(float percent);
  virtual void drawProgressArc(double percent);
  virtual void drawGrayRing();

  static ui::Color orange() { return ui::Color::rgb255(255, 106, 32); }
  static ui::Color grey() { return ui::Color::rgb255(112, 112, 112); }
};

}  // namespace sonvelle
