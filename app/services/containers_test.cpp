// Safe-area containers on notch and plain phones, and the carousel's paging.
#include "app/services/custom_flow.h"
#include "app/services/mrw_parent_view.h"
#include "app/services/services_test_fixture.h"

namespace {

using namespace sonvelle;
using R = core::Rect;

// Each test chooses its device profile first, because the insets the containers react to belong to
// the window shown on that device.
class Containers : public sonvelle::testing::ServicesTest {
protected:
  // A full-screen window on the profile; the containers go into the root view.
  std::shared_ptr<ui::View> screen(const ui::DeviceProfile& profile) {
    // The profile is set before the window is made, so that the window and its first layout
    // already see this device.
    ui::Device::current().setProfile(profile);
    auto vc = std::make_shared<ui::ViewController>();
    makeWindow(vc);
    window->layoutIfNeeded();
    return vc->view();
  }
};

TEST_F(Containers, NotchPhoneGetsStripsAboveAndBelow) {
  auto root = screen(ui::DeviceProfile::notchPhone());
  auto resize = std::make_shared<MRWResizeParentView>(R::make(0, 0, 375, 812));
  root->addSubview(resize);
  resize->applyResizedSafeArea();
  // 812 points less 44 at the top and 34 at the bottom leave 734, starting below the top inset.
  EXPECT_EQ(resize->frame(), R::make(0, 44, 375, 734));
  // An assertion that ends the test, because the next lines dereference both strips.
  ASSERT_TRUE(resize->viewTopArea && resize->viewBottomArea);
  EXPECT_EQ(resize->viewTopArea->frame(), R::make(0, 0, 375, 44));
  // The lower strip begins where the resized container ends: 44 + 734 = 778, and 778 + 34 = 812.
  EXPECT_EQ(resize->viewBottomArea->frame(), R::make(0, 778, 375, 34));

  auto bar = std::make_shared<MRWTopBar>(R::make(0, 0, 375, 64));
  root->addSubview(bar);
  bar->applyResizedSafeArea();
  // The bar keeps its origin and grows by the top inset instead of moving down: 64 + 44 = 88.
  EXPECT_EQ(bar->frame(), R::make(0, 0, 375, 88));

  auto parent = std::make_shared<MRWParentView>(R::make(0, 0, 375, 812));
  root->addSubview(parent);
  // This container is driven by awakeFromNib and the layout pass after it; the test never calls
  // applyResizedSafeArea on it.
  parent->awakeFromNib();
  window->layoutIfNeeded();
  EXPECT_EQ(parent->frame(), R::make(0, 44, 375, 734));
  ASSERT_TRUE(parent->viewTopArea && parent->viewBottomArea);
  EXPECT_EQ(parent->viewTopArea->frame(), R::make(0, 0, 375, 44));
  EXPECT_EQ(parent->viewBottomArea->frame(), R::make(0, 778, 375, 34));
  EXPECT_EQ(parent->viewTopArea->backgroundColor(), ui::Color::redColor());
  EXPECT_EQ(parent->viewBottomArea->backgroundColor(), ui::Color::greenColor());
}

TEST_F(Containers, PlainPhoneChangesNothing) {
  auto root = screen(ui::DeviceProfile::phone());
  auto resize = std::make_shared<MRWResizeParentView>(R::make(0, 0, 375, 667));
  auto bar = std::make_shared<MRWTopBar>(R::make(0, 0, 375, 64));
  auto parent = std::make_shared<MRWParentView>(R::make(0, 0, 375, 667));
  // The list type is spelled out because the three pointers have different types, from which no
  // common element type could be deduced.
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{resize, bar, parent}) root->addSubview(v);
  resize->applyResizedSafeArea();
  bar->applyResizedSafeArea();
  parent->awakeFromNib();
  window->layoutIfNeeded();
  EXPECT_EQ(resize->frame(), R::make(0, 0, 375, 667));
  EXPECT_EQ(bar->frame(), R::make(0, 0, 375, 64));
  EXPECT_EQ(parent->frame(), R::make(0, 0, 375, 667));
  // The expression is false only when both pointers are null, so one check covers both containers.
  EXPECT_FALSE(resize->viewTopArea || parent->viewTopArea);
  // The three subviews are the ones added above, so no strip was slipped into the root.
  EXPECT_EQ(root->subviews().size(), 3u);
}

