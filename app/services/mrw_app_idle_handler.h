#pragma once

namespace sonvelle {

// The one switch of the screen-lock idle timer (not counted: the last call wins).
class MRWAppIdleHandler {
public:
  static void setIdleTimerDisabled(bool disabled);
};

}  // namespace sonvelle
