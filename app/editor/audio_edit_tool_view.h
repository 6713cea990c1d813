#pragma once

#include <memory>

#include "app/services/mrw_designable_view.h"
#include "platform/ui/button.h"

namespace sonvelle {

// One switch of the trim screen's tool tab (loop, fade in, fade out): a button and the
// highlight shown while it is on.
class AudioEditToolView : public MRWDesignableView {
public:
  AudioEditToolView() = default;
  explicit AudioEditToolView(const core::Rect& frame) : MRWDesignableView(frame) {}

  std::shared_ptr<ui::View> selectionView;
  std::shared_ptr<ui::Button> svBtn;
  bool boolToolIsSelected = false;

  void markToolAsSelected(bool selected);
};

}  // namespace sonvelle
