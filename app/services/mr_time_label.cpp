/*
 * Splits a second count into zero-padded clock fields by integer division: 3599 gives "59:59" and
 * 3661 gives "01:01:01".
 */
#include "app/services/mr_time_label.h"

#include <fmt/format.h>

namespace sonvelle {

std::string MRTimeLabel::clockText(int64_t seconds) {
  if (seconds < 3600) return fmt::format("{:02}:{:02}", seconds % 3600 / 60, seconds % 60);
  return fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

void MRTimeLabel::updateTimeLabel(int32_t seconds) { setText(clockText(seconds)); }

}  // namespace sonvelle
