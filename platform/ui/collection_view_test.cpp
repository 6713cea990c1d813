/*
 * Checks a collection view against hand-computed frames, cell reuse counts and simulated touches.
 * Each test fills a table of integers that serves as both data source and delegate, builds the
 * view through the shared fixture, then reads back frames, visible paths or selections. Cells
 * record the integer they were given, so a helper can compare the screen with the table after
 * scrolling and updates. The table has to be filled, and replaced where a test needs another
 * delegate, before the view is built.
 */
#include "platform/ui/collection_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/ui/test_support.h"
#include "platform/ui/touch_injection.h"

namespace ui {
namespace {

using testing::UITest;

// A cell that remembers which model it shows and how often it was reused.
class NumberCell : public CollectionViewCell {
public:
  using CollectionViewCell::CollectionViewCell;
  // Resetting to -1, a value absent from the test tables, makes a reused cell that was not filled
  // again fail the comparison with the model.
  void prepareForReuse() override {
    ++reuses;
    shown = -1;
  }
  int shown = -1;
  int reuses = 0;
};

// Each inner vector is a section and each integer an item. Counts are read from the table on every
// call, so they change the moment a test edits it, before the view has been told.
class Numbers : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
public:
  int numberOfItemsInSection(CollectionView&, int section) override { return int(sections.at(size_t(section)).size()); }
  int numberOfSectionsInCollectionView(CollectionView&) override { return int(sections.size()); }
  // The asked counter lets a test prove that an update fetched only the changed items. The cast
  // relies on the fixture registering NumberCell under "Number". A dequeued cell may have shown
  // another item, so shown is set on every call.
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv, const IndexPath& ip) override {
    ++asked;
    auto cell = std::static_pointer_cast<NumberCell>(cv.dequeueReusableCellWithReuseIdentifier("Number", ip));
    cell->shown = sections[size_t(ip.section)][size_t(ip.item)];
    return cell;
  }
  std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView& cv, const std::string& kind,
                                                                            const IndexPath& ip) override {
    return cv.dequeueReusableSupplementaryViewOfKind(kind, "Header", ip);
  }
  void didSelectItemAtIndexPath(CollectionView&, const IndexPath& ip) override { selectedLog.push_back(ip); }
  // Headers grow by one point per section, which makes a mix-up of sections show in the frames:
  // with headerHeight 30, section 0 gets 30 and section 1 gets 31. The width given is 0, yet the
  // grid test expects a header 370 wide, so only the height counts there.
  std::optional<core::Size> referenceSizeForHeaderInSection(CollectionView&, CollectionViewLayout&, int s) override {
    if (headerHeight > 0) return core::Size{0, headerHeight + s};
    return std::nullopt;
  }

  // Starts as one empty section, not as no sections.
  std::vector<std::vector<int>> sections{{}};
  int asked = 0;
  double headerHeight = 0;
  std::vector<IndexPath> selectedLog;
};

class CollectionTest : public UITest {
protected:
  // The window must exist before root can be taken from its root view controller.
  void SetUp() override {
    UITest::SetUp();
    makeWindow(std::make_shared<ViewController>());
    root = window->rootViewController()->view();
  }
  // The view gets whatever numbers points to at this moment, so a test that swaps the object must
  // do so first. The identifiers registered here are the ones Numbers uses when it dequeues.
  std::shared_ptr<CollectionView> make(core::Rect frame, std::shared_ptr<CollectionViewLayout> layout) {
    auto cv = std::make_shared<CollectionView>(frame, layout);
    cv->registerClass([] { return std::make_shared<NumberCell>(); }, "Number");
    cv->registerClassForSupplementaryView([] { return std::make_shared<CollectionReusableView>(); },
                                          CollectionElementKindSectionHeader, "Header");
    cv->dataSource = numbers;
    cv->delegate = numbers;
    root->addSubview(cv);
    return cv;
  }
  // Every visible cell shows the model at its index path, and no cell is on screen twice.
  void expectCellsMatchModel(CollectionView& cv) {
    std::set<const CollectionViewCell*> seen;
    for (auto& ip : cv.indexPathsForVisibleItems()) {
      auto cell = std::static_pointer_cast<NumberCell>(cv.cellForItemAtIndexPath(ip));
      // A failed ASSERT leaves only this helper; the calling test goes on.
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->shown, numbers->sections[size_t(ip.section)][size_t(ip.item)]) << ip.item;
      EXPECT_TRUE(seen.insert(cell.get()).second);
      EXPECT_EQ(cell->superview(), &cv);
      EXPECT_EQ(cell->frame(), cv.layoutAttributesForItemAtIndexPath(ip)->frame);
    }
    // Counting the cells among the subviews catches leftovers: a pooled cell still attached to the
    // view would make this count larger than the visible set. The cast skips headers.
    EXPECT_EQ(seen.size(), size_t(std::count_if(cv.subviews().begin(), cv.subviews().end(), [](auto& v) {
                return dynamic_cast<NumberCell*>(v.get()) != nullptr;
              })));
  }
  std::shared_ptr<View> root;
  std::shared_ptr<Numbers> numbers = std::make_shared<Numbers>();
};

