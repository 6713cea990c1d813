#pragma once

#include <string>
#include <vector>

namespace snapwell {

enum class FailureAnswer { Continue, ContinueAnyway, Retry, Cancel, Ok };

struct FailureAlertButton {
  std::string title;
  FailureAnswer answer;
  bool cancelStyle = false;
};

// What the end of a walk tells the user about items it could not fetch.
struct FailureAlert {
  std::string title;
  std::string message;
  std::vector<FailureAlertButton> buttons;
};

// someFetched: records came back besides the failures; unsupported: status 1; iCloud: status 2.
FailureAlert failureAlertFor(bool someFetched, long unsupported, long iCloud);

}  // namespace snapwell
