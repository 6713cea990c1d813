/*
 * Manages the top of a view tree: it swaps root controllers with their appearance calls, renders
 * the tree to an image and turns one finger's input into touch events. A single Touch object lives
 * from touchDown() to touchUp() or touchCancel() and is updated in place, so its events share it.
 * Rendering and touch down both bring layout up to date first. Root swaps report appearance
 * changes only once makeKeyAndVisible() has run.
 */
#include "platform/ui/window.h"

#include <cairo.h>

#include "platform/ui/application.h"
#include "platform/core/clock.h"
#include "platform/ui/gesture_dispatch.h"
#include "platform/ui/view_controller.h"

namespace ui {

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const core::Rect& frame) : View(frame) {
  window_ = this;
  Application::shared().registerWindow(this);
}

// The application was handed a raw pointer in the constructor, so it has to be withdrawn before
// the window is gone.
Window::~Window() { Application::shared().unregisterWindow(this); }

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
  if (vc == root_) return;
  auto old = root_;
  if (old) {
    if (visible_) old->beginAppearanceTransition(false, false);
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
    if (visible_) old->endAppearanceTransition();
  }
  root_ = vc;
  if (!vc) return;
  auto v = vc->view();
  v->setFrame(bounds());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  if (visible_) vc->beginAppearanceTransition(true, false);
  // Index 0 keeps the root view behind anything already in the window, such as a presented
  // controller's view.
  insertSubview(v, 0);
  if (visible_) vc->endAppearanceTransition();
}

void Window::makeKeyWindow() { Application::shared().setKeyWindow(this); }

void Window::makeKeyAndVisible() {
  makeKeyWindow();
  if (visible_) return;
  visible_ = true;
  setHidden(false);
  // A root set before the window became visible got no appearance calls then, so it gets them
  // here; its view is already in the tree.
  if (root_) {
    root_->beginAppearanceTransition(true, false);
    root_->endAppearanceTransition();
  }
  Application::shared().updateStatusBarFromControllers();
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }

core::EdgeInsets Window::safeAreaInsets() const {
  // A window covering the screen gets the device's insets.
  core::Rect screen = Screen::main().bounds();
  // The match must be exact: a window of another size or position gets zero insets.
  if (frame() == screen) return Device::current().profile().safeAreaInsets;
  return {};
}

std::shared_ptr<Image> Window::renderImage(double scale) {
  layoutIfNeeded();
  core::Size size = bounds().size;
  ImageContext ctx(size, true, scale);  // opaque: starts black
  layer()->renderInOwnSpace(ctx.cg());
  return ctx.takeImage();
}

bool Window::writePNG(const std::string& path, double scale) {
  auto img = renderImage(scale);
  return img && img->writePNG(path);
}

void Window::touchDown(core::Point p) {
  // Only one touch is tracked, so the earlier one is cancelled before the new one begins.
  if (touch_) touchCancel();
  // What the finger lands on is what was last drawn: layout is up to date before hit testing.
  layoutIfNeeded();
  auto t = std::make_shared<Touch>();
  t->window = this;
  t->phase = TouchPhase::Began;
  t->timestamp = core::Clock::current().now();
  t->locationInWindow = t->previousLocationInWindow = p;
  View* hit = hitTest(p, nullptr);
  // With no view hit, touch_ stays empty and the following moves and the release are ignored.
  if (!hit) return;
  t->view = hit->shared_from_this();
  touch_ = t;
  Event e;
  e.timestamp = t->timestamp;
  e.allTouches = {t};
  sendEvent(e);
}

void Window::touchMove(core::Point p) {
  if (!touch_) return;
  touch_->previousLocationInWindow = touch_->locationInWindow;
  touch_->locationInWindow = p;
  touch_->phase = TouchPhase::Moved;
  touch_->timestamp = core::Clock::current().now();
  Event e;
  e.timestamp = touch_->timestamp;
  e.allTouches = {touch_};
  sendEvent(e);
}

void Window::touchUp(core::Point p) {
  if (!touch_) return;
  auto t = touch_;
  // Cleared before the event goes out, so a handler that starts or cancels a touch does not meet
  // the finished one.
  touch_.reset();
  t->previousLocationInWindow = t->locationInWindow;
  t->locationInWindow = p;
  t->phase = TouchPhase::Ended;
  t->timestamp = core::Clock::current().now();
  Event e;
  e.timestamp = t->timestamp;
  e.allTouches = {t};
  sendEvent(e);
}

void Window::touchCancel() {
  if (!touch_) return;
  auto t = touch_;
  touch_.reset();
  t->phase = TouchPhase::Cancelled;
  Event e;
  e.allTouches = {t};
  sendEvent(e);
}

void Window::tap(core::Point p) {
  touchDown(p);
  touchUp(p);
}

void Window::sendEvent(const Event& event) {
  // Events are dropped here, not queued for later.
  if (Application::shared().isIgnoringInteractionEvents()) return;
  detail::dispatchTouchEvent(event);
}

Responder* Window::nextResponder() const { return &Application::shared(); }

}  // namespace ui
