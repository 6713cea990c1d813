/*
 * Stacks the image over the title by shifting both with negative edge insets.
 */
#include "app/services/mrw_designable_vertical_button.h"

namespace sonvelle {

void MRWDesignableVerticalButton::setCenterVertically(double gap) {
  centerVertically_ = gap;
  if (!imageView() || !titleLabel()) return;
  core::Size image = imageView()->frame().size;
  core::Size title = titleLabel()->frame().size;
  // Image 40 high, title 20, gap 10: total is 70, the image's inset is -30 and the title's -50.
  double total = image.height + title.height + gap;
  setImageEdgeInsets({-(total - image.height), 0, 0, -title.width});
  setTitleEdgeInsets({0, -image.width, -(total - title.height), 0});
  setContentEdgeInsets({0, 0, title.height, 0});
}

}  // namespace sonvelle
