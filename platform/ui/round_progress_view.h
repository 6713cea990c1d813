#pragma once

#include <memory>
#include <optional>

#include "platform/ui/color.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace ui {

// A progress ring: a full track circle and, over it, an arc from 12 o'clock clockwise whose
// length is the progress (0 to 1). The ring fits inside the bounds, the line included.
class RoundProgressView : public View {
public:
  RoundProgressView();
  explicit RoundProgressView(const core::Rect& frame);

  double progress() const { return progress_; }
  // Clamped to 0..1 (not finite: 0). Animated moves take 0.2 s.
  void setProgress(double progress, bool animated);

  Color trackColor() const { return trackColor_; }
  void setTrackColor(Color c);
  Color progressTintColor() const { return tintColor_; }
  void setProgressTintColor(Color c);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w);

  // What is drawn now (follows a running animation).
  double presentedProgress() const;

  void layoutSubviews() override;

  static constexpr double kAnimationDuration = 0.2;
  double animationDuration = kAnimationDuration;  // of an animated move

private:
  void init();
  void updatePaths();
  double progress_ = 0;
  double lineWidth_ = 4;
  Color trackColor_ = Color(0.5, 0.5, 0.5, 0.3);
  Color tintColor_ = Color(1, 0.416, 0.125, 1);
  std::shared_ptr<ShapeLayer> track_;
  std::shared_ptr<ShapeLayer> arc_;
};

}  // namespace ui
