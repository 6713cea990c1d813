#pragma once

#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace ui {

class ViewController;

// The top of a view tree, shown by a backend (headless: rendered on demand; SDL: a desktop
// window). Presented controllers' views are laid over the root controller's view in it.
class Window : public View {
public:
  Window();  // the main screen's bounds
  explicit Window(const core::Rect& frame);
  ~Window() override;

  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  void setRootViewController(std::shared_ptr<ViewController> vc);
  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  bool isVisible() const { return visible_; }
  double windowLevel = 0;

  core::EdgeInsets safeAreaInsets() const override;

  // Headless rendering: lays out, then draws the whole window (scale 0: the screen's).
  std::shared_ptr<Image> renderImage(double scale = 0);
  bool writePNG(const std::string& path, double scale = 0);

  // Touch delivery (mouse as one finger; tests). Points are in window coordinates. A touch
  // goes to the view hit when it began; nothing is delivered while the application ignores
  // interaction events.
  void touchDown(core::Point p);
  void touchMove(core::Point p);
  void touchUp(core::Point p);
  void touchCancel();
  // Convenience: down and up at one point.
  void tap(core::Point p);
  virtual void sendEvent(const Event& event);

  Responder* nextResponder() const override;

private:
  std::shared_ptr<ViewController> root_;
  bool visible_ = false;
  std::shared_ptr<Touch> touch_;
};

}  // namespace ui
