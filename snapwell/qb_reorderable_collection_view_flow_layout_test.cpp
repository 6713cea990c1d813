// The reorderable layout driven by synthetic fingers, in the selected-media tray and in a small
// collection of its own where the data source's answers matter.
#include "snapwell/qb_reorderable_collection_view_flow_layout.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/ui/test_support.h"
#include "snapwell/selected_media_collection_view.h"
#include "snapwell/selected_media_test_support.h"

namespace snapwell {
namespace {

using core::Point;

// Returns the identifiers in list order, so a test can compare a whole reorder with one
// expectation.
std::vector<std::string> order(const SelectedMediaCollectionView::MediaList& list) {
  std::vector<std::string> ids;
  for (const auto& m : list) ids.push_back(m->getMediaIdentifier());
  return ids;
}

// Fixture that puts the tray in a window and moves synthetic fingers over it. Time passes only
// through advance(), so each wait below is chosen against a press or animation duration.
class ReorderTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    ui::Application::shared().finishLaunching();
    makeWindow(std::make_shared<ui::ViewController>());
    core::setLogCapture([this](std::string_view line) { logLines.emplace_back(line); });
  }
  void TearDown() override {
    // The capture lambda holds this fixture's pointer, so it is removed before the fixture goes
    // away.
    core::setLogCapture(nullptr);
    tray.reset();
    UITest::TearDown();
  }
  // Fills the tray with items whose identifiers are "0", "1" and so on. The fixture shares the
  // list with the tray, so a test reads the reordered model straight from `media`. The final
  // layout pass gives the items their places before a test asks for them.
  void showTray(int items) {
    tray = SelectedMediaCollectionView::initWithCoder(core::Rect::make(0, 100, 375, 90));
    tray->thumbnailRequester = nullptr;
    media = std::make_shared<SelectedMediaCollectionView::MediaList>();
    for (int i = 0; i < items; ++i) media->push_back(testing::pickedMedia(std::to_string(i)));
    tray->setSelectedMedia(media);
    window->rootViewController()->view()->addSubview(tray);
    tray->reloadData();
    tray->layoutIfNeeded();
  }
  QBReorderableCollectionViewFlowLayout& layout() {
    // The cast is unchecked: it needs showTray() to have run and the tray to use this layout type.
    return static_cast<QBReorderableCollectionViewFlowLayout&>(*tray->collectionViewLayout());
  }
  // The centre of an item's place, in window coordinates.
  Point itemCenter(int item) {
    auto attributes = tray->layoutAttributesForItemAtIndexPath({0, item});
    // Attributes are in content coordinates, so the result shifts once the tray has scrolled.
    // Tests that scroll therefore take their start point beforehand.
    return tray->convertPointToView(attributes->center(), nullptr);
  }
  // Holds a finger on the point until the lift has happened.
  void lift(ui::TouchInjector& finger, Point at) {
    finger.down(at);
    // Long enough to pass the minimum press, which 0.15 s does not. The finger stays down, so the
    // caller has to lift it.
    advance(0.25);
  }
  // Moves in equal steps with a short wait after each, so the recognisers see a path and not one
  // jump. From x = 40 to x = 200 in 8 steps the finger advances 20 points at a time, takes 0.16 s
  // and ends exactly on `to`.
  void dragTo(ui::TouchInjector& finger, Point from, Point to, int steps = 8) {
    for (int i = 1; i <= steps; ++i) {
      finger.move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
      advance(0.02);
    }
  }
  // Matches a whole log line, not a part of one.
  bool logged(const std::string& line) const {
    return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
  }

  std::shared_ptr<SelectedMediaCollectionView> tray;
  std::shared_ptr<SelectedMediaCollectionView::MediaList> media;
  std::vector<std::string> logLines;
};

TEST_F(ReorderTest, APressShorterThanTheMinimumLiftsNothing) {
  showTray(3);
  ui::TouchInjector(*window).longPress(itemCenter(0), 0.15);
  // Waits well past the press, so a late lift would show up too.
  advance(0.5);
  EXPECT_FALSE(layout().selectedItemIndexPath);
  EXPECT_FALSE(layout().currentView);
  EXPECT_FALSE(logged("UIGestureRecognizerStateBegan"));
  EXPECT_TRUE(tray->isUserInteractionEnabled());
}

