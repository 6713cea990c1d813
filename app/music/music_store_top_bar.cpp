/*
 * Applies the notch pinning at nib wake-up, after the base class's own step.
 */
#include "app/music/music_store_top_bar.h"

#include "app/music/notch_safe_area_pin.h"

namespace sonvelle {

void MusicStoreTopBar::awakeFromNib() {
  ui::View::awakeFromNib();
  pinToNotchSafeArea(*this, false);
}

}  // namespace sonvelle
