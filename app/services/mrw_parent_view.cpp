/*
 * Fits three kinds of view to a notch phone; the resizing methods do nothing on other devices or
 * without a superview. MRWParentView pins itself to the superview's safe area by constraints,
 * while MRWResizeParentView computes frames from fixed strip heights. Both add their strips to the
 * superview, as siblings, and keep pointers to them. MRWTopBar only changes its own frame.
 */
#include "app/services/mrw_parent_view.h"

#include "app/services/device_detector.h"
#include "platform/core/log.h"
#include "platform/ui/layout_constraint.h"

namespace sonvelle {
namespace {

constexpr double kNotchTopStrip = 44;
constexpr double kNotchBottomStrip = 34;
constexpr double kNotchTopBarHeight = 88;

// A strip laid out by constraints between two anchors, across the parent's full width.
std::shared_ptr<ui::View> addStrip(ui::View& parent, ui::Color color, const ui::LayoutAnchor& top,
                                   const ui::LayoutAnchor& bottom) {
  auto strip = std::make_shared<ui::View>();
  // Constraints derived from the autoresizing mask would compete with the four anchors below.
  strip->translatesAutoresizingMaskIntoConstraints = false;
  strip->setBackgroundColor(color);
  // Comes before activation, because constraints between strip and parent need both in one view
  // tree.
  parent.addSubview(strip);
  auto edges = ui::anchors(parent.shared_from_this());
  auto mine = ui::anchors(strip);
  ui::LayoutConstraint::activateConstraints({
      mine.topAnchor.constraintEqualToAnchor(top),
      mine.bottomAnchor.constraintEqualToAnchor(bottom),
      mine.leadingAnchor.constraintEqualToAnchor(edges.leadingAnchor),
      mine.trailingAnchor.constraintEqualToAnchor(edges.trailingAnchor),
  });
  return strip;
}

}  // namespace

void MRWParentView::awakeFromNib() {
  ui::View::awakeFromNib();
  // Without a superview at this moment nothing happens, and applyAutolayout() has to be called
  // again later.
  applyAutolayout();
}

void MRWParentView::applyAutolayout() {
  if (!DeviceDetector::isNotchIPhone() || !superview()) return;
  auto parent = superview()->shared_from_this();
  auto self = shared_from_this();
  translatesAutoresizingMaskIntoConstraints = false;
  core::log("Safe area of the superview: {}", core::describe(parent->frame().inset(parent->safeAreaInsets())));
  auto safe = ui::safeAreaLayoutGuide(parent);
  auto edges = ui::anchors(parent);
  auto mine = ui::anchors(self);
  ui::LayoutConstraint::activateConstraints({
      mine.topAnchor.constraintEqualToAnchor(safe.topAnchor),
      mine.bottomAnchor.constraintEqualToAnchor(safe.bottomAnchor),
      mine.leadingAnchor.constraintEqualToAnchor(safe.leadingAnchor),
      mine.trailingAnchor.constraintEqualToAnchor(safe.trailingAnchor),
  });

  // Runs from the superview's top edge to the top of its safe area, so its height follows the
  // inset instead of a constant.
  viewTopArea = addStrip(*parent, ui::Color::redColor(), edges.topAnchor, safe.topAnchor);
  viewBottomArea = addStrip(*parent, ui::Color::greenColor(), safe.bottomAnchor, edges.bottomAnchor);
}

void MRWParentView::layoutSubviews() {
  ui::View::layoutSubviews();
  core::log("Parent view frame: {}", core::describe(frame()));
}

void MRWResizeParentView::applyResizedSafeArea() {
  if (!DeviceDetector::isNotchIPhone() || !superview()) return;
  core::Rect area = superview()->frame();
  // In a superview 812 high the height is 812 - 44 - 34 = 734; the view ends at 778 and the bottom
  // strip fills 778 to 812.
  setFrame(core::Rect::make(0, kNotchTopStrip, area.width(), area.height() - kNotchTopStrip - kNotchBottomStrip));
  core::Rect mine = frame();

  // As a sibling it is placed in the superview's coordinates, hence the x and width taken from
  // this view's frame.
  viewTopArea = std::make_shared<ui::View>(core::Rect::make(mine.minX(), 0, mine.width(), kNotchTopStrip));
  superview()->addSubview(viewTopArea);

  viewBottomArea =
      std::make_shared<ui::View>(core::Rect::make(mine.minX(), mine.maxY(), mine.width(), kNotchBottomStrip));
  viewBottomArea->translatesAutoresizingMaskIntoConstraints = true;
  superview()->addSubview(viewBottomArea);
}

void MRWTopBar::applyResizedSafeArea() {
  if (!DeviceDetector::isNotchIPhone() || !superview()) return;
  setFrame(core::Rect::make(0, 0, superview()->bounds().width(), kNotchTopBarHeight));
}

}  // namespace sonvelle