// A fixed count of five items gives the paging tests known limits.
class Items : public ui::CollectionViewDataSource {
public:
  int numberOfItemsInSection(ui::CollectionView&, int) override { return 5; }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& view,
                                                                 const ui::IndexPath& ip) override {
    return view.dequeueReusableCellWithReuseIdentifier("cell", ip);
  }
};

class Carousel : public sonvelle::testing::ServicesTest {
protected:
  // The item width decides how many items fit the 300-point view, and with that the last index a
  // swipe can reach.
  void build(double itemWidth) {
    flow = std::make_shared<CustomFlow>();
    flow->scrollDirection = ui::CollectionViewScrollDirection::Horizontal;
    flow->itemSize = {itemWidth, 100};
    flow->minimumLineSpacing = 10;
    view = std::make_shared<ui::CollectionView>(R::make(0, 0, 300, 100), flow);
    view->registerClass([] { return std::make_shared<ui::CollectionViewCell>(); }, "cell");
    view->dataSource = items;
    // The left inset of 20 equals twice the line spacing of 10, so item 0 and the later items rest
    // equally far from the left edge.
    view->setContentInset({0, 20, 0, 20});
    view->reloadData();
    view->layoutIfNeeded();
    // Runs once the flow belongs to a collection view, since the deceleration rate is set on that
    // view.
    flow->initialSetting();
  }
  // Reports the index after a swipe; the proposed x of 0 plays no part in it, only the sign of the
  // velocity does.
  int64_t swipe(double velocity) {
    flow->targetContentOffsetForProposedContentOffset({0, 3}, {velocity, 0});
    return flow->currentIndex;
  }
  std::shared_ptr<Items> items = std::make_shared<Items>();
  std::shared_ptr<CustomFlow> flow;
  std::shared_ptr<ui::CollectionView> view;
};

TEST_F(Carousel, OneItemPerSwipeClampedAtBothEnds) {
  build(300);
  EXPECT_EQ(view->decelerationRate, ui::ScrollViewDecelerationRateFast);
  EXPECT_EQ(swipe(-1), 0);
  EXPECT_EQ(swipe(1), 1);
  EXPECT_EQ(swipe(0), 1);  // a slow drag rests where it was
  // One item of 300 fits the view, so the step to 5 meets 5 >= 5 - 1 + 1 and is undone.
  flow->currentIndex = 4;
  EXPECT_EQ(swipe(1), 4);

  // A velocity of -2 moves one item just as -1 does, here from 4 to 3, and the proposed y of 3 is
  // kept.
  auto rest = flow->targetContentOffsetForProposedContentOffset({0, 3}, {-2, 0});
  double item3 = view->layoutAttributesForItemAtIndexPath(ui::IndexPath::forItem(3, 0))->frame.origin.x;
  EXPECT_EQ(rest, (core::Point{item3 - 20, 3}));  // twice the line spacing before the item
  EXPECT_EQ(flow->getCustomContentOffsetForIndex(0),
            view->layoutAttributesForItemAtIndexPath(ui::IndexPath::forItem(0, 0))->frame.origin.x - 20);
}

TEST_F(Carousel, TwoVisibleStopsAtIndexThree) {
  build(150);
  // Two items of 150 fit, so the limit is 5 - 2 + 1 = 4: a step from 3 to 4 is undone however
  // often it is tried.
  for (int i = 0; i < 8; ++i) swipe(1);
  EXPECT_EQ(flow->currentIndex, 3);
  // Without animation the new offset can be read straight after the call.
  flow->scrollToCircularIndex(1, false);
  EXPECT_EQ(flow->currentIndex, 1);
  EXPECT_EQ(view->contentOffset().x, flow->getCustomContentOffsetForIndex(1));
}

}  // namespace
