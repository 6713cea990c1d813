#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/error.h"
#include "platform/net/resume_data.h"

namespace net {

// The kinds of failure of a transfer: the codes of core::Error's domain "net".
enum class ErrorKind : int64_t {
  Cancelled = 1,
  NotConnected = 2,
  ConnectionLost = 3,
  CannotConnect = 4,
  TimedOut = 5,
  HTTPStatus = 6,  // a status outside 2xx; the body never reaches a download's destination
  NoSpace = 7,
  Refused = 8,   // a URL the client does not serve (scheme, a file: URL outside the mirror)
  TooLarge = 9,  // over the download size cap
  Other = 10,
};

// A failed transfer: the error, the HTTP status when one arrived, and the resume data when the
// transfer can be continued from where it stopped.
struct TaskError {
  core::Error error;
  int status = 0;
  std::optional<ResumeData> resumeData;

  ErrorKind kind() const { return static_cast<ErrorKind>(error.code); }
};

TaskError makeTaskError(ErrorKind kind, std::string message, int status = 0);

// The system's numeric codes, produced only at the app's edge: -999 cancelled, -1009 not
// connected, -1005 connection lost, -1004 cannot connect, -1001 timed out, the HTTP status,
// 28 no space.
int64_t systemErrorCode(const TaskError& error);

}  // namespace net
