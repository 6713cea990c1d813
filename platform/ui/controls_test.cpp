// Target-action, control states, buttons, sliders, switches, text fields, indicators, HUD.
#include "platform/ui/test_support.h"

namespace {

using namespace ui;
using R = core::Rect;

// The window, its touch calls and advance(), which moves the clock, come from the UITest base;
// this class adds the hosting step.
class Controls : public ui::testing::UITest {
protected:
  // A window whose root view holds the control at (100, 100).
  void host(std::shared_ptr<View> control, R frame = R::make(100, 100, 100, 40)) {
    auto vc = std::make_shared<ViewController>();
    makeWindow(vc);
    // The default frame spans x 100 to 200 and y 100 to 140, so the tests' usual point (150, 120)
    // is its centre.
    control->setFrame(frame);
    vc->view()->addSubview(control);
  }
};

// The handlers share one log, so a single comparison checks both which events arrive and their
// order.
TEST_F(Controls, TouchEventsReachTargetsInOrder) {
  auto c = std::make_shared<Control>();
  host(c);
  std::vector<std::string> log;
  // Just the address matters: it is the target's identity when actions are added, listed and
  // removed.
  int owner = 0;
  c->addTarget(&owner, "down", ControlEventTouchDown, [&](Control&, const Event*) { log.push_back("down"); });
  c->addTarget(&owner, "inside", ControlEventTouchUpInside, [&](Control&, const Event*) { log.push_back("inside"); });
  c->addTarget(&owner, "outside", ControlEventTouchUpOutside,
               [&](Control&, const Event*) { log.push_back("outside"); });
  // A plain "exit" in the log proves that the highlight is already off when the drag-exit action
  // runs.
  c->addTarget(&owner, "exit", ControlEventTouchDragExit,
               [&](Control& s, const Event*) { log.push_back(s.isHighlighted() ? "exit-lit" : "exit"); });
  window->touchDown({150, 120});
  EXPECT_TRUE(c->isHighlighted());
  window->touchUp({150, 120});
  EXPECT_FALSE(c->isHighlighted());
  window->touchDown({150, 120});
  // One jump from the centre to a far point must send the exit; the release there then counts as
  // outside, not inside.
  window->touchMove({400, 400});
  window->touchUp({400, 400});
  EXPECT_EQ(log, (std::vector<std::string>{"down", "inside", "down", "exit", "outside"}));

  // Registering the same action again adds nothing; removing it stops it.
  c->addTarget(&owner, "down", ControlEventTouchDown, [&](Control&, const Event*) { log.push_back("again"); });
  // This checks names alone. Which of the two handlers was kept is not tested, since the action is
  // removed before the next tap.
  EXPECT_EQ(c->actionsForTarget(&owner, ControlEventTouchDown), std::vector<std::string>{"down"});
  c->removeTarget(&owner, "down", ControlEventTouchDown);
  log.clear();
  window->tap({150, 120});
  EXPECT_EQ(log, std::vector<std::string>{"inside"});

  // A disabled control sends nothing; neither does any control while interaction is ignored.
  c->setEnabled(false);
  EXPECT_EQ(c->state(), ControlStateDisabled);
  window->tap({150, 120});
  c->setEnabled(true);
  // The calls nest: two begins and one end leave one in force, so the tap below is dropped until
  // the second end.
  Application::shared().beginIgnoringInteractionEvents();
  Application::shared().beginIgnoringInteractionEvents();
  Application::shared().endIgnoringInteractionEvents();
  window->tap({150, 120});
  Application::shared().endIgnoringInteractionEvents();
  EXPECT_EQ(log, std::vector<std::string>{"inside"});
  window->tap({150, 120});
  // The second entry shows that the control works again; without it, a control left dead would
  // pass the check above.
  EXPECT_EQ(log.size(), 2u);
}

// Titles, colours and images are looked up by state, and a state without its own value takes a
// fallback.
TEST_F(Controls, ButtonStatesFallBackToNormal) {
  auto b = Button::buttonWithType(ButtonType::Custom);
  b->setTitle("Play", ControlStateNormal);
  b->setTitle("Pause", ControlStateSelected);
  b->setTitleColor(Color::redColor(), ControlStateNormal);
  EXPECT_EQ(b->currentTitle(), "Play");
  b->setSelected(true);
  EXPECT_EQ(b->currentTitle(), "Pause");
  // The label on screen must follow the state as well, not just the lookup.
  EXPECT_EQ(b->titleLabel()->text(), "Pause");
  EXPECT_EQ(b->currentTitleColor(), Color::redColor());  // selected has none: normal's
  b->setHighlighted(true);
  EXPECT_EQ(b->currentTitle(), "Pause");  // highlighted + selected falls back to selected
  // Highlighted alone remains, and it has no title of its own, so the normal one is used.
  b->setSelected(false);
  EXPECT_EQ(b->currentTitle(), "Play");
  auto img = Image::filled(24, 24, Color::blackColor());
  b->setImage(img, ControlStateNormal);
  EXPECT_EQ(b->currentImage(), img);
}

TEST_F(Controls, ButtonImageAboveTitleByEdgeInsets) {
  // Image 24 x 24, title 40 x 14, gap 6: the insets put the image over the title.
  auto b = Button::buttonWithType(ButtonType::Custom);
  b->setFrame(R::make(0, 0, 100, 100));
  b->setImage(Image::filled(24, 24, Color::blackColor()), ControlStateNormal);
  // total is 24 + 14 + 6 = 44, the height of the stacked pair.
  double wi = 24, hi = 24, wt = 40, ht = 14, gap = 6, total = hi + ht + gap;
  // Insets run top, left, bottom, right. The top is -(44 - 24) = -20, which stretches the image's
  // area 20 points upwards and so lifts its centre by 10.
  b->setImageEdgeInsets({-(total - hi), 0, 0, -wt});
  // The bottom is -(44 - 14) = -30, which moves the title's centre down by 15; the left of -24
  // takes back the image's width.
  b->setTitleEdgeInsets({0, -wi, -(total - ht), 0});
  // The bottom inset of 14 takes the content height from 100 to 86.
  b->setContentEdgeInsets({0, 0, ht, 0});
  core::Rect content = b->contentRectForBounds(b->bounds());
  EXPECT_EQ(content, R::make(0, 0, 100, 86));
  // With the title's measured size standing in for 40 x 14, the image's centre x meets the
  // pair's centre and the image sits above the title.
  core::Rect image = b->imageRectForContentRect(content);
  EXPECT_EQ(image.size, (core::Size{24, 24}));
  EXPECT_NEAR(image.midY(), content.midY() - 10, 1e-9);
}

TEST_F(Controls, SliderRectanglesAndDragging) {
  auto s = std::make_shared<Slider>();
  host(s, R::make(20, 100, 228, 31));
  s->setValue(0.5);
  R b = s->bounds();
  // The track is inset 2 points at each end (228 - 4 = 224) and centred in the height: (31 - 2) /
  // 2 = 14.5.
  EXPECT_EQ(s->trackRectForBounds(b), R::make(2, 14.5, 224, 2));
  // The 28-point thumb has 228 - 28 = 200 points of travel, so the value 0.5 puts its left edge at
  // 100.
  EXPECT_EQ(s->thumbRectForBounds(b, s->trackRectForBounds(b), 0.5), R::make(100, 1.5, 28, 28));
  EXPECT_EQ(s->thumbRectForBounds(b, s->trackRectForBounds(b), 1.0).maxX(), 228);
  s->setValue(7);
  EXPECT_EQ(s->value(), 1);  // clamped
  s->setValue(0.5);

  std::vector<double> values;
  s->addTarget(this, "changed", ControlEventValueChanged,
               [&](Control& c, const Event*) { values.push_back(static_cast<Slider&>(c).value()); });
  // Thumb centre at x = 20 + 114; drag it to the far right.
  window->touchDown({134, 115});
  // The centre moves to 50 of the 200 points of travel, which gives 0.25.
  window->touchMove({20 + 14 + 50, 115});
  // This is beyond the slider's right edge at 248: the drag goes on and the value stops at 1.
  window->touchMove({400, 115});
  window->touchUp({400, 115});
  // One event for each move; the touch down and the release add none.
  ASSERT_EQ(values.size(), 2u);
  EXPECT_NEAR(values[0], 50.0 / 200, 1e-9);
  EXPECT_EQ(values[1], 1.0);

  // Not continuous: one value-changed at the end. A touch beside the thumb does nothing.
  values.clear();
  s->isContinuous = false;
  // At value 1 the thumb's centre is at 20 + 14 + 200 = 234, so this touch lands on it.
  window->touchDown({248 - 14, 115});
  window->touchMove({134, 115});
  window->touchUp({20 + 14, 115});
  // The pass through 134 goes unreported; the release at the left end reports 0 once.
  EXPECT_EQ(values, std::vector<double>{0.0});
  // The thumb now spans x 20 to 48, far from this tap.
  window->tap({200, 115});
  EXPECT_EQ(s->value(), 0.0);
}

TEST_F(Controls, SwitchFlipsOnTapAndTextFieldEditsByCodePoint) {
  auto sw = std::make_shared<Switch>();
  host(sw, R::make(10, 10, 51, 31));
  int changes = 0;
  sw->addTarget(this, "changed", ControlEventValueChanged, [&](Control&, const Event*) { ++changes; });
  window->tap({30, 20});
  EXPECT_TRUE(sw->isOn());
  sw->setOn(false);
  EXPECT_EQ(changes, 1);  // setting it in code sends nothing

  auto tf = std::make_shared<TextField>(R::make(10, 60, 200, 30));
  // The field joins the existing root view, since another host() call would make a new window.
  window->rootViewController()->view()->addSubview(tf);
  std::vector<std::string> events;
  tf->addTarget(this, "e", ControlEventEditingDidBegin, [&](Control&, const Event*) { events.push_back("begin"); });
  tf->addTarget(this, "c", ControlEventEditingChanged, [&](Control&, const Event*) { events.push_back("changed"); });
  tf->addTarget(this, "x", ControlEventEditingDidEndOnExit,
                [&](Control&, const Event*) { events.push_back("return"); });
  tf->addTarget(this, "d", ControlEventEditingDidEnd, [&](Control&, const Event*) { events.push_back("end"); });
  window->tap({50, 75});
  EXPECT_TRUE(tf->isFirstResponder());
  tf->insertText("caf");
  tf->insertText("\xC3\xA9");  // é, two bytes
  // Both bytes of the letter must go; dropping one would leave broken UTF-8 behind "caf".
  tf->deleteBackward();
  EXPECT_EQ(tf->text(), "caf");
  // The newline acts as the return key: it sends its own event and never enters the text.
  tf->insertText("\n");
  tf->resignFirstResponder();
  // Three changes, one for each edit call: "caf" counts once although it has three letters.
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "changed", "changed", "changed", "return", "end"}));
  // Without first responder status the field takes no input.
  tf->insertText("ignored");
  EXPECT_EQ(tf->text(), "caf");
}

