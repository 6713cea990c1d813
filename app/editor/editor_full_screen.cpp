// Full-screen preview: the player's contents move between the normal and the full-screen area.
#include "app/editor/view_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"

namespace sonvelle {

namespace {
using A = ui::LayoutAttribute;
// Points between the left edge of the player's contents and the button, the same in both areas.
constexpr double kButtonLeft = 10;
constexpr double kButtonBottom = 5;
// Gap used in full screen when the device reports a bottom inset. The normal area takes
// kButtonBottom on every phone.
constexpr double kButtonBottomNotch = 30;

// Builds the rule a.attr = b.battr + c with a multiplier of 1. It takes effect once the caller
// activates it.
std::shared_ptr<ui::LayoutConstraint> equal(const std::shared_ptr<ui::View>& a, A attr,
                                            const std::shared_ptr<ui::View>& b, A battr, double c = 0) {
  return ui::LayoutConstraint::constraintWithItem(a, attr, b, battr, 1, c);
}

bool isNotchPhone() { return ui::Device::current().profile().safeAreaInsets.bottom > 0; }
}  // namespace

// Moves v's layout over to a new parent. Callers add v to that parent first, so the four edge
// rules join a view and its superview.
void ViewController::pinEdges(const std::shared_ptr<ui::View>& v, const std::shared_ptr<ui::View>& to) {
  // Drops each constraint that mentions v, also those where v is the second item. The full-screen
  // button is tied to the contents that way, so placeFullScreenButton has to run after the
  // contents are pinned.
  ui::LayoutConstraint::deactivateConstraints(ui::LayoutConstraint::constraintsReferencing(v.get()));
  v->translatesAutoresizingMaskIntoConstraints = false;
  ui::LayoutConstraint::activateConstraints({equal(v, A::Left, to, A::Left), equal(v, A::Right, to, A::Right),
                                             equal(v, A::Top, to, A::Top), equal(v, A::Bottom, to, A::Bottom)});
}

void ViewController::placeFullScreenButton(double bottomInset) {
  // Read before the old constraints go, because the width and height rules below freeze the button
  // at this size.
  const auto size = btnFullScreen->bounds().size;
  ui::LayoutConstraint::deactivateConstraints(ui::LayoutConstraint::constraintsReferencing(btnFullScreen.get()));
  btnFullScreen->translatesAutoresizingMaskIntoConstraints = false;
  // The bottom constant is negated because y grows downwards: an inset of 30 puts the button's
  // bottom edge 30 points above that of the contents.
  ui::LayoutConstraint::activateConstraints(
      {equal(btnFullScreen, A::Left, viewVPlayerContents, A::Left, kButtonLeft),
       equal(btnFullScreen, A::Bottom, viewVPlayerContents, A::Bottom, -bottomInset),
       ui::LayoutConstraint::constraintWithItem(btnFullScreen, A::Width, std::shared_ptr<ui::View>(), A::NotAnAttribute,
                                                1, size.width),
       ui::LayoutConstraint::constraintWithItem(btnFullScreen, A::Height, std::shared_ptr<ui::View>(),
                                                A::NotAnAttribute, 1, size.height)});
}

// Toggles between the two areas by boolPlayerFullScreen. A null sender still records the click but
// leaves out the "fullscreen used" event.
void ViewController::btnFullScreenPressed(const void* sender) {
  if (isRecording()) return;
  events->tagEvent("Clicked", {{"screen name", "editing"}, {"button name", "fullscreen"}});
  if (!boolPlayerFullScreen) {
    if (sender) events->fireEventForScreenName("editing", "fullscreen used");
    viewSeekTime->setHidden(true);
    viewActionPanel->setUserInteractionEnabled(false);
    if (auto parent = viewFullScreenVPlayerArea->superview())
      parent->bringSubviewToFront(viewFullScreenVPlayerArea.get());
    // Adding the contents here takes them out of the normal area, as a view has one superview at a
    // time.
    viewFullScreenVPlayerArea->addSubview(viewVPlayerContents);
    pinEdges(viewVPlayerContents, viewFullScreenVPlayerArea);
    viewFullScreenVPlayerArea->setHidden(false);
    // Full opacity first, so that the animation below has something to fade from.
    viewTopBar->setAlpha(1);
    placeFullScreenButton(isNotchPhone() ? kButtonBottomNotch : kButtonBottom);
    boolPlayerFullScreen = true;
    ui::View::animate(0.5, [this] {
      viewTopBar->setAlpha(0);
      // Laying out inside the animation block makes the new constraints move the views gradually
      // instead of in one jump.
      viewFullScreenVPlayerArea->layoutIfNeeded();
      btnFullScreen->setImage(ui::Image::named("player_minimize_Screen"), ui::ControlStateNormal);
    });
    return;
  }
  viewActionPanel->setUserInteractionEnabled(true);
  placeFullScreenButton(kButtonBottom);
  viewTopBar->setAlpha(0);
  // The completion runs half a second later, so it holds the editor weakly and does nothing if the
  // editor has gone by then.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  ui::View::animate(
      0.5,
      [this] {
        viewFullScreenVPlayerArea->layoutIfNeeded();
        btnFullScreen->setImage(ui::Image::named("player_full_Screen"), ui::ControlStateNormal);
      },
      [weak](bool) {
        auto s = std::static_pointer_cast<ViewController>(weak.lock());
        if (!s) return;
        // Cleared when the animation is over, not when it starts, so the editor counts as full
        // screen until the contents are about to move back.
        s->boolPlayerFullScreen = false;
        s->viewMainVPlayerArea->addSubview(s->viewVPlayerContents);
        s->pinEdges(s->viewVPlayerContents, s->viewMainVPlayerArea);
        s->placeFullScreenButton(kButtonBottom);  // re-pinning the contents dropped the button's
        s->viewFullScreenVPlayerArea->setHidden(true);
        s->viewSeekTime->setHidden(false);
        s->view()->layoutIfNeeded();
        // The bar was made transparent before the animation, so it fades in again once the
        // contents are back in the normal area.
        ui::View::animate(0.2, [s] { s->viewTopBar->setAlpha(1); });
      });
}

}  // namespace sonvelle
