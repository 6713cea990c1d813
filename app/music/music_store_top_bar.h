#pragma once

#include "platform/ui/view.h"

namespace sonvelle {

// The music screen's top bar (blur, title, cancel and record). Loaded from the screen's
// interface file, it pins itself below the notch on a notch phone, keeping its height.
class MusicStoreTopBar : public ui::View {
public:
  using ui::View::View;
  void awakeFromNib() override;
};

}  // namespace sonvelle
