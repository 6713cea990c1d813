/*
 * Exercises paging end to end: a fixture puts a container in a test window, injected finger
 * movements drive its scroll view, and a recording object notes what the container asks for and
 * reports. The second test drives a title bar directly, with the same recorder as its delegate.
 */
#include "platform/ui/paged_container.h"

#include <gtest/gtest.h>

#include "platform/ui/sliding_title_bar.h"
#include "platform/ui/test_support.h"
#include "platform/ui/touch_injection.h"

namespace ui {
namespace {

using testing::UITest;

// Plays data source, page delegate and title bar delegate at once, so each test reads the whole
// exchange from one object.
struct Pages : PagedContainerDataSource, PagedContainerDelegate, SlidingTitleBarDelegate {
  int numberOfPages(PagedContainer&) override { return count; }
  std::shared_ptr<ViewController> pageAtIndex(PagedContainer&, int index) override {
    asked.push_back(index);
    auto page = std::make_shared<ViewController>();
    page->setTitle(std::to_string(index));
    return page;
  }
  void switchingFrom(PagedContainer&, int from, int to, double percent) override {
    // Keeps the peak percent, so the check does not depend on which callback came last.
    lastFrom = from, lastTo = to, maxPercent = std::max(maxPercent, percent);
  }
  void didSwitchTo(PagedContainer&, int index) override { switched.push_back(index); }
  void switchCancelledAt(PagedContainer&, int index) override { cancelled.push_back(index); }
  void titleBarDidSelectItemAtIndex(int index) override { tapped.push_back(index); }
  int count = 3;
  std::vector<int> asked, switched, cancelled, tapped;
  int lastFrom = -1, lastTo = -1;
  double maxPercent = 0;
};

class PagedTest : public UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    base = std::make_shared<ViewController>();
    makeWindow(base);
    container = std::make_shared<PagedContainer>(core::Rect{{0, 0}, {375, 500}});
    // The container holds its data source and delegate weakly; the fixture's shared pointer keeps
    // the recorder alive.
    container->dataSource = pages;
    container->delegate = pages;
    container->baseViewController = base.get();
    base->view()->addSubview(container);
    container->reloadData();
  }
  std::shared_ptr<ViewController> base;
  std::shared_ptr<PagedContainer> container;
  std::shared_ptr<Pages> pages = std::make_shared<Pages>();
};

TEST_F(PagedTest, BuildsOnlyTheVisiblePageAndFollowsASwipe) {
  container->selectIndex(1);
  // Also proves that reloadData in SetUp asked for no page.
  EXPECT_EQ(pages->asked, std::vector<int>{1});
  ASSERT_TRUE(container->currentPage());
  EXPECT_EQ(container->currentPage()->title(), "1");
  EXPECT_EQ(container->currentPage()->parentViewController(), base.get());
  // Page 1 starts one container width in: 1 * 375.
  EXPECT_EQ(container->scrollView()->contentOffset().x, 375);

  TouchInjector fingers(*window);
  // The finger travels 240 of 375 points to the left, about 0.64 of a page, hence a peak above
  // 0.5.
  fingers.pan({{300, 250}, {60, 250}}, 0.3);
  TouchInjector::wait(5);
  EXPECT_EQ(pages->lastFrom, 1);
  EXPECT_EQ(pages->lastTo, 2);
  EXPECT_GT(pages->maxPercent, 0.5);
  EXPECT_EQ(pages->switched, std::vector<int>{2});
  EXPECT_EQ(pages->asked, (std::vector<int>{1, 2}));
  EXPECT_EQ(container->currentPage()->title(), "2");
  EXPECT_EQ(base->childViewControllers().size(), 1u) << "the previous page is removed";

  // 30 points in half a second is slow and only 0.08 of a page, so the nearest page is still 2.
  fingers.pan({{200, 250}, {230, 250}}, 0.5);  // a short pull: back to the same page
  TouchInjector::wait(5);
  EXPECT_EQ(pages->cancelled, std::vector<int>{2});
  EXPECT_EQ(pages->asked.size(), 2u);
}

TEST_F(PagedTest, TitleBarSelectsAndTracks) {
  auto bar = std::make_shared<SlidingTitleBar>(core::Rect{{0, 0}, {375, 44}});
  bar->titleDelegate = pages;
  bar->trackerColor = Color{1, 0, 0, 1};
  base->view()->addSubview(bar);
  bar->setItems({"Recents", "Videos", "Favorites", "Slo-mo"}, {150, 44});
  bar->selectIndex(0);
  EXPECT_EQ(bar->tracker()->frame(), (core::Rect{{0, 42}, {150, 1}}));
  // Halfway between titles 150 wide puts the tracker at 75.
  bar->switchingFrom(0, 1, 0.5);
  EXPECT_EQ(bar->tracker()->frame().origin.x, 75);
  bar->items()[2]->sendActionsForControlEvents(ControlEventTouchUpInside);
  EXPECT_EQ(pages->tapped, std::vector<int>{2});
  EXPECT_EQ(bar->selectedIndex(), 2);
  // Title 2 starts at 2 * 150 = 300 and ends at 450, past the bar's 375, which is why the bar must
  // scroll.
  EXPECT_EQ(bar->tracker()->frame().origin.x, 300);
  EXPECT_GT(bar->contentOffset().x, 0) << "scrolled to keep the selected title in view";
}

}  // namespace
}  // namespace ui