std::vector<int> range(int n) {
  std::vector<int> v(size_t(n), 0);
  for (int i = 0; i < n; ++i) v[size_t(i)] = i;
  return v;
}

// The picker grid: 390 points wide with 10-point insets left and right, three columns of
// floor((390 - 40) / 3) = 116 with 10-point spacing (the spare 2 points spread in full rows).
TEST_F(CollectionTest, VerticalFlowGridWithInsetsAndHeaders) {
  auto flow = std::make_shared<CollectionViewFlowLayout>();
  flow->itemSize = {116, 116};
  flow->minimumLineSpacing = flow->minimumInteritemSpacing = 10;
  numbers->sections = {range(7), range(2)};
  numbers->headerHeight = 30;
  auto cv = make(core::Rect::make(0, 0, 390, 300), flow);
  // The insets leave 390 - 20 = 370 points for the layout. Item frames are in content coordinates,
  // so the first column starts at x 0, not 10.
  cv->setContentInset({0, 10, 0, 10});
  window->layoutIfNeeded();
  using R = core::Rect;
  EXPECT_EQ(cv->layoutAttributesForItemAtIndexPath({0, 0})->frame, R::make(0, 30, 116, 116));
  // Three items take 348 of the 370 points; the other 22 are split over two gaps of 11, hence x =
  // 0, 127 and 254.
  EXPECT_EQ(cv->layoutAttributesForItemAtIndexPath({0, 1})->frame, R::make(127, 30, 116, 116));
  EXPECT_EQ(cv->layoutAttributesForItemAtIndexPath({0, 2})->frame, R::make(254, 30, 116, 116));
  // Header 30, row 116 and line spacing 10 put the second row at 156 and the third at 282, which
  // ends at 398.
  EXPECT_EQ(cv->layoutAttributesForItemAtIndexPath({0, 3})->frame, R::make(0, 156, 116, 116));
  // A last row keeps the minimum spacing; a lone item is centred.
  EXPECT_EQ(cv->layoutAttributesForItemAtIndexPath({0, 6})->frame, R::make(127, 282, 116, 116));
  // Section 1 begins at 398 with its 31-point header. Its two items form a short last row, so the
  // gap stays 10 and the second sits at 126, not 127. Item 6, alone in its row, is at (370 - 116)
  // / 2 = 127.
  EXPECT_EQ(cv->layoutAttributesForItemAtIndexPath({1, 0})->frame, R::make(0, 398 + 31, 116, 116));
  EXPECT_EQ(cv->layoutAttributesForItemAtIndexPath({1, 1})->frame, R::make(126, 398 + 31, 116, 116));
  EXPECT_EQ(cv->contentSize(), (core::Size{370, 398 + 31 + 116}));
  // Only what meets the bounds has views: the first three rows and the first header.
  cv->setContentOffset({-10, 0});
  // The bounds show y 0 to 300, so the third row, starting at 282, just counts as visible.
  EXPECT_EQ(cv->indexPathsForVisibleItems(),
            (std::vector<IndexPath>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}}));
  EXPECT_FALSE(cv->supplementaryViewForElementKind(CollectionElementKindSectionHeader, {1, 0}));
  auto header = cv->supplementaryViewForElementKind(CollectionElementKindSectionHeader, {0, 0});
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frame(), R::make(0, 0, 370, 30));
  // The rectangle spans y 390 to 410; item 6 ends at 398, where the second header starts.
  auto inRect = flow->layoutAttributesForElementsInRect(R::make(0, 390, 370, 20));
  ASSERT_EQ(inRect.size(), 2u);  // the bottom of item 6 and the second header
  // Frame conversion: the item's frame in window coordinates follows the offset.
  cv->setContentOffset({-10, 100});
  cv->layoutIfNeeded();
  auto cell = cv->cellForItemAtIndexPath({0, 3});
  ASSERT_TRUE(cell);
  // Item 3 is at (0, 156) in the content; subtracting the offset (-10, 100) gives (10, 56).
  EXPECT_EQ(cell->convertRectToView(cell->bounds(), nullptr), R::make(10, 56, 116, 116));
  expectCellsMatchModel(*cv);
}

