#pragma once

#include "app/services/mrw_designable_button.h"

namespace sonvelle {

// A designable button that shows its image above its title, `centerVertically` points apart.
// The insets are computed when the gap is written, from the sizes at that moment.
class MRWDesignableVerticalButton : public MRWDesignableButton {
public:
  using MRWDesignableButton::MRWDesignableButton;
  double centerVertically() const { return centerVertically_; }
  virtual void setCenterVertically(double gap);

private:
  double centerVertically_ = 0;
};

}  // namespace sonvelle
