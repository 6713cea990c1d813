#pragma once

#include <cstdint>

#include "platform/ui/collection_view.h"

namespace sonvelle {

// Paging layout of the horizontal carousels: a swipe moves exactly one item and rests it at
// a fixed place.
class CustomFlow : public ui::CollectionViewFlowLayout {
public:
  int64_t currentIndex = 0;

  void initialSetting();
  core::Point targetContentOffsetForProposedContentOffset(core::Point proposed, core::Point velocity) override;
  // The horizontal offset that rests item `index` at its place.
  double getCustomContentOffsetForIndex(int64_t index) const;
  void scrollToCircularIndex(int64_t index, bool animated);
};

}  // namespace sonvelle
