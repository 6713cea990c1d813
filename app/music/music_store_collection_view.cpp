/*
 * Runs the base class's nib setup first, then applies the safe-area pinning.
 */
#include "app/music/music_store_collection_view.h"

#include "app/music/notch_safe_area_pin.h"

namespace sonvelle {

void MusicStoreCollectionView::awakeFromNib() {
  ui::CollectionView::awakeFromNib();
  pinToNotchSafeArea(*this, true);
}

}  // namespace sonvelle