// The home strip: horizontal, one row, item sizes from the delegate.
class ProjectStrip : public Numbers {
public:
  // For a view 375 wide this gives 335 / 3.5, about 95.71, and a height of about 161.2.
  std::optional<core::Size> sizeForItemAtIndexPath(CollectionView& cv, CollectionViewLayout&,
                                                   const IndexPath&) override {
    double w = (cv.frame().size.width - (20 + 2 * 10)) / 3.5;
    return core::Size{w, w * 1.6842105263157894};
  }
  std::optional<core::EdgeInsets> insetForSectionAtIndex(CollectionView&, CollectionViewLayout&, int) override {
    return core::EdgeInsets{0, 20, 0, 20};
  }
};

TEST_F(CollectionTest, HorizontalFlowStripSizedByItsDelegate) {
  // Swapped before make, which hands the current object to the view as data source and delegate.
  numbers = std::make_shared<ProjectStrip>();
  numbers->sections = {range(6)};
  auto flow = std::make_shared<CollectionViewFlowLayout>();
  flow->scrollDirection = CollectionViewScrollDirection::Horizontal;
  auto cv = make(core::Rect::make(0, 100, 375, 200), flow);
  window->layoutIfNeeded();
  double w = (375.0 - 40) / 3.5, h = w * 1.6842105263157894;
  auto f0 = cv->layoutAttributesForItemAtIndexPath({0, 0})->frame;
  auto f1 = cv->layoutAttributesForItemAtIndexPath({0, 1})->frame;
  EXPECT_NEAR(f0.origin.x, 20, 1e-9);
  EXPECT_NEAR(f0.size.width, w, 1e-9);
  EXPECT_NEAR(f0.size.height, h, 1e-9);
  EXPECT_NEAR(f0.origin.y, (200 - h) / 2, 1e-9);  // alone in its column: centred
  // No spacing is set here, so the 10 is the layout's default. The second item starts at about 20
  // + 95.71 + 10 = 125.71.
  EXPECT_NEAR(f1.origin.x, 20 + w + 10, 1e-9);
  EXPECT_NEAR(cv->contentSize().width, 20 + 6 * w + 5 * 10 + 20, 1e-9);
  // The fourth item starts at about 337.1, inside the 375 points; a fifth would start at about
  // 442.9.
  EXPECT_EQ(cv->indexPathsForVisibleItems().size(), 4u);  // three and a half across
}

TEST_F(CollectionTest, BatchUpdatesKeepReuseCorrect) {
  auto flow = std::make_shared<CollectionViewFlowLayout>();
  flow->itemSize = {100, 100};
  flow->minimumInteritemSpacing = 0;
  flow->minimumLineSpacing = 0;
  numbers->sections = {range(30)};
  auto cv = make(core::Rect::make(0, 0, 300, 300), flow);
  window->layoutIfNeeded();
  ASSERT_EQ(cv->indexPathsForVisibleItems().size(), 9u);
  // Holding both cells keeps them alive, so their state can still be read after the update.
  auto kept = std::static_pointer_cast<NumberCell>(cv->cellForItemAtIndexPath({0, 4}));
  auto doomed = std::static_pointer_cast<NumberCell>(cv->cellForItemAtIndexPath({0, 1}));
  int asked = numbers->asked;

  // Delete item 1, insert 100 and 101 at 0, reload item 6 (old paths for delete and reload).
  bool completed = false;
  cv->performBatchUpdates(
      [&] {
        numbers->sections[0].erase(numbers->sections[0].begin() + 1);
        numbers->sections[0].insert(numbers->sections[0].begin(), {100, 101});
        // Old item 6 moves to 5 after the erase and to 7 after the two inserts, so the new value
        // goes to index 7 while the reload names the old path 6.
        numbers->sections[0][size_t(6 - 1 + 2)] = 600;
        cv->deleteItemsAtIndexPaths({{0, 1}});
        cv->insertItemsAtIndexPaths({{0, 0}, {0, 1}});
        cv->reloadItemsAtIndexPaths({{0, 6}});
      },
      [&](bool finished) { completed = finished; });
  // Old item 4 is now item 5 and keeps its cell; the deleted cell went to the pool and came
  // back, prepared, for a new item.
  EXPECT_EQ(cv->cellForItemAtIndexPath({0, 5}), kept);
  EXPECT_EQ(kept->shown, 4);
  EXPECT_EQ(doomed->reuses, 1);
  EXPECT_NE(doomed->shown, 1);
  EXPECT_EQ(numbers->asked - asked, 3);  // two inserted, one reloaded
  expectCellsMatchModel(*cv);
  EXPECT_FALSE(completed);
  advance(0.35);
  EXPECT_TRUE(completed);

  // Scrolling far and back reuses cells instead of making new ones.
  size_t before = cv->subviews().size();
  // This takes the first rows fully out of view, so their cells must be given up and fetched again
  // on the way back.
  cv->setContentOffset({0, 1500});
  cv->layoutIfNeeded();
  cv->setContentOffset({0, 0});
  expectCellsMatchModel(*cv);
  EXPECT_EQ(cv->subviews().size(), before);

  // Counts that do not add up are logged and reloaded, never trusted.
  std::vector<std::string> lines;
  core::setLogCapture([&](std::string_view l) { lines.emplace_back(l); });
  // Two items are added but only one is reported: 31 + 1 makes 32, while the table holds 33.
  numbers->sections[0].push_back(7);
  numbers->sections[0].push_back(8);
  cv->insertItemsAtIndexPaths({{0, 0}});
  // The capture writes to the local vector, so it must be removed before that vector goes out of
  // scope.
  core::setLogCapture(nullptr);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(cv->numberOfItemsInSection(0), int(numbers->sections[0].size()));
  expectCellsMatchModel(*cv);
}

