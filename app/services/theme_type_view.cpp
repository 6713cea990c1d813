#include "app/services/theme_type_view.h"

#include "app/services/app_bundle.h"

namespace sonvelle {

void ThemeTypeView::markToolAsSelected(bool selected) {
  if (!selectionView || !ttBtn) return;
  selectionView->setHidden(true);
  // A missing named colour leaves the platform's default title colour.
  ttBtn->setTitleColor(AppBundle::color("Color_Text_Title"), ui::ControlStateNormal);
  if (selected) {
    ttBtn->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
    selectionView->setHidden(false);
  }
  boolToolIsSelected = selected;
}

}  // namespace sonvelle
