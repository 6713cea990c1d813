#pragma once

#include <memory>

#include "platform/ui/view.h"

namespace sonvelle {

// Safe-area containers: on a notch phone they move their content into the safe area and
// fill the strips above and below it; elsewhere they change nothing.

// By constraints, by itself when loaded from an interface file (red and green strips).
class MRWParentView : public ui::View {
public:
  using ui::View::View;
  std::shared_ptr<ui::View> viewTopArea;
  std::shared_ptr<ui::View> viewBottomArea;
  void awakeFromNib() override;
  void applyAutolayout();
  void layoutSubviews() override;
};

// By frames, when its screen asks: 44 points above, 34 below.
class MRWResizeParentView : public ui::View {
public:
  using ui::View::View;
  std::shared_ptr<ui::View> viewTopArea;
  std::shared_ptr<ui::View> viewBottomArea;
  void applyResizedSafeArea();
};

// A top bar that grows to 88 points on a notch phone.
class MRWTopBar : public ui::View {
public:
  using ui::View::View;
  void applyResizedSafeArea();
};

}  // namespace sonvelle
