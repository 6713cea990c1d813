/*
 * Places the bar and the large title on each layout pass, then cross-fades to whichever title fits
 * the current height.
 */
#include "snapwell/custom_top_bar.h"

#include "snapwell/bundle_image.h"

namespace snapwell {

void CustomTopBar::layoutSubviews() {
  ui::View::layoutSubviews();
  if (!viewTopBar || !lblTitle || !lblLargeTitle) return;
  double barHeight = hasNotch() ? 88 : 64;
  viewTopBar->setFrame({{0, 0}, {bounds().size.width, barHeight}});

  lblLargeTitle->sizeToFit();
  auto large = lblLargeTitle->frame();
  large.origin = {10, bounds().size.height - 15 - large.size.height};
  lblLargeTitle->setFrame(large);

  auto title = lblTitle, largeTitle = lblLargeTitle;
  auto bar = viewTopBar;
  // maxY is the height less 15, so without a notch the small title takes over at heights of 79 or
  // less.
  if (barHeight >= large.maxY()) {
    ui::View::animate(
        0.2,
        [title, largeTitle] {
          title->setAlpha(1);
          largeTitle->setAlpha(0);
        },
        [largeTitle, bar](bool) {
          // Waits for the fade to end, as hiding at once would cut it short.
          largeTitle->setHidden(true);
          bar->setBackgroundColor(ui::Color::clearColor());
        });
  } else {
    lblLargeTitle->setHidden(false);
    viewTopBar->setBackgroundColor(ui::Color{27 / 255.0, 28 / 255.0, 28 / 255.0, 1});
    ui::View::animate(0.2, [title, largeTitle] {
      title->setAlpha(0);
      largeTitle->setAlpha(1);
    });
  }
}

}  // namespace snapwell
