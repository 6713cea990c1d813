/*
 * Checks the constraint solver by its results: each test builds views under the root of a notch
 * phone's window, activates constraints, runs a layout pass and compares frames with exact
 * rectangles. Constraints are solved in the superview's layout pass, so a new constant or
 * constraint shows in a frame only after layoutIfNeeded has run on that superview. The expected
 * numbers follow from a screen of 375 x 812 with safe-area insets of 44 at the top and 34 at the
 * bottom.
 */
#include "platform/ui/layout_constraint.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/ui/test_support.h"

namespace ui {
namespace {

using testing::UITest;
using A = LayoutAttribute;

class ConstraintTest : public UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    // The profile has to be in place before the window is made, since the expected frames rest on
    // its size and insets.
    Device::current().setProfile(DeviceProfile::notchPhone());
    makeWindow(std::make_shared<ViewController>());
    root = window->rootViewController()->view();
    window->layoutIfNeeded();
  }
  // Turns the autoresizing translation off so that the constraints under test decide the frame.
  // Tests that want a view to stay at a frame set by hand turn it on again.
  std::shared_ptr<View> add(std::shared_ptr<View> parent, core::Rect frame = {}) {
    auto v = std::make_shared<View>(frame);
    v->translatesAutoresizingMaskIntoConstraints = false;
    parent->addSubview(v);
    return v;
  }
  std::shared_ptr<View> root;
};

// The editor's player area on a notch phone: its storyboard height constraint is swapped
// for height = width x 1.0 + 0, which makes it square.
TEST_F(ConstraintTest, SquarePlayerAreaOnANotchPhone) {
  auto player = add(root);
  auto safe = safeAreaLayoutGuide(root);
  auto mine = anchors(player);
  auto constantPlayerHeight = mine.heightAnchor.constraintEqualToConstant(300);
  // Top 44 comes from the safe area, leading 0 and trailing 375 give the width, and the constant
  // gives the height of 300.
  LayoutConstraint::activateConstraints({mine.topAnchor.constraintEqualToAnchor(safe.topAnchor),
                                         mine.leadingAnchor.constraintEqualToAnchor(anchors(root).leadingAnchor),
                                         mine.trailingAnchor.constraintEqualToAnchor(anchors(root).trailingAnchor),
                                         constantPlayerHeight});
  window->layoutIfNeeded();
  EXPECT_EQ(player->frame(), core::Rect::make(0, 44, 375, 300));

  // The constant goes first, so that the height never has two active constraints that disagree
  // (300 and 375).
  constantPlayerHeight->setActive(false);
  LayoutConstraint::constraintWithItem(player, A::Height, player, A::Width, 1.0, 0)->setActive(true);
  // The player's own pass lays out what is inside it; its frame comes from the pass of root, its
  // superview, so both are run.
  player->layoutIfNeeded();
  root->layoutIfNeeded();
  EXPECT_EQ(player->frame(), core::Rect::make(0, 44, 375, 375));
}

// The editor's bottom panel: the music container sits b + 50 above the panel's bottom, the
// audio rows fill what lies between the thumbnail container and it; laid out over 0.2 s.
TEST_F(ConstraintTest, BottomPanelOfTheEditor) {
  // The panel has no constraints and keeps this frame. Its height of 412 is what its bottom anchor
  // stands for when its subviews are solved.
  auto panel = add(root, core::Rect::make(0, 400, 375, 412));
  panel->translatesAutoresizingMaskIntoConstraints = true;
  auto thumbs = add(panel, core::Rect::make(0, 0, 375, 80));
  thumbs->translatesAutoresizingMaskIntoConstraints = true;
  auto music = add(panel);
  auto rows = add(panel);
  double b = window->safeAreaInsets().bottom;
  ASSERT_EQ(b, 34);
  auto p = anchors(panel), m = anchors(music), r = anchors(rows);
  // Declared before what they depend on: the solver orders them.
  LayoutConstraint::activateConstraints({
      r.topAnchor.constraintEqualToAnchor(anchors(thumbs).bottomAnchor),
      r.bottomAnchor.constraintEqualToAnchor(m.topAnchor),
      r.leftAnchor.constraintEqualToAnchor(p.leftAnchor),
      r.rightAnchor.constraintEqualToAnchor(p.rightAnchor),
      m.topAnchor.constraintEqualToAnchor(p.bottomAnchor, -(b + 50)),
      m.bottomAnchor.constraintEqualToAnchor(p.bottomAnchor),
      m.leftAnchor.constraintEqualToAnchor(p.leftAnchor),
      m.rightAnchor.constraintEqualToAnchor(p.rightAnchor),
  });
  bool finished = false;
  // The layout pass runs inside the animation block, so the frames it sets are animated. The
  // frames read back at once are already the final ones.
  View::animate(
      0.2, [&] { panel->layoutIfNeeded(); }, [&](bool f) { finished = f; });
  // The music top is 412 - (34 + 50) = 328, which leaves 84 down to the panel's bottom. The rows
  // run from the thumbnails' bottom at 80 to 328, which is 248.
  EXPECT_EQ(music->frame(), core::Rect::make(0, 328, 375, 84));
  EXPECT_EQ(rows->frame(), core::Rect::make(0, 80, 375, 248));
  EXPECT_FALSE(rows->layer()->animationKeys().empty());  // the change is animated on screen
  // Steps past the 0.2 s of the animation so that its completion runs.
  advance(0.25);
  EXPECT_TRUE(finished);
}

