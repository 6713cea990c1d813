/*
 * Tracks the category on display separately from the category and row actually chosen, so browsing
 * does not lose the choice. reInitFrom loads both from a clip; taps then go through
 * categorySelected or filterSelected, which write the clip by way of applyFilter.
 */
#include "app/clip-editor/filter_selection.h"

#include "app/clip-editor/filter_catalogue.h"
#include "app/clip-editor/filter_naming.h"

namespace sonvelle {

bool FilterSelection::loadFilterDataCount(const FilterCatalogue& catalogue) {
  arrayFilterCount.clear();
  if (!catalogue.isfirebaseDataLoaded()) {
    arrayFilterCount.assign(kFilterCategoryNames.size(), kBuiltInFilterCount);
    return false;
  }
  arrayFilterCount = catalogue.filterCounts();
  return true;
}

int64_t FilterSelection::countOf(int64_t category) const {
  if (category < 0 || category >= static_cast<int64_t>(arrayFilterCount.size())) return 0;
  return arrayFilterCount[static_cast<size_t>(category)];
}

void FilterSelection::reInitFrom(const reelforge::VideoProperty& clip) {
  int64_t category = clip.isGlitchApplied ? kGlitchCategory : clip.intFilterCategory;
  int64_t row = clip.isGlitchApplied ? clip.intGlitchFilter : clip.intFilter;
  // Shown and chosen state start out equal, so the clip's own filter is marked when the panel
  // opens.
  intCategory = selectedCategoryOfFilter = category;
  intFilter = selectedFilter = row;
}

bool FilterSelection::categorySelected(int64_t c, reelforge::VideoProperty& clip) {
  intCategory = c;
  if (c == selectedCategoryOfFilter) {
    intFilter = selectedFilter;
  } else {
    // Row 0 exists in every category, so it stays marked; another row belongs to its own category.
    // With row 3 of category 0 chosen, showing category 5 gives -1 and leaves the clip alone.
    intFilter = selectedFilter == 0 ? 0 : -1;
  }
  if (intFilter == -1) return false;
  applyFilter(clip, c, intFilter);
  return true;
}

bool FilterSelection::filterSelected(int64_t r, reelforge::VideoProperty& clip) {
  // Both parts must match: row 3 of another category is a new choice.
  if (r == selectedFilter && selectedCategoryOfFilter == intCategory) return false;
  applyToAllPressed = false;
  intFilter = selectedFilter = r;
  selectedCategoryOfFilter = intCategory;
  applyFilter(clip, intCategory, intFilter);
  return true;
}

void FilterSelection::applyFilter(reelforge::VideoProperty& clip, int64_t category, int64_t row) {
  if (category == kGlitchCategory) {
    clip.intGlitchFilter = row;
    clip.isGlitchApplied = true;
    clip.intFilter = 0;
    clip.intFilterCategory = 0;
    clip.isFilterApplied = false;
  } else {
    clip.intFilterCategory = category;
    clip.intFilter = row;
    clip.isFilterApplied = true;
    clip.isGlitchApplied = false;
    clip.intGlitchFilter = 0;
  }
}

}  // namespace sonvelle
