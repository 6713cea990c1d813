/*
 * Passes unhandled touches up the responder chain and keeps track of the one object that receives
 * keyboard input. The first responder is a single pointer shared by the whole program, changed by
 * becoming, resigning or destruction.
 */
#include "platform/ui/responder.h"

#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace ui {

namespace {
// Not owning: the destructor clears it, otherwise it would dangle.
Responder* gFirstResponder = nullptr;
}

core::Point Touch::locationInView(const View* v) const {
  if (!v) return locationInWindow;
  // A null source view stands for window coordinates.
  return v->convertPointFromView(locationInWindow, nullptr);
}

core::Point Touch::previousLocationInView(const View* v) const {
  if (!v) return previousLocationInWindow;
  return v->convertPointFromView(previousLocationInWindow, nullptr);
}

void Responder::touchesBegan(const TouchSet& t, const Event* e) {
  // At the end of the chain the touch is dropped.
  if (auto* n = nextResponder()) n->touchesBegan(t, e);
}
void Responder::touchesMoved(const TouchSet& t, const Event* e) {
  if (auto* n = nextResponder()) n->touchesMoved(t, e);
}
void Responder::touchesEnded(const TouchSet& t, const Event* e) {
  if (auto* n = nextResponder()) n->touchesEnded(t, e);
}
void Responder::touchesCancelled(const TouchSet& t, const Event* e) {
  if (auto* n = nextResponder()) n->touchesCancelled(t, e);
}

Responder::~Responder() {
  if (gFirstResponder == this) gFirstResponder = nullptr;
}

bool Responder::becomeFirstResponder() {
  if (!canBecomeFirstResponder()) return false;
  if (gFirstResponder == this) return true;
  // The current holder must give way first; if it refuses, it stays first responder and this call
  // fails.
  if (gFirstResponder && !gFirstResponder->resignFirstResponder()) return false;
  gFirstResponder = this;
  return true;
}

bool Responder::resignFirstResponder() {
  if (gFirstResponder == this) gFirstResponder = nullptr;
  return true;
}

bool Responder::isFirstResponder() const { return gFirstResponder == this; }
Responder* Responder::currentFirstResponder() { return gFirstResponder; }

}  // namespace ui
