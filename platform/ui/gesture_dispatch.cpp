/*
 * Decides which gesture recognisers get to act on a touch and whether the touched view still hears
 * about it. On a new touch, dispatch gathers the enabled recognisers from the touched view up
 * through its ancestors; it feeds them each phase and then tells the view. When a recogniser asks
 * for a new state, transition either applies it or parks it in pending_, and resolve grants or
 * fails the parked requests. The work shares one set of records and involved recognisers.
 * Callbacks can re-enter it, so depth counts the nesting and finishIfIdle clears up only at the
 * outermost level.
 */
#include "platform/ui/gesture_dispatch.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/ui/control.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"

namespace ui {

namespace {
// Ended counts too, so a discrete recogniser that has already fired still defeats those that
// required it to fail.
bool hasRecognized(GestureRecognizerState s) {
  return detail::isActiveGestureState(s) || s == GestureRecognizerState::Ended;
}

// A touch's move, end or cancel as its view receives it.
void deliverToView(View& view, TouchPhase phase, const TouchSet& touches, const Event& event) {
  switch (phase) {
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      view.touchesMoved(touches, &event);
      break;
    case TouchPhase::Ended:
      view.touchesEnded(touches, &event);
      break;
    case TouchPhase::Cancelled:
      view.touchesCancelled(touches, &event);
      break;
    default:
      break;
  }
}
}  // namespace

// The recognisers of the touches now down (and of the gesture they belong to, until every
// one of them is settled), and per touch whether its view still gets it.
struct GestureDispatch {
  struct Record {
    std::shared_ptr<Touch> touch;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    // Set once the view has been sent touchesBegan; without it a cancelled touch is dropped
    // silently, as the view never knew of it.
    bool viewBegan = false;
    bool viewCancelled = false;
  };
  std::vector<Record> records;
  // Holds each recogniser once and keeps it alive after its touches lift, for example while a
  // double tap waits for its second tap.
  std::vector<std::shared_ptr<GestureRecognizer>> involved;
  int depth = 0;

  // Sets the states directly instead of going through transition, so no actions fire. The list is
  // moved out first, so that a reset() that calls back in finds the engine already empty.
  void reset() {
    auto list = std::move(involved);
    involved.clear();
    records.clear();
    depth = 0;
    for (auto& g : list) {
      g->state_ = GestureRecognizerState::Possible;
      g->pending_.reset();
      g->touches_.clear();
      g->reset();
    }
  }

  static GestureDispatch& shared() {
    static GestureDispatch d;
    return d;
  }

  // The pointer goes stale as soon as records grows or shrinks, so look the touch up again after
  // any callback.
  Record* find(const Touch* t) {
    for (auto& r : records)
      if (r.touch.get() == t) return &r;
    return nullptr;
  }

  bool isInvolved(const GestureRecognizer* g) const {
    return std::any_of(involved.begin(), involved.end(), [&](auto& x) { return x.get() == g; });
  }

  // Consent from either delegate is enough, and with no delegate on either side the two exclude
  // each other.
  static bool simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    if (auto d = a.delegate.lock(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b))
      return true;
    if (auto d = b.delegate.lock(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(b, a))
      return true;
    return false;
  }

  // A control under the touch keeps its own single taps: an ancestor's one-finger single-tap
  // recogniser does not begin over it.
  static bool blockedByControl(GestureRecognizer& g) {
    auto* tap = dynamic_cast<TapGestureRecognizer*>(&g);
    if (!tap || tap->numberOfTapsRequired != 1 || tap->numberOfTouchesRequired != 1) return false;
    View* owner = g.view();
    for (const auto& t : g.trackedTouches()) {
      // The walk stops short of the recogniser's own view, so a tap recogniser attached to the
      // control itself is not blocked. Disabled controls do not block either.
      for (View* v = t->view.get(); v && v != owner; v = v->superview()) {
        auto* c = dynamic_cast<Control*>(v);
        if (c && c->isEnabled()) return true;
      }
    }
    return false;
  }

