/*
 * Draws the seconds scale of a timeline as plain layers, a text label or a small dot on chosen
 * whole seconds. drawRuler drops the fraction of the duration, asks stepsFor how far apart the
 * marks go at the given scale and rebuilds the sublayers from scratch. The scale and count of the
 * last drawing stay on the view, and a call that brings the same pair returns without touching the
 * layers.
 */
#include "app/clip-editor/timeline_time_ruler_view.h"

#include <cmath>

#include "app/services/mrw_color.h"
#include "platform/core/log.h"
#include "platform/ui/application.h"
#include "platform/ui/text_layer.h"

namespace sonvelle {

namespace {

constexpr const char* kRulerColor = "313131";
constexpr const char* kRulerFont = "OpenSans-Regular";
constexpr double kRulerFontSize = 8;
constexpr double kLabelWidth = 40;
constexpr double kDotSide = 2;
constexpr double kDotTop = 5;

std::shared_ptr<ui::Layer> labelLayer(int64_t second, double x, double height, double scale) {
  auto label = ui::TextLayer::make();
  label->setFrame(core::Rect::make(x - kLabelWidth / 2, 0, kLabelWidth, height));
  label->setString(TimelineTimeRulerView::timeText(second));
  label->setFont(kRulerFont);
  label->setFontSize(kRulerFontSize);
  label->setAlignmentMode(ui::TextAlignment::Center);
  label->setForegroundColor(colorWithHexaValue(kRulerColor, 1.0));
  label->setContentsScale(scale);
  return label;
}

std::shared_ptr<ui::Layer> dotLayer(double x, double scale) {
  auto dot = ui::Layer::make();
  dot->setFrame(core::Rect::make(x - kDotSide, kDotTop, kDotSide, kDotSide));
  dot->setBackgroundColor(colorWithHexaValue(kRulerColor, 1.0));
  dot->setCornerRadius(kDotSide / 2);
  dot->setContentsScale(scale);
  return dot;
}

}  // namespace

// Labels spread out as the scale shrinks: 30 points a second gives 10 / 3 = 3 seconds between
// labels with a dot every second, and 4 points give (5 - 4) * 15 = 15.
TimelineTimeRulerView::Steps TimelineTimeRulerView::stepsFor(double perSecWidth) {
  if (perSecWidth >= 10) {
    const int64_t label = 10 / static_cast<int64_t>(perSecWidth / 10);
    // From 110 points a second the division gives 0, which drawRuler would then use as a divisor.
    if (label == 0) return {1, 2};
    return {label, label % 2 == 1 ? 1 : 2};
  }
  if (perSecWidth >= 5) return {20, 4};
  return {(5 - static_cast<int64_t>(perSecWidth)) * 15, 15};
}

std::string TimelineTimeRulerView::timeText(int64_t second) {
  if (second < 0) return "";
  return std::to_string(second) + "s";
}

void TimelineTimeRulerView::drawRuler(double duration, double perSecWidth) {
  // Converting an infinite or NaN duration to an integer is undefined, so the old drawing is kept
  // instead.
  if (!std::isfinite(duration)) return;
  const auto count = static_cast<int64_t>(duration);
  if (perSecWidth == activePerSecTimelineWidth && count == activeNumberOfPoints) return;
  layer()->removeAllSublayers();
  const Steps steps = stepsFor(perSecWidth);
  core::log("TimeRulerView {} {} {} {} {}", duration, count, perSecWidth, steps.label, steps.dot);
  const double scale = ui::Screen::main().scale();
  const double height = frame().size.height;
  for (int64_t second = 0; second <= count; ++second) {
    const double x = static_cast<double>(second) * perSecWidth;
    // The label wins where both steps meet, so equal steps such as 15 and 15 show no dots.
    if (second % steps.label == 0)
      layer()->addSublayer(labelLayer(second, x, height, scale));
    else if (second % steps.dot == 0)
      layer()->addSublayer(dotLayer(x, scale));
    layer()->setContentsScale(scale);
  }
  activePerSecTimelineWidth = perSecWidth;
  activeNumberOfPoints = count;
}

}  // namespace sonvelle