TEST_F(Controls, ProgressHUDBlocksTheViewUntilHidden) {
  auto b = Button::buttonWithType(ButtonType::System);
  host(b);
  int taps = 0;
  b->addTarget(this, "tap", ControlEventTouchUpInside, [&](Control&, const Event*) { ++taps; });
  View& root = *window->rootViewController()->view();
  auto hud = ProgressHUD::showHUDAddedTo(root, true);
  hud->setLabelText("Loading");
  EXPECT_EQ(ProgressHUD::HUDForView(root), hud);
  // The HUD lies over the button and takes the tap.
  window->tap({150, 120});
  EXPECT_EQ(taps, 0);
  // The first call starts the fade and returns true; while it runs, the HUD no longer counts as
  // one to hide.
  EXPECT_TRUE(ProgressHUD::hideHUDForView(root, true));
  EXPECT_FALSE(ProgressHUD::hideHUDForView(root, true));  // already hiding
  EXPECT_EQ(hud->superview(), &root);                     // fading out
  advance(0.31);
  EXPECT_EQ(hud->superview(), nullptr);
  window->tap({150, 120});
  EXPECT_EQ(taps, 1);

  auto later = ProgressHUD::showHUDAddedTo(root, false);
  bool gone = false;
  later->completionBlock = [&] { gone = true; };
  // The second argument delays the hiding by a second: nothing at 0.9 s, done by 1.1 s.
  later->hideAnimated(false, 1.0);
  advance(0.9);
  EXPECT_FALSE(gone);
  advance(0.2);
  EXPECT_TRUE(gone);
}

