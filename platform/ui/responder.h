#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/geometry.h"

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger (or the mouse) on the screen, from down to up. Locations are kept in window
// coordinates and converted on request.
class Touch {
public:
  core::Point locationInView(const View* view) const;
  core::Point previousLocationInView(const View* view) const;

  TouchPhase phase = TouchPhase::Began;
  std::shared_ptr<View> view;  // the view hit when the touch began
  Window* window = nullptr;
  int tapCount = 1;
  double timestamp = 0;
  core::Point locationInWindow;
  core::Point previousLocationInWindow;
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

class Event {
public:
  enum class Type { Touches };
  Type type = Type::Touches;
  double timestamp = 0;
  TouchSet allTouches;
};

// The base of views, view controllers, windows and the application: touches travel up the
// chain of next responders until someone handles them.
class Responder {
public:
  virtual ~Responder();  // a first responder that goes stops being one
  virtual Responder* nextResponder() const { return nullptr; }

  // The defaults hand the touches to the next responder.
  virtual void touchesBegan(const TouchSet& touches, const Event* event);
  virtual void touchesMoved(const TouchSet& touches, const Event* event);
  virtual void touchesEnded(const TouchSet& touches, const Event* event);
  virtual void touchesCancelled(const TouchSet& touches, const Event* event);

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  static Responder* currentFirstResponder();

  // Keyboard text (the window backend delivers it to the first responder).
  virtual void insertText(const std::string& /*text*/) {}
  virtual void deleteBackward() {}
};

}  // namespace ui
