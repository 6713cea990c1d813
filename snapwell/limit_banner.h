#pragma once

#include <memory>
#include <string>

#include "platform/core/timer.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace snapwell {

// "%ld items at a time." for the limit.
std::string limitText(long limit);

// The banner that slides in from above the screen to warn about the selection limit, stays 2 s
// (a second warning restarts that wait) and slides out again.
class LimitBanner : public ui::View {
public:
  explicit LimitBanner(const core::Rect& frame);
  ~LimitBanner() override;

  void setLimit(long limit);
  // Shows the current text (the limit, or a one-off message set with setMessage).
  void photosLimitationWarning();
  void resetAnimation();
  void setMessage(const std::string& text) { lblLimitationWarning->setText(text); }

  std::shared_ptr<ui::Label> lblLimitationWarning;

private:
  long limit_ = 0;
  std::shared_ptr<core::Timer> timer_;
};

}  // namespace snapwell
