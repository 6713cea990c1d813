#pragma once

#include <cstdint>
#include <vector>

#include "reelforge/model/facade/timeline_types.h"
#include "reelforge/model/video_property.h"

namespace sonvelle {

class FilterCatalogue;

// The filter panel's selection: which category is shown, which row is chosen where, and how a
// choice is written into the clip record. The screen drives the strips from it.
class FilterSelection {
public:
  int64_t intCategory = 0;                // shown in the filter strip
  int64_t intFilter = 0;                  // row marked in the shown category; -1: none there
  int64_t selectedCategoryOfFilter = 0;   // category of the choice
  int64_t selectedFilter = 0;             // row of the choice
  std::vector<int64_t> arrayFilterCount;  // cells per category, row 0 included
  bool applyToAllPressed = false;

  // Counts from the catalogue: its list once loaded, six per category before. True when the
  // catalogue's counts were used (the strip then reloads).
  bool loadFilterDataCount(const FilterCatalogue& catalogue);
  int64_t countOf(int64_t category) const;
  // The choice held by the clip: a glitch as category 1, else its lookup category and row.
  void reInitFrom(const reelforge::VideoProperty& clip);
  // Shows category c; when row 0 is the choice it stays marked and is written for c. Answers
  // whether the clip record was written.
  bool categorySelected(int64_t c, reelforge::VideoProperty& clip);
  // A tap on row r of the shown category; false (nothing changes) when it is the choice already.
  bool filterSelected(int64_t r, reelforge::VideoProperty& clip);
  // Writes a choice into the record: a glitch turns the lookup fields off and the other way round.
  static void applyFilter(reelforge::VideoProperty& clip, int64_t category, int64_t row);
};

}  // namespace sonvelle