TEST_F(Controls, ResultHUDsLetTouchesThroughAndHideThemselves) {
  auto b = Button::buttonWithType(ButtonType::System);
  host(b);
  int taps = 0;
  b->addTarget(this, "tap", ControlEventTouchUpInside, [&](Control&, const Event*) { ++taps; });
  View& root = *window->rootViewController()->view();
  auto saved = ProgressHUD::showSuccessAddedTo(root, "SAVED");
  EXPECT_EQ(saved->mode(), ProgressHUDMode::Success);
  EXPECT_EQ(saved->labelText(), "SAVED");
  window->tap({150, 120});
  EXPECT_EQ(taps, 1);  // the screen stays usable under it
  // The checks at 1.4 s and 1.9 s bracket the default time on screen, fade included.
  advance(1.4);
  EXPECT_EQ(saved->superview(), &root);
  advance(0.5);
  EXPECT_EQ(saved->superview(), nullptr);

  // The last argument shortens the stay: this one is gone after 1 s, when the default would still
  // show.
  auto failed = ProgressHUD::showErrorAddedTo(root, "Email not found", 0.5);
  EXPECT_EQ(failed->mode(), ProgressHUDMode::Error);
  advance(1);
  EXPECT_EQ(failed->superview(), nullptr);
}

TEST_F(Controls, IndicatorsAndProgress) {
  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Large);
  EXPECT_TRUE(spinner->isHidden());
  spinner->startAnimating();
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_FALSE(spinner->isHidden());
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
  auto p = std::make_shared<ProgressView>();
  p->setFrame(R::make(0, 0, 200, 4));
  p->setProgress(1.5);
  EXPECT_EQ(p->progress(), 1.0);
  p->setProgress(0.25);
  // The fill gets its width in layout, so that must run before the frame is read: 0.25 x 200 = 50.
  p->layoutIfNeeded();
  EXPECT_EQ(p->fillView()->frame().size.width, 50);
}

}  // namespace
