/*
 * Checks the selection rules by replaying short tap scripts on a clip record, then checks the
 * strip counts and the filter naming. The script test compares the record, the marked row, the
 * number of writes and the apply-to-all mark, so a needless write fails even when the record ends
 * up right.
 */
#include "app/clip-editor/filter_selection.h"

#include <gtest/gtest.h>

#include "app/clip-editor/filter_catalogue.h"
#include "app/clip-editor/filter_naming.h"

namespace sonvelle {
namespace {

// Built by position in the case table, so the order of these fields matters.
struct Choice {
  int64_t category, row;  // the record's lookup fields
  bool filterOn, glitchOn;
  int64_t glitch;
};

Choice of(const reelforge::VideoProperty& clip) {
  return {clip.intFilterCategory, clip.intFilter, clip.isFilterApplied, clip.isGlitchApplied, clip.intGlitchFilter};
}

// Compares field by field, so a failure names the field that differs.
void expectChoice(const reelforge::VideoProperty& clip, Choice want) {
  Choice got = of(clip);
  EXPECT_EQ(got.category, want.category);
  EXPECT_EQ(got.row, want.row);
  EXPECT_EQ(got.filterOn, want.filterOn);
  EXPECT_EQ(got.glitchOn, want.glitchOn);
  EXPECT_EQ(got.glitch, want.glitch);
}

// Each case starts from the record's choice, then runs taps: "c<N>" switches to category N,
// "r<N>" taps row N of the category shown.
struct Case {
  const char* name;
  Choice start;
  std::vector<std::string> taps;
  Choice end;
  int64_t intFilter;  // row marked in the category shown at the end
  int writes;         // taps that wrote the record
};

TEST(FilterSelection, TapsAndCategorySwitchesWriteTheRecordAsTheyShould) {
  const Choice basic3{0, 3, true, false, 0};
  // In the Vintage case, showing a category does not move the choice from category 0, row 0. Both
  // "c1" and "c5" therefore carry row 0 along and write, giving two writes. In the G3 case "c1"
  // marks -1 and writes nothing; "r3" then writes although the old choice was also row 3, because
  // the category differs.
  const Case cases[] = {
      {"re-tap of the choice", basic3, {"r3"}, basic3, 3, 0},
      {"switch with the choice elsewhere leaves the record", basic3, {"c5"}, basic3, -1, 0},
      {"and back shows the choice again", basic3, {"c5", "c0"}, basic3, 3, 1},
      {"Original to Glitch writes glitch 0", {0, 0, false, false, 0}, {"c1"}, {0, 0, false, true, 0}, 0, 1},
      {"then to Vintage writes row 0 of category 5",
       {0, 0, false, false, 0},
       {"c1", "c5"},
       {5, 0, true, false, 0},
       0,
       2},
      {"G3 clears the lookup fields", basic3, {"c1", "r3"}, {0, 0, false, true, 3}, 3, 1},
      {"a glitch clip opens on its glitch row", {0, 0, false, true, 4}, {"r4"}, {0, 0, false, true, 4}, 4, 0},
      {"a lookup row after a glitch turns the glitch off",
       {0, 0, false, true, 4},
       {"c3", "r2"},
       {3, 2, true, false, 0},
       2,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reelforge::VideoProperty clip;
    clip.intFilterCategory = c.start.category;
    clip.intFilter = c.start.row;
    clip.isFilterApplied = c.start.filterOn;
    clip.isGlitchApplied = c.start.glitchOn;
    clip.intGlitchFilter = c.start.glitch;
    FilterSelection selection;
    selection.reInitFrom(clip);
    // Set after reInitFrom and before the taps, so the check at the end can tell whether a tap
    // cleared it.
    selection.applyToAllPressed = true;
    int writes = 0;
    for (const auto& tap : c.taps) {
      int64_t n = std::stoll(tap.substr(1));
      // Both calls answer whether the record was written, and true adds 1 to the count.
      writes += tap[0] == 'c' ? selection.categorySelected(n, clip) : selection.filterSelected(n, clip);
    }
    expectChoice(clip, c.end);
    EXPECT_EQ(selection.intFilter, c.intFilter);
    EXPECT_EQ(writes, c.writes);
    // Only a new choice clears the apply-to-all mark.
    bool tappedNewRow = c.name == std::string("G3 clears the lookup fields") ||
                        c.name == std::string("a lookup row after a glitch turns the glitch off");
    EXPECT_EQ(selection.applyToAllPressed, !tappedNewRow);
  }
}

TEST(FilterSelection, CountsAreSixPerCategoryUntilTheCatalogueArrives) {
  FakeFilterCatalogue catalogue;
  FilterSelection selection;
  EXPECT_FALSE(selection.loadFilterDataCount(catalogue));
  EXPECT_EQ(selection.arrayFilterCount, std::vector<int64_t>(7, 6));
  // Unequal counts at places 1 and 4 show that countOf picks by category rather than returning a
  // common value.
  catalogue.deliver({6, 20, 6, 6, 8, 6, 6}, "file:///mirror/");
  EXPECT_TRUE(selection.loadFilterDataCount(catalogue));
  EXPECT_EQ(selection.countOf(1), 20);
  EXPECT_EQ(selection.countOf(4), 8);
  // A category past the end counts as empty instead of reading outside the vector.
  EXPECT_EQ(selection.countOf(9), 0);
}

TEST(FilterNaming, NamesFilesAndAddresses) {
  EXPECT_EQ(filterName(0, 0), "Original");
  EXPECT_EQ(filterName(1, 0), "Original");
  EXPECT_EQ(filterName(1, 3), "G3");
  EXPECT_EQ(filterName(0, 1), "B1");
  // "B&W" has no dot, so its own first letter is used.
  EXPECT_EQ(filterName(3, 2), "B2");
  EXPECT_EQ(filterName(2, 5), "D5");
  EXPECT_EQ(filterName(6, 4), "W4");
  EXPECT_EQ(filterImageFileName(2, 5), "Filters2filter05lookup.png");
  EXPECT_EQ(filterImageAddress("http://h/c/", 2, 5), "http://h/c/Filters/2/filter05/lookup.png");
  EXPECT_EQ(filterCategoryName(7), std::nullopt);
  EXPECT_EQ(filterCategoryName(-1), std::nullopt);
}

}  // namespace
}  // namespace sonvelle