// The audio trim screen's erase overlays follow the handles; a constant change moves them.
TEST_F(ConstraintTest, TrimEraseOverlaysFollowTheHandles) {
  auto strip = add(root, core::Rect::make(20, 100, 300, 60));
  strip->translatesAutoresizingMaskIntoConstraints = true;
  auto left = add(root), right = add(root);
  auto s = anchors(strip), l = anchors(left), rr = anchors(right);
  double leftHandle = 80, rightHandle = 250;
  // The handles are in root's coordinates while the width counts from the strip's left edge at 20:
  // 3 + (80 - 20) = 63.
  auto leftWidth = l.widthAnchor.constraintEqualToConstant(3 + (leftHandle - strip->frame().origin.x));
  // The right overlay has no width constraint: its left edge at 250 - 3 = 247 and the strip's
  // right edge at 320 leave 73.
  auto rightLeft = rr.leftAnchor.constraintEqualToAnchor(anchors(root).leftAnchor, rightHandle - 3);
  LayoutConstraint::activateConstraints(
      {l.topAnchor.constraintEqualToAnchor(s.topAnchor), l.bottomAnchor.constraintEqualToAnchor(s.bottomAnchor),
       l.leftAnchor.constraintEqualToAnchor(s.leftAnchor), leftWidth, rr.topAnchor.constraintEqualToAnchor(s.topAnchor),
       rr.bottomAnchor.constraintEqualToAnchor(s.bottomAnchor), rr.rightAnchor.constraintEqualToAnchor(s.rightAnchor),
       rightLeft});
  root->layoutIfNeeded();
  EXPECT_EQ(left->frame(), core::Rect::make(20, 100, 63, 60));
  EXPECT_EQ(right->frame(), core::Rect::make(247, 100, 73, 60));

  // Both constraints stay active and only their constants change: the left width becomes 103, and
  // the right overlay runs from 197 to 320, which is 123.
  leftWidth->setConstant(3 + (120 - 20));
  rightLeft->setConstant(200 - 3);
  root->layoutIfNeeded();
  EXPECT_EQ(left->frame(), core::Rect::make(20, 100, 103, 60));
  EXPECT_EQ(right->frame(), core::Rect::make(197, 100, 123, 60));

  // Deactivated, the overlay stays where it was put.
  leftWidth->setActive(false);
  // With the width constraint gone, the left edge is the one horizontal value, so the width of 103
  // is kept. Top and bottom are still tied to the strip, so the height follows it to 80.
  strip->setFrame(core::Rect::make(20, 100, 300, 80));
  root->setNeedsLayout();
  root->layoutIfNeeded();
  EXPECT_EQ(left->frame(), core::Rect::make(20, 100, 103, 80));
}

