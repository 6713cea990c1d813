#pragma once

#include <memory>

#include "app/services/mrw_designable_view.h"
#include "platform/ui/control.h"
#include "platform/ui/button.h"

namespace sonvelle {

// An option tile (tool or appearance choice): a button and a selection mark, both set from
// the interface file.
class ThemeTypeView : public MRWDesignableView {
public:
  using MRWDesignableView::MRWDesignableView;
  std::shared_ptr<ui::View> selectionView;
  std::shared_ptr<ui::Button> ttBtn;
  bool boolToolIsSelected = false;

  // Selected: white title and the mark shown; else the "Color_Text_Title" title and no mark.
  // Does nothing until both outlets are set.
  virtual void markToolAsSelected(bool selected);
};

}  // namespace sonvelle
