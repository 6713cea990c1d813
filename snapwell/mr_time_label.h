#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/label.h"

namespace snapwell {

// "mm:ss" below one hour, else "hh:mm:ss".
std::string clockText(int32_t seconds);

// A label showing a duration as clock text.
class MRTimeLabel : public ui::Label {
public:
  using ui::Label::Label;
  void updateTimeLabel(int32_t seconds) { setText(clockText(seconds)); }
  bool bHour = false;
};

}  // namespace snapwell