// Removing a view and adding it back drops its ties to its surroundings and keeps its own
// size constraints (the volume bubble of the trim screen).
TEST_F(ConstraintTest, ReaddingAViewKeepsOnlyItsOwnSize) {
  auto bubble = add(root);
  auto own = anchors(bubble).widthAnchor.constraintEqualToConstant(44);
  // Both items are the bubble itself, so this counts as its own size and survives the removal: 44
  // * 0.5 = 22.
  auto ratio = LayoutConstraint::constraintWithItem(bubble, A::Height, bubble, A::Width, 0.5, 0);
  auto tie = anchors(bubble).leftAnchor.constraintEqualToAnchor(anchors(root).leftAnchor, 10);
  auto top = anchors(bubble).topAnchor.constraintEqualToAnchor(safeAreaLayoutGuide(root).topAnchor);
  LayoutConstraint::activateConstraints({own, ratio, tie, top});
  root->layoutIfNeeded();
  EXPECT_EQ(bubble->frame(), core::Rect::make(10, 44, 44, 22));

  bubble->removeFromSuperview();
  root->addSubview(bubble);
  EXPECT_TRUE(own->isActive());
  EXPECT_TRUE(ratio->isActive());
  EXPECT_FALSE(tie->isActive());
  EXPECT_FALSE(top->isActive());
  // The top tie is not made again, so the vertical axis has just the height and y stays at 44. The
  // height follows the new width: 60 * 0.5 = 30.
  anchors(bubble).leftAnchor.constraintEqualToAnchor(anchors(root).leftAnchor, 100)->setActive(true);
  own->setConstant(60);
  root->layoutIfNeeded();
  EXPECT_EQ(bubble->frame(), core::Rect::make(100, 44, 60, 30));
}

// The safe-area container and its two strips on a notch phone of 375 x 812.
TEST_F(ConstraintTest, SafeAreaContainerAndStrips) {
  auto content = add(root), top = add(root), bottom = add(root);
  auto g = safeAreaLayoutGuide(root), sv = anchors(root);
  auto c = anchors(content), t = anchors(top), b = anchors(bottom);
  LayoutConstraint::activateConstraints({
      c.topAnchor.constraintEqualToAnchor(g.topAnchor),
      c.bottomAnchor.constraintEqualToAnchor(g.bottomAnchor),
      c.leadingAnchor.constraintEqualToAnchor(g.leadingAnchor),
      c.trailingAnchor.constraintEqualToAnchor(g.trailingAnchor),
      t.topAnchor.constraintEqualToAnchor(sv.topAnchor),
      t.bottomAnchor.constraintEqualToAnchor(g.topAnchor),
      t.leadingAnchor.constraintEqualToAnchor(sv.leadingAnchor),
      t.trailingAnchor.constraintEqualToAnchor(sv.trailingAnchor),
      b.topAnchor.constraintEqualToAnchor(g.bottomAnchor),
      b.bottomAnchor.constraintEqualToAnchor(sv.bottomAnchor),
      b.leadingAnchor.constraintEqualToAnchor(sv.leadingAnchor),
      b.trailingAnchor.constraintEqualToAnchor(sv.trailingAnchor),
  });
  // The content gets 812 - 44 - 34 = 734. The strips fill the two insets, the lower one starting
  // at 812 - 34 = 778.
  root->layoutIfNeeded();
  EXPECT_EQ(content->frame(), core::Rect::make(0, 44, 375, 734));
  EXPECT_EQ(top->frame(), core::Rect::make(0, 0, 375, 44));
  EXPECT_EQ(bottom->frame(), core::Rect::make(0, 778, 375, 34));
}

TEST_F(ConstraintTest, CentresKeepSizesAndCyclesAreLeftAlone) {
  auto label = add(root, core::Rect::make(0, 0, 80, 20));
  // A centre is one value per axis, so the label keeps its 80 x 20. x is 187.5 - 40 = 147.5; the
  // multiplier halves root's centre of 406 to 203, and y is 203 - 10 = 193.
  LayoutConstraint::activateConstraints(
      {anchors(label).centerXAnchor.constraintEqualToAnchor(anchors(root).centerXAnchor),
       anchors(label).centerYAnchor.constraintEqualToAnchor(anchors(root).centerYAnchor, 0.5, 0)});
  root->layoutIfNeeded();
  EXPECT_EQ(label->frame(), core::Rect::make(147.5, 193, 80, 20));

  auto a = add(root, core::Rect::make(1, 2, 3, 4)), b = add(root, core::Rect::make(5, 6, 7, 8));
  std::vector<std::string> lines;
  // Capture starts after the label's pass, so the lines counted come from the circular pair. It is
  // switched off again before `lines`, which the lambda holds by reference, goes away.
  core::setLogCapture([&](std::string_view l) { lines.emplace_back(l); });
  LayoutConstraint::activateConstraints({anchors(a).leftAnchor.constraintEqualToAnchor(anchors(b).rightAnchor),
                                         anchors(b).leftAnchor.constraintEqualToAnchor(anchors(a).rightAnchor)});
  root->layoutIfNeeded();
  core::setLogCapture(nullptr);
  EXPECT_EQ(a->frame(), core::Rect::make(1, 2, 3, 4));
  EXPECT_EQ(b->frame(), core::Rect::make(5, 6, 7, 8));
  // The circle is logged once, not once for each view in it.
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace ui
