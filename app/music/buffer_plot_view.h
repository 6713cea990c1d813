#pragma once

#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/view.h"

namespace sonvelle {

// Draws a buffer of amplitudes (0 to 1) across its width, filled and mirrored about the middle.
class BufferPlotView : public ui::View {
public:
  using ui::View::View;

  ui::Color color = ui::Color::whiteColor();
  bool shouldFill = true;
  bool shouldMirror = true;
  bool shouldOptimizeForRealtimePlot = false;
  // The waveform layer's shadow.
  core::Point shadowOffset{0, 1};
  double shadowRadius = 0;
  ui::Color shadowColor = ui::Color::clearColor();
  double shadowOpacity = 1;

  void updateBuffer(const float* values, size_t count);
  const std::vector<float>& buffer() const { return buffer_; }
  void draw(const core::Rect& rect) override;

private:
  std::vector<float> buffer_;
};

}  // namespace sonvelle