  enum class Requirement { Clear, Wait, Recognized };
  // Rivals that are gone or take no part in this gesture are ignored. One that has recognised
  // settles the matter at once, while one still Possible only notes Wait, because a later entry
  // may yet have recognised. A single tap that requires a double tap to fail gets Wait until the
  // double tap fails, then Clear.
  Requirement requirements(GestureRecognizer& g) const {
    Requirement out = Requirement::Clear;
    for (const auto& w : g.requiredToFail_) {
      auto r = w.lock();
      if (!r || !isInvolved(r.get())) continue;
      if (hasRecognized(r->state_)) return Requirement::Recognized;
      if (r->state_ == GestureRecognizerState::Possible) out = Requirement::Wait;
    }
    return out;
  }

  void cancelViewTouches(GestureRecognizer& g) {
    auto touches = g.touches_;
    for (const auto& t : touches) {
      Record* rec = find(t.get());
      if (!rec || rec->viewCancelled) continue;
      // Marked before the view is called, so a nested cancellation does not send it twice. A view
      // that has not yet had touchesBegan will not get it either.
      rec->viewCancelled = true;
      if (rec->viewBegan && t->view) {
        auto view = t->view;
        Event e;
        e.timestamp = core::Clock::current().now();
        e.allTouches = {t};
        view->touchesCancelled({t}, &e);
      }
    }
  }

  void fail(GestureRecognizer& g) {
    g.pending_.reset();
    g.state_ = GestureRecognizerState::Failed;
  }

  // Lets every recogniser that asked to recognise do so once nothing blocks it any more.
  void resolve() {
    // Passes repeat until one settles nothing, because each grant or failure can free or block
    // another waiter. The loop ends because every step that counts as progress uses up a pending
    // request.
    bool progress = true;
    while (progress) {
      progress = false;
      // Iterates over a copy, as actions fired below can re-enter and change involved.
      auto list = involved;
      for (auto& g : list) {
        if (!g->pending_) continue;
        Requirement req = requirements(*g);
        if (req == Requirement::Wait) continue;
        progress = true;
        if (req == Requirement::Recognized || !g->enabled_) {
          fail(*g);
          continue;
        }
        // Only a rival in Began or Changed blocks here; one that reached Ended has already failed
        // its Possible rivals below.
        bool blocked = std::any_of(involved.begin(), involved.end(), [&](auto& other) {
          return other != g && detail::isActiveGestureState(other->state_) && !simultaneous(*g, *other);
        });
        if (blocked) {
          fail(*g);
          continue;
        }
        GestureRecognizerState s = *g->pending_;
        // Cleared before any callback runs, so that a nested resolve does not grant the same
        // request twice.
        g->pending_.reset();
        g->state_ = s;
        for (auto& other : involved)
          if (other != g && other->state_ == GestureRecognizerState::Possible && !simultaneous(*g, *other))
            fail(*other);
        // The view hears of the cancellation before the actions run.
        if (g->cancelsTouchesInView) cancelViewTouches(*g);
        g->fireActions();
      }
    }
  }

  // Once no touch is down and nobody waits any more, every recogniser starts afresh.
  void finishIfIdle() {
    if (depth > 0 || !records.empty()) return;
    for (auto& g : involved) {
      // A parked request must survive the lifting of the last finger, or a single tap waiting for
      // a double tap to fail would be lost. The double tap's timer later fails it through
      // transition, which resolves the single tap and comes back here.
      if (g->pending_) return;
      if (g->state_ == GestureRecognizerState::Possible && !g->touches_.empty()) return;
      if (auto* tap = dynamic_cast<TapGestureRecognizer*>(g.get());
          tap && g->state_ == GestureRecognizerState::Possible && tap->numberOfTapsRequired > 1)
        return;  // may still see its next tap
    }
    auto list = std::move(involved);
    involved.clear();
    for (auto& g : list) {
      g->state_ = GestureRecognizerState::Possible;
      g->pending_.reset();
      g->touches_.clear();
      g->reset();
    }
  }

