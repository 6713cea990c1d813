#pragma once

#include "platform/ui/collection_view.h"

namespace sonvelle {

// The music screen's tile collection. Loaded from the screen's interface file, it pins itself
// to the safe area on a notch phone (top just above the safe top, bottom at the safe bottom),
// so the last row stays clear of the home indicator.
class MusicStoreCollectionView : public ui::CollectionView {
public:
  using ui::CollectionView::CollectionView;
  void awakeFromNib() override;
};

}  // namespace sonvelle
