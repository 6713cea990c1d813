/*
 * Turns seconds into clock text, with an hours field from 3600 up: 3599 gives "59:59", 3725 gives
 * "01:02:05".
 */
#include "snapwell/mr_time_label.h"

#include <fmt/format.h>

namespace snapwell {

std::string clockText(int32_t seconds) {
  long total = seconds, hours = total / 3600, rest = total % 3600;
  if (hours == 0) return fmt::format("{:02d}:{:02d}", rest / 60, rest % 60);
  return fmt::format("{:02d}:{:02d}:{:02d}", hours, rest / 60, rest % 60);
}

}  // namespace snapwell
