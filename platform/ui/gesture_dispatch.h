#pragma once

#include "platform/ui/gesture_recognizer.h"

namespace ui {

// The touch-delivery engine: every touch goes to the recognisers of its view and the view's
// ancestors first, then to the hit view unless a recogniser that recognised cancelled it.
// Rivals are settled here (required failures, simultaneous recognition, delegates).
namespace detail {

inline bool isActiveGestureState(GestureRecognizerState s) {
  return s == GestureRecognizerState::Began || s == GestureRecognizerState::Changed;
}

// The window's way in.
void dispatchTouchEvent(const Event& event);
// A recogniser asks to move to `state`; the engine decides whether and when it does.
void transitionGesture(GestureRecognizer& recognizer, GestureRecognizerState state);
// Forgets every touch and recogniser in play (a window that goes, a test that starts afresh).
void resetGestureDispatch();

}  // namespace detail
}  // namespace ui
