/*
 * Checks the pure arithmetic behind the grid: cell sizes, footer texts, and the window of rows
 * whose thumbnails are cached ahead of scrolling.
 */
#include <gtest/gtest.h>

#include <vector>

#include "snapwell/grid_metrics.h"
#include "snapwell/preheat_window.h"

namespace snapwell {
namespace {

TEST(GridMetricsTest, CellSideAndFooterText) {
  EXPECT_EQ(gridCellSide(390, false), 116);
  EXPECT_EQ(gridCellSide(375, false), 111);
  // A pad has four columns and five gaps: (820 - 50) / 4 = 192.5, cut to 192.
  EXPECT_EQ(gridCellSide(820, true), 192);
  struct {
    long images, videos;
    const char* text;
  } cases[] = {{0, 0, "No Media"},           {0, 1, "1 Video"}, {3, 0, "3 Photos"},
               {1, 2, "2 Videos & 1 Photo"}, {1, 0, "1 Photo"}, {5, 1, "1 Video & 5 Photos"}};
  for (const auto& c : cases) EXPECT_EQ(albumCountText(c.images, c.videos), c.text);
}

using R = core::Rect;

TEST(PreheatTest, WindowAndItsDifferences) {
  // The window reaches half a viewport, here 200 points, beyond each end of the visible 400. A
  // shift of 133 stays below a third of the height (133.3) and 134 exceeds it.
  auto window = preheatRect(R::make(0, 100, 320, 400));
  EXPECT_EQ(window, R::make(0, -100, 320, 800));
  EXPECT_FALSE(preheatMovedEnough(window, preheatRect(R::make(0, 233, 320, 400)), 400));
  EXPECT_TRUE(preheatMovedEnough(window, preheatRect(R::make(0, 234, 320, 400)), 400));

  // The cases are a move down, a move up, a jump with no overlap, where both whole windows are
  // reported, and a start from the empty window.
  struct {
    R oldRect, newRect;
    std::vector<R> removed, added;
  } cases[] = {
      {R::make(0, 0, 320, 800), R::make(0, 300, 320, 800), {R::make(0, 0, 320, 300)}, {R::make(0, 800, 320, 300)}},
      {R::make(0, 300, 320, 800), R::make(0, 0, 320, 800), {R::make(0, 800, 320, 300)}, {R::make(0, 0, 320, 300)}},
      {R::make(0, 0, 320, 800), R::make(0, 2000, 320, 800), {R::make(0, 0, 320, 800)}, {R::make(0, 2000, 320, 800)}},
      {R{}, R::make(0, -200, 320, 800), {R{}}, {R::make(0, -200, 320, 800)}},  // after a reset
  };
  for (const auto& c : cases) {
    std::vector<R> removed, added;
    computeDifferenceBetweenRect(
        c.oldRect, c.newRect, [&](const R& r) { removed.push_back(r); }, [&](const R& r) { added.push_back(r); });
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(added, c.added);
  }
}

}  // namespace
}  // namespace snapwell