  void transition(GestureRecognizer& g, GestureRecognizerState s) {
    // An action may drop the last outside reference to the recogniser, so it is kept alive until
    // the end.
    auto keep = g.shared_from_this();
    using S = GestureRecognizerState;
    ++depth;
    if (g.state_ == S::Possible) {
      // A discrete recogniser asks with Ended, a continuous one with Began or Changed. A
      // continuous one that asks for Ended while still Possible falls to the failure branch.
      bool attempt = g.isDiscrete() ? (s == S::Ended) : (s == S::Began || s == S::Changed);
      if (attempt) {
        // A repeated request while one is parked changes nothing, and the delegate is not asked
        // again.
        if (!g.pending_) {
          auto d = g.delegate.lock();
          if (!g.enabled_ || (d && !d->gestureRecognizerShouldBegin(g)) || blockedByControl(g))
            fail(g);
          else
            g.pending_ = g.isDiscrete() ? S::Ended : S::Began;
        }
      } else if (s == S::Failed || s == S::Cancelled || s == S::Ended) {
        fail(g);
      }
    } else if (detail::isActiveGestureState(g.state_)) {
      if (s == S::Began || s == S::Changed)
        g.state_ = S::Changed;
      else if (s == S::Ended)
        g.state_ = S::Ended;
      else if (s == S::Cancelled || s == S::Failed)
        g.state_ = S::Cancelled;
      if (s != S::Possible) g.fireActions();
    }
    // Any change, a failure included, may release a recogniser that was waiting on this one.
    resolve();
    --depth;
    finishIfIdle();
  }

  void dispatch(const Event& event) {
    ++depth;
    for (const auto& t : event.allTouches) {
      if (!t || !t->view) continue;
      TouchSet one{t};
      if (t->phase == TouchPhase::Began) {
        Record rec;
        rec.touch = t;
        // Walks from the touched view to the root, so recognisers of deeper views come first.
        for (View* v = t->view.get(); v; v = v->superview()) {
          for (const auto& g : v->gestureRecognizers()) {
            if (!g->enabled_) continue;
            if (auto d = g->delegate.lock(); d && !d->gestureRecognizerShouldReceiveTouch(*g, *t)) continue;
            rec.recognizers.push_back(g);
          }
        }
        records.push_back(rec);
        // Every recogniser is given the touch before the first is told of it, so their touch
        // counts are already right in touchesBegan.
        for (auto& g : rec.recognizers) {
          if (!isInvolved(g.get())) involved.push_back(g);
          g->touches_.push_back(t);
        }
        for (auto& g : rec.recognizers)
          if (g->state_ == GestureRecognizerState::Possible || detail::isActiveGestureState(g->state_))
            g->touchesBegan(one, event);
        // Looked up afresh, because the recognisers' callbacks may have changed records or
        // cancelled the touch for the view.
        Record* r = find(t.get());
        if (r && !r->viewCancelled) {
          r->viewBegan = true;
          auto view = t->view;
          view->touchesBegan(one, &event);
        }
        continue;
      }
      Record* r = find(t.get());
      if (!r) {
        // A touch that began before recognisers were in play: straight to its view.
        deliverToView(*t->view, t->phase, one, event);
        continue;
      }
      auto recognizers = r->recognizers;
      for (auto& g : recognizers) {
        if (!(g->state_ == GestureRecognizerState::Possible || detail::isActiveGestureState(g->state_))) continue;
        switch (t->phase) {
          case TouchPhase::Moved:
          case TouchPhase::Stationary:
            g->touchesMoved(one, event);
            break;
          case TouchPhase::Ended:
            g->touchesEnded(one, event);
            break;
          case TouchPhase::Cancelled:
            g->touchesCancelled(one, event);
            break;
          default:
            break;
        }
      }
      // A tap granted during the loop above has cancelled the view's touch by now, so the view
      // gets touchesCancelled and not touchesEnded.
      r = find(t.get());
      if (r && r->viewBegan && !r->viewCancelled) {
        deliverToView(*t->view, t->phase, one, event);
      }
      // The touch is removed only after the callbacks, so in touchesEnded a recogniser still
      // counts the finger that is lifting.
      if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled) {
        for (auto& g : recognizers) {
          auto& ts = g->touches_;
          ts.erase(std::remove(ts.begin(), ts.end(), t), ts.end());
        }
        records.erase(std::remove_if(records.begin(), records.end(), [&](auto& x) { return x.touch == t; }),
                      records.end());
      }
    }
    resolve();
    --depth;
    finishIfIdle();
  }
};

void detail::dispatchTouchEvent(const Event& event) { GestureDispatch::shared().dispatch(event); }

void detail::resetGestureDispatch() { GestureDispatch::shared().reset(); }

void detail::transitionGesture(GestureRecognizer& g, GestureRecognizerState s) {
  GestureDispatch::shared().transition(g, s);
}

}  // namespace ui
