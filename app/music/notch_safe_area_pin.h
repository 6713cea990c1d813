#pragma once

#include "platform/ui/view.h"

namespace sonvelle {

// On a notch phone, ties `view` to its superview's safe area: its top 20 points above the safe
// top (the strip a status bar takes elsewhere, so its own content starts below the notch), its
// leading and trailing edges, and its bottom too when `pinBottom`; without it the view keeps its
// height. Elsewhere the view keeps the frame its interface file gave it. True when it pinned.
bool pinToNotchSafeArea(ui::View& view, bool pinBottom);

}  // namespace sonvelle
