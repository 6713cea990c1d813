/*
 * Replaces a view's frame-based placement with constraints to its superview's safe area on notch
 * phones, and leaves the view untouched in every other case.
 */
#include "app/music/notch_safe_area_pin.h"

#include <memory>
#include <vector>

#include "app/services/device_detector.h"
#include "platform/ui/layout_constraint.h"

namespace sonvelle {

namespace {
constexpr double kStatusBarStrip = 20;
}  // namespace

bool pinToNotchSafeArea(ui::View& view, bool pinBottom) {
  if (!DeviceDetector::isNotchIPhone() || !view.superview()) return false;
  auto safe = ui::safeAreaLayoutGuide(view.superview()->shared_from_this());
  auto mine = ui::anchors(view.shared_from_this());
  // Must be off before activation, or constraints made from the old frame would compete with
  // these.
  view.translatesAutoresizingMaskIntoConstraints = false;
  std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints = {
      mine.topAnchor.constraintEqualToAnchor(safe.topAnchor, -kStatusBarStrip),
      mine.leadingAnchor.constraintEqualToAnchor(safe.leadingAnchor),
      mine.trailingAnchor.constraintEqualToAnchor(safe.trailingAnchor),
  };
  if (pinBottom) constraints.push_back(mine.bottomAnchor.constraintEqualToAnchor(safe.bottomAnchor));
  ui::LayoutConstraint::activateConstraints(constraints);
  return true;
}

}  // namespace sonvelle
