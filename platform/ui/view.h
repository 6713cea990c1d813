#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/animation.h"
#include "platform/ui/color.h"
#include "platform/core/geometry.h"
#include "platform/ui/image.h"
#include "platform/ui/layer.h"
#include "platform/ui/responder.h"

typedef struct _cairo cairo_t;

namespace ui {

class GestureRecognizer;
class ViewController;
class Window;

enum AutoresizingMask : uint32_t {
  AutoresizingNone = 0,
  FlexibleLeftMargin = 1 << 0,
  FlexibleWidth = 1 << 1,
  FlexibleRightMargin = 1 << 2,
  FlexibleTopMargin = 1 << 3,
  FlexibleHeight = 1 << 4,
  FlexibleBottomMargin = 1 << 5,
};

// A rectangle on screen backed by a layer: geometry, look, subviews, layout and drawing.
// Views are held by std::shared_ptr (a superview owns its subviews); create them with
// std::make_shared.
class View : public Responder, public std::enable_shared_from_this<View> {
public:
  View();
  explicit View(const core::Rect& frame);
  ~View() override;

  // Geometry (points). Frame is in the superview's coordinates, bounds in the view's own.
  core::Rect frame() const { return layer_->frame(); }
  virtual void setFrame(const core::Rect& frame);
  core::Rect bounds() const { return layer_->bounds(); }
  virtual void setBounds(const core::Rect& bounds);
  core::Point center() const { return layer_->position(); }
  void setCenter(core::Point c);
  core::AffineTransform transform() const { return layer_->transform(); }
  void setTransform(const core::AffineTransform& t);

  // Look.
  double alpha() const { return layer_->opacity(); }
  void setAlpha(double a);
  bool isHidden() const { return layer_->isHidden(); }
  void setHidden(bool hidden);
  std::optional<Color> backgroundColor() const { return layer_->backgroundColor(); }
  virtual void setBackgroundColor(std::optional<Color> color);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  double cornerRadius() const { return layer_->cornerRadius(); }
  void setCornerRadius(double r) { layer_->setCornerRadius(r); }
  ContentMode contentMode() const { return contentMode_; }
  virtual void setContentMode(ContentMode mode);
  Color tintColor() const;  // own, else the superview's, else the system blue
  void setTintColor(std::optional<Color> c);
  bool isOpaque = false;

  // Interaction.
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool e) { userInteractionEnabled_ = e; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool e) { exclusiveTouch_ = e; }
  bool isMultipleTouchEnabled = false;

  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  // Depth-first search of this view and its descendants (this view first).
  std::shared_ptr<View> viewWithTag(int tag);
  // Only the direct subviews, front-most last, the first match in subview order.
  std::shared_ptr<View> subviewWithTag(int tag) const;
  std::string accessibilityIdentifier;

  uint32_t autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(uint32_t m) { autoresizingMask_ = m; }
  bool autoresizesSubviews = true;
  bool translatesAutoresizingMaskIntoConstraints = true;

  // Hierarchy. Subview order is back to front.
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  View* superview() const { return superview_; }
  Window* window() const;
  void addSubview(std::shared_ptr<View> view);
  void insertSubview(std::shared_ptr<View> view, size_t index);
  void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
  void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  void exchangeSubview(size_t a, size_t b);
  bool isDescendantOfView(const View* view) const;
  virtual void willMoveToSuperview(View* /*newSuperview*/) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* /*newWindow*/) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* /*subview*/) {}
  virtual void willRemoveSubview(View* /*subview*/) {}

  // Layout: setNeedsLayout marks the view; layoutIfNeeded runs layoutSubviews on every marked
  // view of the subtree, parents first (a view controller's root view also tells its
  // controller before and after).
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  virtual void layoutSubviews() {}
  virtual void layoutSublayersOfLayer(Layer& /*layer*/) {}
  virtual core::Size sizeThatFits(core::Size size) const;
  void sizeToFit();
  virtual core::Size intrinsicContentSize() const { return {-1, -1}; }
  virtual core::EdgeInsets safeAreaInsets() const;
  core::EdgeInsets layoutMargins{8, 8, 8, 8};

  // Interface-file hooks: run after a storyboard or nib factory has built and configured the
  // view (outlets bound, inspectable properties set).
  virtual void awakeFromNib() {}
  virtual void prepareForInterfaceBuilder() {}

  // Drawing. draw() paints into currentContext() in bounds coordinates.
  virtual void draw(const core::Rect& rect);
  void setNeedsDisplay() { layer_->setNeedsDisplay(); }
  void setNeedsDisplayInRect(const core::Rect&) { layer_->setNeedsDisplay(); }
  // The subtree as an image of the bounds' size (scale 0: the screen's), as now drawn.
  std::shared_ptr<Image> snapshotImage(bool opaque = false, double scale = 0);
  bool drawViewHierarchyInRect(const core::Rect& rect);  // into the current context

  const std::shared_ptr<Layer>& layer() const { return layer_; }

  // Coordinates and hit testing.
  core::Point convertPointToView(core::Point p, const View* view) const;  // view null: window
  core::Point convertPointFromView(core::Point p, const View* view) const;
  core::Rect convertRectToView(const core::Rect& r, const View* view) const;
  core::Rect convertRectFromView(const core::Rect& r, const View* view) const;
  virtual bool pointInside(core::Point p, const Event* event) const;
  // The front-most visible, interactive descendant (or this view) containing p (bounds coords).
  virtual View* hitTest(core::Point p, const Event* event);

  Responder* nextResponder() const override;

  // Recognisers attached here see touches on this view and on its descendants
  // (gesture_recognizer.h).
  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

  // Animations: property changes made inside `animations` animate from what is shown now to
  // the new values, which the views take at once. The completion runs exactly once, with
  // false when an animation was removed before its end.
  static void animate(double duration, double delay, uint32_t options, const std::function<void()>& animations,
                      std::function<void(bool)> completion = nullptr);
  static void animate(double duration, const std::function<void()>& animations,
                      std::function<void(bool)> completion = nullptr);
  static void animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                                uint32_t options, const std::function<void()>& animations,
                                std::function<void(bool)> completion = nullptr);
  static void performWithoutAnimation(const std::function<void()>& block);
  static void transition(View& view, double duration, uint32_t options, const std::function<void()>& animations,
                         std::function<void(bool)> completion = nullptr);

  // For Layer: draws this view's own content.
  void drawLayerContents(cairo_t* cr, const core::Rect& bounds);
  // For ViewController: the controller whose root view this is.
  ViewController* viewController() const { return controller_; }
  void setViewController(ViewController* c) { controller_ = c; }

protected:
  // Subclasses with another layer class (gradient, shape, player) pass it here.
  View(std::shared_ptr<Layer> layer, const core::Rect& frame);

private:
  void moveToWindow(Window* w);
  // A subtree that outlives its window (a controller keeps its view) must not point at it.
  void clearWindow();
  void resizeSubviews(core::Size oldSize);
  void layoutPass();
  size_t layerIndexForSubviewIndex(size_t index) const;

  std::shared_ptr<Layer> layer_;
  std::vector<std::shared_ptr<View>> subviews_;
  View* superview_ = nullptr;
  Window* window_ = nullptr;
  ViewController* controller_ = nullptr;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  std::optional<Color> tintColor_;
  bool userInteractionEnabled_ = true;
  bool exclusiveTouch_ = false;
  int tag_ = 0;
  uint32_t autoresizingMask_ = AutoresizingNone;
  bool needsLayout_ = true;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;

  friend class Window;
};

}  // namespace ui
