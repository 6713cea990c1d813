#pragma once

#include <memory>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace snapwell {

// A top bar whose large title gives way to the small one when the bar covers it.
class CustomTopBar : public ui::View {
public:
  using ui::View::View;
  void layoutSubviews() override;

  std::shared_ptr<ui::View> viewTopBar;  // the bar's (blurred) content
  std::shared_ptr<ui::Label> lblTitle;
  std::shared_ptr<ui::Label> lblLargeTitle;
};

}  // namespace snapwell