TEST_F(ReorderTest, LiftDragOverTheLastItemAndDrop) {
  showTray(3);
  ui::TouchInjector finger(*window);
  Point start = itemCenter(0);
  lift(finger, start);
  ASSERT_EQ(layout().selectedItemIndexPath, ui::IndexPath::forItem(0, 0));
  ASSERT_TRUE(layout().currentView);
  EXPECT_EQ(layout().currentView->transform(), core::AffineTransform::makeScale(1.1, 1.1));
  EXPECT_FALSE(tray->isUserInteractionEnabled());
  EXPECT_TRUE(tray->cellForItemAtIndexPath({0, 0})->isHidden()) << "the lifted item's own cell is hidden";
  EXPECT_EQ(tray->selectedMediaCellIndex, 0);

  // The pan's translation starts once it has begun, so the finger goes a little further.
  Point target = itemCenter(2);
  dragTo(finger, start, {target.x + 12, target.y});
  // Holds still before letting go, which leaves time for the items to finish making room.
  advance(0.4);
  finger.up();
  // Lands halfway through the 0.2 s drop: the selection is already cleared, but interaction is not
  // yet back.
  advance(0.1);
  EXPECT_FALSE(layout().selectedItemIndexPath);
  EXPECT_FALSE(tray->isUserInteractionEnabled()) << "off while the drop animates";
  advance(0.3);

  // The item passes one neighbour at a time: 0 1 2 becomes 1 0 2, then 1 2 0. The two logged moves
  // below, 0 to 1 and 1 to 2, are these steps.
  EXPECT_EQ(order(*media), (std::vector<std::string>{"1", "2", "0"}));
  EXPECT_EQ(tray->selectedMediaCellIndex, 2);
  EXPECT_FALSE(layout().currentView);
  EXPECT_TRUE(tray->isUserInteractionEnabled());
  EXPECT_FALSE(tray->cellForItemAtIndexPath({0, 2})->isHidden());
  EXPECT_TRUE(logged("0  1"));
  EXPECT_TRUE(logged("1  2"));
  EXPECT_TRUE(logged("UIGestureRecognizerStateEnded {length = 2, path = 0 - 2}"));
  EXPECT_TRUE(logged("userInteractionEnabled: YES (d)"));
}

TEST_F(ReorderTest, APressDuringTheDropIsNotRecognised) {
  showTray(3);
  ui::TouchInjector finger(*window);
  lift(finger, itemCenter(1));
  finger.up();
  advance(0.05);  // the drop animates for 0.2 s
  // The recogniser itself is disabled during the drop, not only the tray's interaction.
  EXPECT_FALSE(layout().longPressGestureRecognizer()->isEnabled());
  ui::TouchInjector second(*window);
  second.down(itemCenter(0));
  // The second finger is held longer than a lift needs, and the drop ends meanwhile. Still nothing
  // is lifted, because the touch went down while the recogniser was off.
  advance(0.3);
  EXPECT_FALSE(layout().selectedItemIndexPath);
  second.up();
  advance(0.5);
  EXPECT_TRUE(layout().longPressGestureRecognizer()->isEnabled());
  EXPECT_TRUE(tray->isUserInteractionEnabled());
}

TEST_F(ReorderTest, AutoScrollStepsFivePointsAFrameAndStopsExactlyAtTheEnd) {
  showTray(12);
  // The largest offset: content width less the visible width.
  double last = tray->contentSize().width - tray->bounds().size.width;
  // Guards the test's premise: with too little to scroll, the single-frame step below could hit
  // the end.
  ASSERT_GT(last, 100);
  ui::TouchInjector finger(*window);
  Point start = itemCenter(2);
  lift(finger, start);
  // Into the right-hand band (within 50 points of the visible edge).
  dragTo(finger, start, {360, start.y});
  ASSERT_TRUE(layout().displayLink);
  EXPECT_EQ(layout().scrollingDirection(), QBScrollingDirectionRight);
  double before = tray->contentOffset().x;
  // At 300 points per second, one frame of 1/60 s scrolls 300 / 60 = 5 points.
  advance(1.0 / 60);
  EXPECT_DOUBLE_EQ(tray->contentOffset().x - before, 5);
  // 200 frames at 5 points could cover 1000 points, so landing exactly on `last` shows that the
  // final step is cut short at the end.
  for (int frame = 0; frame < 200; ++frame) advance(1.0 / 60);
  EXPECT_DOUBLE_EQ(tray->contentOffset().x, last);

  // Back out of the band: scrolling stops.
  finger.move({200, start.y});
  advance(0.02);
  // x = 200 lies outside both 50-point bands of the 375-point tray, so the display link is gone
  // although the finger is still down.
  EXPECT_FALSE(layout().displayLink);
  finger.up();
  advance(0.5);
}

