/*
 * Makes an image button from a tool record and passes its touch-up-inside on to a weakly held
 * delegate, so a press after the delegate has gone does nothing.
 */
#include "app/services/mr_tool_item.h"

#include "app/services/app_bundle.h"

namespace sonvelle {

MRToolItem::MRToolItem(const core::Rect& frame, std::shared_ptr<MRToolInfo> info) : infoTool(std::move(info)) {
  setFrame(frame);
  initialization();
}

void MRToolItem::initialization() {
  if (infoTool) {
    // A name with no resource shows no image.
    setImage(AppBundle::image(infoTool->image_default), ui::ControlStateNormal);
    setImage(AppBundle::image(infoTool->image_selected), ui::ControlStateSelected);
  }
  imageView()->setContentMode(ui::ContentMode::ScaleToFill);
  addTarget(this, "btnToolItemPressed", ui::ControlEventTouchUpInside,
            [this](ui::Control&, const ui::Event*) { btnToolItemPressed(*this); });
  // Keeps two tools from being pressed at the same time.
  setExclusiveTouch(true);
}

// The base layout runs first, as the image frame set here must replace the one it chose.
void MRToolItem::layoutSubviews() {
  ui::Button::layoutSubviews();
  imageView()->setFrame(bounds());  // the content fills the button both ways
}

void MRToolItem::btnToolItemPressed(MRToolItem& sender) {
  if (auto delegate = customDelegate.lock()) delegate->toolItemPressed(sender);
}

}  // namespace sonvelle
