/*
 * Drives a real TableView inside a test window and checks its geometry, touch selection, cell
 * reuse and row updates. One object holds the model, a list of strings per section, and serves as
 * both data source and delegate, so an edit to that list changes what the table reads next. The
 * tests fill the model before the first layout, and later edit it before announcing the edit,
 * because the table checks announced updates against the counts the data source then gives.
 */
#include "platform/ui/table_view.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/ui/test_support.h"
#include "platform/ui/touch_injection.h"

namespace ui {
namespace {

using testing::UITest;

// Keeps the model string it was filled with, so a test can tell whether a reused cell still shows
// another row's content.
class RowCell : public TableViewCell {
public:
  using TableViewCell::TableViewCell;
  void prepareForReuse() override { ++reuses; }
  std::string shown;
  int reuses = 0;
};

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
  int numberOfSectionsInTableView(TableView&) override { return int(rows.size()); }
  int numberOfRowsInSection(TableView&, int s) override { return int(rows[size_t(s)].size()); }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) override {
    // The downcast holds because the factories registered under "Row" make RowCell. Without a
    // registered factory an empty pool would give null here, so registration has to come before
    // the first layout.
    auto cell = std::static_pointer_cast<RowCell>(tv.dequeueReusableCellWithIdentifier("Row"));
    // Written on every request, since a cell from the pool still carries the string of its former
    // row.
    cell->shown = rows[size_t(ip.section)][size_t(ip.row())];
    return cell;
  }
  std::optional<std::string> titleForHeaderInSection(TableView&, int s) override {
    if (s == 0) return "Recent";
    return std::nullopt;
  }
  std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
    // The row's text decides its height: "hidden" gives 0, while nullopt leaves the table's
    // rowHeight of 44 in force.
    if (rows[size_t(ip.section)][size_t(ip.row())] == "hidden") return 0;
    return std::nullopt;
  }
  std::optional<double> heightForFooterInSection(TableView&, int s) override {
    // Section 1 has neither footer title nor view, so the 10 points come from this answer alone.
    if (s == 1) return 10;
    return std::nullopt;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { picked.push_back(ip); }

  std::vector<std::vector<std::string>> rows;
  std::vector<IndexPath> picked;
};

class TableTest : public UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    makeWindow(std::make_shared<ViewController>());
    table = std::make_shared<TableView>(core::Rect::make(0, 100, 375, 300));
    table->registerClass([] { return std::make_shared<RowCell>(); }, "Row");
    // The table holds its data source and delegate weakly; the fixture's own pointer keeps the
    // model alive during the test.
    table->dataSource = rows;
    table->delegate = rows;
    window->rootViewController()->view()->addSubview(table);
  }
  // Walks the visible rows only, because cellForRowAtIndexPath has no cell for rows outside the
  // bounds. It compares both content and frame, so a cell left at its old position after an update
  // fails too.
  void expectCellsMatchModel() {
    for (auto& ip : table->indexPathsForVisibleRows()) {
      auto cell = std::static_pointer_cast<RowCell>(table->cellForRowAtIndexPath(ip));
      EXPECT_EQ(cell->shown, rows->rows[size_t(ip.section)][size_t(ip.row())]);
      EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath(ip));
    }
  }
  std::shared_ptr<TableView> table;
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(TableTest, SectionsHeadersFootersAndZeroHeightRows) {
  rows->rows = {{"a", "hidden", "b"}, {"c", "d"}};
  window->layoutIfNeeded();
  using R = core::Rect;
  // Running sum for section 0: header 28, rows 44 + 0 + 44, footer 0, which ends at 116. Section 1
  // adds two rows of 44 to reach 204, and its footer of 10 gives the content height of 214.
  EXPECT_EQ(table->rectForHeaderInSection(0), R::make(0, 0, 375, 28));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), R::make(0, 28, 375, 44));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), R::make(0, 72, 375, 0));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), R::make(0, 72, 375, 44));
  EXPECT_EQ(table->rectForFooterInSection(0), R::make(0, 116, 375, 0));
  EXPECT_EQ(table->rectForHeaderInSection(1), R::make(0, 116, 375, 0));  // no title, no view
  EXPECT_EQ(table->rectForRowAtIndexPath({1, 1}), R::make(0, 160, 375, 44));
  EXPECT_EQ(table->rectForFooterInSection(1), R::make(0, 204, 375, 10));
  EXPECT_EQ(table->contentSize(), (core::Size{375, 214}));
  auto header = std::dynamic_pointer_cast<Label>(table->headerViewForSection(0));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->text(), "Recent");
  // The zero-height row takes no room and no touch.
  EXPECT_EQ(table->indexPathForRowAtPoint({10, 72}), (IndexPath{0, 2}));
  TouchInjector fingers(*window);
  // The added 100 is the table's y in the window, so the touch lands at content y 72, where the
  // hidden row and "b" both start.
  fingers.tap({100, 100 + 72});
  EXPECT_EQ(rows->picked, (std::vector<IndexPath>{{0, 2}}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
  // Content y 30 falls in row 0, which spans 28 to 72. Multiple selection is off, so this tap must
  // also clear row 2.
  fingers.tap({100, 100 + 30});
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 0}}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isSelected());
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->isSelected());
}

TEST_F(TableTest, ScrollingReusesCellsAndUpdatesKeepThem) {
  std::vector<std::string> many;
  for (int i = 0; i < 100; ++i) many.push_back("row " + std::to_string(i));
  rows->rows = {many};
  window->layoutIfNeeded();
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 7u);  // 28 + 6 x 44 = 292 < 300
  int created = 0;
  // Replacing the factory after the first layout makes the counter see only cells created from
  // here on; the seven already on screen came from the fixture's factory.
  table->registerClass(
      [&] {
        ++created;
        return std::make_shared<RowCell>();
      },
      "Row");
  // Layout runs after each step so that rows leaving the bounds give up their cells before the
  // next step asks for more.
  for (double y = 0; y <= 2000; y += 100) {
    table->setContentOffset({0, y});
    window->layoutIfNeeded();
  }
  expectCellsMatchModel();
  // At offset 2000 the bounds cover 2000 to 2300. Row 44 spans 1964 to 2008 and row 51 starts at
  // 2272, so rows 44 to 51 show, eight in all.
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 8u);
  EXPECT_EQ(created, 1);  // at most eight rows show at once: only one cell more was needed
  auto kept = table->cellForRowAtIndexPath({0, 50});
  ASSERT_TRUE(kept);

  rows->rows[0].erase(rows->rows[0].begin() + 46);
  table->deleteRowsAtIndexPaths({{0, 46}});
  // Removing row 46 moves old row 50 to index 49. Comparing pointers proves that the same cell
  // object followed its row.
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 49}), kept);
  expectCellsMatchModel();

  std::vector<std::string> lines;
  core::setLogCapture([&](std::string_view l) { lines.emplace_back(l); });
  rows->rows[0].push_back("extra");
  // The table had 99 rows, so one deletion predicts 98, but the data source now reports 100. The
  // mismatch must give one log line and a reload that takes the data source's count.
  table->deleteRowsAtIndexPaths({{0, 1}});  // says one fewer, the data says one more
  core::setLogCapture(nullptr);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(table->numberOfRowsInSection(0), 100);
  expectCellsMatchModel();
}

}  // namespace
}  // namespace ui