TEST_F(ReorderTest, ResigningActiveMidDragCancelsThePanButKeepsTheLift) {
  showTray(12);
  ui::TouchInjector finger(*window);
  Point start = itemCenter(1);
  lift(finger, start);
  dragTo(finger, start, {360, start.y});
  ASSERT_TRUE(layout().displayLink);
  ui::Application::shared().resignActive();
  EXPECT_FALSE(layout().displayLink);
  // The lift belongs to the long press, which goes on after the pan is cancelled.
  EXPECT_TRUE(layout().selectedItemIndexPath);
  EXPECT_TRUE(layout().currentView);
  double offset = tray->contentOffset().x;
  advance(0.5);
  EXPECT_EQ(tray->contentOffset().x, offset);
  // Ends the press and lets the drop finish before teardown.
  finger.up();
  advance(0.5);
}

// A collection of three items whose data source refuses item 1 and answers nothing else.
class RefusingSource : public ui::CollectionViewDataSource, public QBReorderableCollectionViewDataSource {
public:
  int numberOfItemsInSection(ui::CollectionView&, int) override { return 3; }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& view,
                                                                 const ui::IndexPath& ip) override {
    return view.dequeueReusableCellWithReuseIdentifier("cell", ip);
  }
  std::optional<bool> canMoveItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) override {
    // Items 0 and 2 get an explicit true, not a missing answer.
    return ip.item != 1;
  }
};

// Answers only the collection view's own questions, none of the layout's.
class PlainSource : public ui::CollectionViewDataSource {
public:
  int numberOfItemsInSection(ui::CollectionView&, int) override { return 2; }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& view,
                                                                 const ui::IndexPath& ip) override {
    return view.dequeueReusableCellWithReuseIdentifier("cell", ip);
  }
};

// Uses a plain collection view with its own layout, so the data source can be chosen per test. The
// tray is never created here, so layout() and itemCenter() must not be called; use `qb` and
// center() instead.
class LayoutFixture : public ReorderTest {
protected:
  // The cell class and the data source are set before reloadData(), since loading asks the source
  // for cells and the source dequeues them under "cell". The member keeps the source alive for the
  // whole test.
  void show(std::shared_ptr<ui::CollectionViewDataSource> dataSource) {
    source = std::move(dataSource);
    qb = std::make_shared<QBReorderableCollectionViewFlowLayout>();
    qb->itemSize = {60, 60};
    view = std::make_shared<ui::CollectionView>(core::Rect::make(0, 100, 375, 300), qb);
    view->registerClass([] { return std::make_shared<ui::CollectionViewCell>(); }, "cell");
    view->dataSource = source;
    window->rootViewController()->view()->addSubview(view);
    view->reloadData();
    view->layoutIfNeeded();
  }
  Point center(int item) {
    return view->convertPointToView(view->layoutAttributesForItemAtIndexPath({0, item})->center(), nullptr);
  }
  std::shared_ptr<ui::CollectionViewDataSource> source;
  std::shared_ptr<QBReorderableCollectionViewFlowLayout> qb;
  std::shared_ptr<ui::CollectionView> view;
};

TEST_F(LayoutFixture, ARefusedLiftKeepsInteractionOffUntilShortlyAfterTheFingerLifts) {
  show(std::make_shared<RefusingSource>());
  ui::TouchInjector finger(*window);
  lift(finger, center(1));
  EXPECT_FALSE(qb->selectedItemIndexPath);
  EXPECT_FALSE(view->isUserInteractionEnabled());
  advance(1);
  EXPECT_FALSE(view->isUserInteractionEnabled()) << "held until the press ends";
  finger.up();
  // Together with the next wait this brackets the 0.2 s delay: still off at 0.19 s, on again at
  // 0.21 s.
  advance(0.19);
  EXPECT_FALSE(view->isUserInteractionEnabled());
  advance(0.02);
  EXPECT_TRUE(view->isUserInteractionEnabled());
  EXPECT_TRUE(logged("userInteractionEnabled: YES (d)"));
}

TEST_F(LayoutFixture, APressOnEmptySpaceLiftsNothingWhenTheDataSourceDoesNotAnswer) {
  show(std::make_shared<PlainSource>());
  ui::TouchInjector finger(*window);
  // The point is inside the 375 by 300 view but away from its two 60-point items, so there is no
  // item to lift.
  lift(finger, view->convertPointToView({300, 250}, nullptr));
  EXPECT_FALSE(qb->selectedItemIndexPath);
  EXPECT_FALSE(qb->currentView);
  finger.up();
  advance(0.3);
  EXPECT_TRUE(view->isUserInteractionEnabled());

  // On an item the same data source lets it go.
  lift(finger, center(0));
  // A missing answer counts as consent once there is an item under the finger.
  EXPECT_EQ(qb->selectedItemIndexPath, ui::IndexPath::forItem(0, 0));
  finger.up();
  advance(0.5);
}

}  // namespace
}  // namespace snapwell
