/*
 * Builds errors whose code is the ErrorKind and turns that kind into the system's number;
 * HTTPStatus passes on the status, so 404 stays 404.
 */
#include "platform/net/net_error.h"

namespace net {

TaskError makeTaskError(ErrorKind kind, std::string message, int status) {
  return TaskError{core::Error{"net", static_cast<int64_t>(kind), std::move(message)}, status, std::nullopt};
}

int64_t systemErrorCode(const TaskError& error) {
  switch (error.kind()) {
    case ErrorKind::Cancelled:
      return -999;
    case ErrorKind::NotConnected:
      return -1009;
    case ErrorKind::ConnectionLost:
      return -1005;
    case ErrorKind::CannotConnect:
      return -1004;
    case ErrorKind::TimedOut:
      return -1001;
    case ErrorKind::HTTPStatus:
      return error.status;
    case ErrorKind::NoSpace:
      return 28;
    case ErrorKind::Refused:
      return -1002;
    case ErrorKind::TooLarge:
      return -1103;
    case ErrorKind::Other:
      return -1;
  }
  // Reached when the stored code matches no enumerator, since kind() casts it unchecked.
  return -1;
}

}  // namespace net
