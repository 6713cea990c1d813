/*
 * Keeps a tool's highlight, button state and flag in step, tolerating a missing highlight or
 * button.
 */
#include "app/editor/audio_edit_tool_view.h"

namespace sonvelle {

void AudioEditToolView::markToolAsSelected(bool selected) {
  if (selectionView) selectionView->setHidden(true);
  if (svBtn) svBtn->setSelected(selected);
  if (selected && selectionView) selectionView->setHidden(false);
  boolToolIsSelected = selected;
}

}  // namespace sonvelle
