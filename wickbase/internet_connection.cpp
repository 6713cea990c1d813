/*
 * Answers whether the process is online and routes short messages to a handler, or to the log when
 * none is set. One process-wide instance holds the handler and the banner settings, and a single
 * mutex guards them; the online answer comes straight from the network monitor and takes no lock
 * here.
 */
#include "wickbase/internet_connection.h"

#include "platform/core/log.h"
#include "platform/net/network_monitor.h"

namespace wickbase {

MRWInternetConnection& MRWInternetConnection::sharedInstance() {
  static MRWInternetConnection instance;
  return instance;
}

bool MRWInternetConnection::isInternetConnected() { return net::NetworkMonitor::shared().isReachable(); }

bool MRWInternetConnection::checkInternetConnectionWithNoInternetAlert(bool showAlert) {
  bool online = isInternetConnected();
  if (!online && showAlert) showNoInternetAlert();
  return online;
}

void MRWInternetConnection::showNoInternetAlert() {
  showAlertMessage("No Internet Connection", kNoInternetMessageType);
}

void MRWInternetConnection::showAlertMessage(const std::string& message, int type) {
  // The handler is copied under the lock and called after its release: mutex_ is not recursive, so
  // a handler that calls setAlertHandler or reads the colours would otherwise lock it twice.
  AlertHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = alertHandler_;
  }
  if (handler)
    handler(message, type);
  else
    core::log("MRWInternetConnection => {}", message);
}

void MRWInternetConnection::setAlertHandler(AlertHandler handler) {
  std::lock_guard lock(mutex_);
  alertHandler_ = std::move(handler);
}

void MRWInternetConnection::initialSettingForNotchDeive(bool isNotchDevice) {
  std::lock_guard lock(mutex_);
  notchDevice_ = isNotchDevice;
}

bool MRWInternetConnection::isNotchDevice() {
  std::lock_guard lock(mutex_);
  return notchDevice_;
}

void MRWInternetConnection::setBackgroundColor(RGBA background, RGBA messageText) {
  std::lock_guard lock(mutex_);
  background_ = background;
  messageText_ = messageText;
}

MRWInternetConnection::RGBA MRWInternetConnection::backgroundColor() {
  std::lock_guard lock(mutex_);
  return background_;
}

MRWInternetConnection::RGBA MRWInternetConnection::messageTextColor() {
  std::lock_guard lock(mutex_);
  return messageText_;
}

// Puts back the values the header gives these members, so the two places must agree.
void MRWInternetConnection::resetForTesting() {
  std::lock_guard lock(mutex_);
  alertHandler_ = nullptr;
  notchDevice_ = false;
  background_ = RGBA{0.2, 0.2, 0.2, 1};
  messageText_ = RGBA{1, 1, 1, 1};
}

}  // namespace wickbase
