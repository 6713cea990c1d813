// Geometry, hierarchy, tags, layout passes, autoresizing, hit testing and coordinates.
#include "platform/ui/test_support.h"

namespace {

using namespace ui;
using R = core::Rect;

class Views : public ui::testing::UITest {};

TEST_F(Views, FrameBoundsCentreAndTransform) {
  auto v = std::make_shared<View>(R::make(10, 20, 100, 50));
  // Half the size is added to the origin: 10 + 100/2 = 60 and 20 + 50/2 = 45.
  EXPECT_EQ(v->center(), (core::Point{60, 45}));
  EXPECT_EQ(v->bounds(), R::make(0, 0, 100, 50));
  // Moving the centre keeps the size, so the origin becomes 100 - 50 = 50 and 100 - 25 = 75.
  v->setCenter({100, 100});
  EXPECT_EQ(v->frame(), R::make(50, 75, 100, 50));
  // The frame is worked out from bounds, centre and transform. A doubled 200 x 100 box around
  // (100, 100) starts at (0, 50), while bounds stays at the unscaled 100 x 50.
  v->setTransform(core::AffineTransform::makeScale(2, 2));
  EXPECT_EQ(v->frame(), R::make(0, 50, 200, 100));  // grows about the centre
  EXPECT_EQ(v->bounds().size, (core::Size{100, 50}));
  v->setTransform(core::AffineTransform::identity());
  // The centre is still (100, 100), so a 20 x 10 box starts at 100 - 10 = 90 and 100 - 5 = 95. The
  // identity has to be restored first, or the frame would come out at twice that size.
  v->setBounds(R::make(0, 0, 20, 10));  // keeps the centre
  EXPECT_EQ(v->frame(), R::make(90, 95, 20, 10));
}

TEST_F(Views, SubviewOrderOperationsKeepLayersInStep) {
  auto root = std::make_shared<View>(R::make(0, 0, 10, 10));
  auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
  root->addSubview(a);
  root->addSubview(b);
  // A plain sublayer at the back stays at the back (gradient backgrounds do this).
  auto back = Layer::make();
  root->layer()->insertSublayer(back, 0);
  // The index counts subviews, not sublayers: 0 puts c behind a, yet its layer lands in front of
  // the plain one, giving L, c, a, b.
  root->insertSubview(c, 0);
  // Both helpers spell the order from back to front, one letter per child. Whatever is not matched
  // by name counts as c.
  auto order = [&] {
    std::string s;
    for (auto& v : root->subviews()) s += v == a ? "a" : v == b ? "b" : "c";
    return s;
  };
  auto layerOrder = [&] {
    std::string s;
    for (auto& l : root->layer()->sublayers())
      s += l == back ? "L" : l == a->layer() ? "a" : l == b->layer() ? "b" : "c";
    return s;
  };
  EXPECT_EQ(order(), "cab");
  EXPECT_EQ(layerOrder(), "Lcab");
  root->bringSubviewToFront(c.get());
  EXPECT_EQ(order(), "abc");
  root->sendSubviewToBack(b.get());
  EXPECT_EQ(order(), "bac");
  EXPECT_EQ(layerOrder(), "bLac");  // sending to the back goes behind plain layers too
  // b is already a subview, so this moves it: b, a, c without b is a, c, and placing b just after
  // a gives a, b, c.
  root->insertSubviewAbove(b, a.get());
  EXPECT_EQ(order(), "abc");
  root->exchangeSubview(0, 2);
  EXPECT_EQ(order(), "cba");
  // Removing all sublayers drops plain layers but not the subviews' own.
  root->layer()->removeAllSublayers();
  EXPECT_EQ(layerOrder(), "cba");
  // The test's own pointer keeps c alive after the removal, so its superview can still be asked
  // for.
  c->removeFromSuperview();
  EXPECT_EQ(order(), "ba");
  EXPECT_EQ(c->superview(), nullptr);
  // Re-adding a subview brings it to the front instead of adding it twice.
  root->addSubview(b);
  // From b, a the existing b moves to the end, which is the front. A second entry would have shown
  // up as an extra letter.
  EXPECT_EQ(order(), "ab");
}

TEST_F(Views, TagsSearchDeepOrOnlyDirectChildren) {
  auto root = std::make_shared<View>();
  auto child = std::make_shared<View>();
  auto grandchild = std::make_shared<View>();
  child->setTag(5);
  grandchild->setTag(100991);
  child->addSubview(grandchild);
  root->addSubview(child);
  EXPECT_EQ(root->viewWithTag(100991), grandchild);
  // The grandchild sits two levels below root, so the search of direct children misses what the
  // deep search just found.
  EXPECT_EQ(root->subviewWithTag(100991), nullptr);
  EXPECT_EQ(root->subviewWithTag(5), child);
  // Root was never given a tag and still matches 0, so 0 is what an untagged view carries. Looking
  // for 0 therefore finds the first untagged view, here the receiver.
  EXPECT_EQ(root->viewWithTag(0), root);  // the view itself counts
  EXPECT_EQ(root->viewWithTag(7), nullptr);
}

TEST_F(Views, LayoutPassesRunOncePerMarkParentsFirst) {
  // Writes its name on each layout call, so the log shows both how often and in which order views
  // were laid out.
  struct Logged : View {
    Logged(std::string n, std::vector<std::string>* log) : name(std::move(n)), log(log) {}
    void layoutSubviews() override { log->push_back(name); }
    std::string name;
    std::vector<std::string>* log;
  };
  // Declared before the views because they keep a raw pointer to it; locals are destroyed in
  // reverse order, so the log outlives them.
  std::vector<std::string> log;
  auto parent = std::make_shared<Logged>("parent", &log);
  auto child = std::make_shared<Logged>("child", &log);
  parent->addSubview(child);
  // Nothing has called setNeedsLayout() yet: new views start out marked.
  parent->layoutIfNeeded();
  EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
  log.clear();
  parent->layoutIfNeeded();
  EXPECT_TRUE(log.empty());                // nothing marked
  child->setFrame(R::make(0, 0, 10, 10));  // a size change marks the view
  // Two marks before one pass still give a single "parent" entry, because a mark is a state and
  // not a count.
  parent->setNeedsLayout();
  parent->setNeedsLayout();
  parent->layoutIfNeeded();
  EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
  log.clear();
  // The centre changes but the size stays 10 x 10, so neither the child nor its parent gets
  // marked.
  child->setCenter({40, 40});  // moving does not
  parent->layoutIfNeeded();
  EXPECT_TRUE(log.empty());
}

TEST_F(Views, AutoresizingFollowsTheSuperviewsSize) {
  auto parent = std::make_shared<View>(R::make(0, 0, 100, 100));
  auto fill = std::make_shared<View>(R::make(10, 10, 80, 80));
  // The parent will grow by 100 in width and 50 in height. With only width and height flexible,
  // the margins of 10 stay and the view takes all the growth: 80 + 100 = 180 and 80 + 50 = 130.
  fill->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto pinnedRight = std::make_shared<View>(R::make(70, 0, 20, 20));
  // Only the left margin may stretch, so it takes the whole 100 and x goes from 70 to 170. The
  // right margin stays 10 (100 - 70 - 20 before, 200 - 170 - 20 after).
  pinnedRight->setAutoresizingMask(FlexibleLeftMargin);
  auto centred = std::make_shared<View>(R::make(40, 40, 20, 20));
  // The margins on either side are equal at 40, so they share the growth equally: x is 40 + 50 =
  // 90 and y is 40 + 25 = 65.
  centred->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
  // Without a mask a view keeps its distance from the top left corner and its size.
  auto fixed = std::make_shared<View>(R::make(5, 5, 10, 10));
  for (auto& v : {fill, pinnedRight, centred, fixed}) parent->addSubview(v);
  // The subviews have to be in place before this call, since it is the change of the parent's size
  // that adjusts them.
  parent->setFrame(R::make(0, 0, 200, 150));
  EXPECT_EQ(fill->frame(), R::make(10, 10, 180, 130));
  EXPECT_EQ(pinnedRight->frame(), R::make(170, 0, 20, 20));
  EXPECT_EQ(centred->frame(), R::make(90, 65, 20, 20));
  EXPECT_EQ(fixed->frame(), R::make(5, 5, 10, 10));
}

TEST_F(Views, HitTestingSkipsHiddenTransparentAndNonInteractiveViews) {
  auto root = std::make_shared<View>(R::make(0, 0, 100, 100));
  auto back = std::make_shared<View>(R::make(0, 0, 100, 100));
  auto front = std::make_shared<View>(R::make(50, 50, 50, 50));
  auto inner = std::make_shared<View>(R::make(10, 10, 10, 10));
  root->addSubview(back);
  root->addSubview(front);
  front->addSubview(inner);
  // The point is taken into each view's own space on the way down: (65, 65) is (15, 15) in front,
  // which lies in inner's 10 to 20 range.
  EXPECT_EQ(root->hitTest({65, 65}, nullptr), inner.get());
  // This is (5, 5) in front, outside inner, so front itself is the answer.
  EXPECT_EQ(root->hitTest({55, 55}, nullptr), front.get());
  EXPECT_EQ(root->hitTest({10, 10}, nullptr), back.get());
  // A point outside root ends the search at once.
  EXPECT_EQ(root->hitTest({150, 10}, nullptr), nullptr);
  // Hiding front takes inner out of the search as well, and the point falls through to the sibling
  // behind. Each state is undone before the next is tried, so every check depends on one condition
  // alone.
  front->setHidden(true);
  EXPECT_EQ(root->hitTest({65, 65}, nullptr), back.get());
  front->setHidden(false);
  front->setAlpha(0);
  EXPECT_EQ(root->hitTest({65, 65}, nullptr), back.get());
  front->setAlpha(1);
  front->setUserInteractionEnabled(false);
  EXPECT_EQ(root->hitTest({65, 65}, nullptr), back.get());
}

TEST_F(Views, ConvertingPointsAcrossTheTree) {
  auto root = std::make_shared<View>(R::make(0, 0, 300, 300));
  auto a = std::make_shared<View>(R::make(100, 50, 100, 100));
  auto b = std::make_shared<View>(R::make(10, 20, 30, 30));
  root->addSubview(a);
  a->addSubview(b);
  // The origins add up on the way to the root: 100 + 10 = 110 and 50 + 20 = 70. The next check
  // takes the same path backwards.
  EXPECT_EQ(b->convertPointToView({0, 0}, root.get()), (core::Point{110, 70}));
  EXPECT_EQ(root->convertPointToView({110, 70}, b.get()), (core::Point{0, 0}));
  // The bounds origin is subtracted when leaving a's space, so b now appears at 100 + 10 - 10 =
  // 100. The size is unchanged and a itself does not move.
  a->setBounds(R::make(10, 0, 100, 100));  // scrolled by 10
  EXPECT_EQ(b->convertPointToView({0, 0}, root.get()), (core::Point{100, 70}));
  EXPECT_EQ(b->convertRectToView(b->bounds(), root.get()), R::make(100, 70, 30, 30));
}

TEST_F(Views, SafeAreaComesFromTheDeviceProfile) {
  // The profile is set before the window is made, because the window is expected to fill that
  // device's screen, and it reports the device's insets only while its frame equals the screen's
  // bounds.
  Device::current().setProfile(DeviceProfile::notchPhone());
  auto vc = std::make_shared<ViewController>();
  makeWindow(vc);
  EXPECT_EQ(window->bounds(), R::make(0, 0, 375, 812));
  EXPECT_EQ(window->safeAreaInsets(), (core::EdgeInsets{44, 0, 34, 0}));
  // The strip covers y from 0 to 100. It overlaps the top inset of 44 but ends far above the
  // bottom one, which begins at 812 - 34 = 778, so its own bottom inset is 0.
  auto strip = std::make_shared<View>(R::make(0, 0, 375, 100));
  vc->view()->addSubview(strip);
  EXPECT_EQ(strip->safeAreaInsets().top, 44);
  EXPECT_EQ(strip->safeAreaInsets().bottom, 0);
  // At scale 1 one point is one pixel, so the image is as high as the window.
  EXPECT_EQ(window->renderImage(1)->pixelHeight(), 812);
}

}  // namespace
