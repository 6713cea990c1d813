#pragma once

#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// A label whose text sits 25 points lower, in a rectangle 25 points shorter.
class customLabel : public ui::Label {
public:
  using ui::Label::Label;
  void drawTextInRect(const core::Rect& rect) override;
};

// An empty controller without a status bar.
class DesigningViewController : public ui::ViewController {
public:
  bool prefersStatusBarHidden() const override { return true; }
};

}  // namespace sonvelle
