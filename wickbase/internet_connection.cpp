#include "wickbase/internet_connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/core/log.h"

namespace wickbase {

bool TcpConnectivityCheck::isOnline() {
  if (host_.empty() || port_ <= 0 || port_ > 65535) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &result) != 0) return false;
  bool online = false;
  for (addrinfo* ai = result; ai && !online; ai = ai->ai_next) {
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    int rc = connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (rc == 0) {
      online = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, timeoutMs_) == 1) {
        int err = 0;
        socklen_t len = sizeof err;
        online = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
    }
    close(fd);
  }
  freeaddrinfo(result);
  return online;
}

MRWInternetConnection::MRWInternetConnection() {
  const char* host = std::getenv("SONVELLE_CONNECTIVITY_HOST");
  const char* port = std::getenv("SONVELLE_CONNECTIVITY_PORT");
  check_ =
      std::make_shared<TcpConnectivityCheck>(host && *host ? host : "1.1.1.1", port && *port ? std::atoi(port) : 53);
}

MRWInternetConnection& MRWInternetConnection::sharedInstance() {
  static MRWInternetConnection instance;
  return instance;
}

bool MRWInternetConnection::checkInternetConnectionWithNoInternetAlert(bool showAlert) {
  std::shared_ptr<ConnectivityCheck> check;
  std::function<void()> alert;
  {
    std::lock_guard lock(mutex_);
    check = check_;
    alert = alertHandler_;
  }
  bool online = check && check->isOnline();
  if (!online && showAlert) {
    if (alert)
      alert();
    else
      core::log("MRWInternetConnection => No Internet Connection");
  }
  return online;
}

void MRWInternetConnection::setConnectivityCheck(std::shared_ptr<ConnectivityCheck> check) {
  std::lock_guard lock(mutex_);
  check_ = std::move(check);
}

void MRWInternetConnection::setNoInternetAlertHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  alertHandler_ = std::move(handler);
}

}  // namespace wickbase