TEST_F(CollectionTest, TapsSelectItemsButDragsDoNot) {
  auto flow = std::make_shared<CollectionViewFlowLayout>();
  flow->itemSize = {100, 100};
  flow->minimumInteritemSpacing = flow->minimumLineSpacing = 0;
  numbers->sections = {range(30)};
  auto cv = make(core::Rect::make(0, 100, 300, 300), flow);
  TouchInjector fingers(*window);
  // The view starts at y 100, so this tap lands at (150, 50) inside it: column 1, row 0, item 1.
  // The next one lands at (50, 150), which is item 3.
  fingers.tap({150, 150});
  EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}}));
  EXPECT_TRUE(cv->cellForItemAtIndexPath({0, 1})->isSelected());
  fingers.tap({50, 250});
  EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 3}}));
  EXPECT_FALSE(cv->cellForItemAtIndexPath({0, 1})->isSelected());
  // The finger travels 150 points upward. The log must still hold just the two taps, and the
  // content must have scrolled.
  fingers.pan({{150, 350}, {150, 200}});
  EXPECT_EQ(numbers->selectedLog, (std::vector<IndexPath>{{0, 1}, {0, 3}}));
  EXPECT_GT(cv->contentOffset().y, 100);
}

// A carousel layout that rests one item further per swipe, as the shell's carousels do.
class OneStepLayout : public CollectionViewFlowLayout {
public:
  // Only the sign of the velocity matters; the proposed x is ignored. At zero velocity the layout
  // returns to the current item. Both branches stop at the ends, so current stays a valid index as
  // long as the section has items.
  core::Point targetContentOffsetForProposedContentOffset(core::Point proposed, core::Point velocity) override {
    if (velocity.x > 0)
      current = std::min(current + 1, collectionView()->numberOfItemsInSection(0) - 1);
    else if (velocity.x < 0 && current > 0)
      --current;
    return {layoutAttributesForItemAtIndexPath({0, current})->frame.origin.x, proposed.y};
  }
  int current = 0;
};

TEST_F(CollectionTest, ACustomLayoutDecidesWhereASwipeRests) {
  auto layout = std::make_shared<OneStepLayout>();
  layout->scrollDirection = CollectionViewScrollDirection::Horizontal;
  layout->itemSize = {375, 200};
  layout->minimumLineSpacing = 0;
  numbers->sections = {range(5)};
  auto cv = make(core::Rect::make(0, 100, 375, 200), layout);
  TouchInjector fingers(*window);
  // Moving the finger left gives the layout a positive velocity, so current goes from 0 to 1 and
  // the resting x is 1 * 375.
  fingers.pan({{300, 200}, {100, 200}}, 0.1, 10);  // a hard swipe still moves one item
  advance(10);
  EXPECT_EQ(cv->contentOffset(), (core::Point{375, 0}));
  EXPECT_EQ(cv->indexPathsForVisibleItems(), (std::vector<IndexPath>{{0, 1}}));
}

}  // namespace
}  // namespace ui
