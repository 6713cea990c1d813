#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace wickbase {

// The connection test and the framework's short messages. Whether the device is online comes
// from the process's network monitor (platform/net); the messages go through a handler the
// app sets (its banner); without one a log line stands in.
class MRWInternetConnection {
public:
  // The type of the no-connection message handed to the handler.
  static constexpr int kNoInternetMessageType = 1;

  static MRWInternetConnection& sharedInstance();

  bool isInternetConnected();
  // YES when online. When offline and `showAlert` is set, shows the no-connection message.
  bool checkInternetConnectionWithNoInternetAlert(bool showAlert);
  void showNoInternetAlert();
  void showAlertMessage(const std::string& message, int type);

  using AlertHandler = std::function<void(const std::string& message, int type)>;
  void setAlertHandler(AlertHandler handler);

  // The banner's look, set by the app at launch and read by whoever draws the banner.
  struct RGBA {
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const RGBA&, const RGBA&) = default;
  };
  // A notch device puts the banner below the notch.
  void initialSettingForNotchDeive(bool isNotchDevice);
  bool isNotchDevice();
  void setBackgroundColor(RGBA background, RGBA messageText);
  RGBA backgroundColor();
  RGBA messageTextColor();

  void resetForTesting();

private:
  MRWInternetConnection() = default;
  std::mutex mutex_;
  AlertHandler alertHandler_;
  bool notchDevice_ = false;
  RGBA background_{0.2, 0.2, 0.2, 1};
  RGBA messageText_{1, 1, 1, 1};
};

}  // namespace wickbase
