#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/label.h"

namespace sonvelle {

// A label that shows a whole number of seconds as a clock text: "mm:ss", from an hour on
// "hh:mm:ss".
class MRTimeLabel : public ui::Label {
public:
  using ui::Label::Label;
  void updateTimeLabel(int32_t seconds);
  static std::string clockText(int64_t seconds);
};

}  // namespace sonvelle
