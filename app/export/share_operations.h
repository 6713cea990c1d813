#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/sys/url_opener.h"
#include "platform/ui/view_controller.h"
#include "wickbase/instagram.h"

namespace sonvelle {

// Hands a saved movie to the photo-sharing app and prepares a Facebook post: tests the
// connection, puts the caption on the general pasteboard, and reports failures in an alert that
// closes itself after 2 s. Each share's answer goes to that share's own completion.
class ShareOperations {
public:
  static constexpr const char* kCaption = "I made this video using Sonvelle iOS App. #Sonvelle";
  static constexpr const char* kInstagramProbe = "instagram://app";
  static constexpr const char* kFacebookProbe = "fb://app";
  static constexpr double kAlertLifetime = 2.0;

  struct Services {
    std::shared_ptr<sys::URLOpener> opener;  // canOpen answers whether the other app is installed
    std::function<bool()> isOnline;
    std::function<void()> showNoInternetAlert;
    std::function<std::shared_ptr<wickbase::Instagram>()> makeInstagram;
  };
  static Services platformServices();

  static ShareOperations& shared();
  void setServices(Services services) { services_ = std::move(services); }
  void resetForTesting() { services_ = platformServices(); }

  // kind: callers pass 0 (unused). The completion gets YES once the app took the movie.
  void instagram(unsigned kind, const std::string& movieURL, ui::ViewController* presentOn,
                 std::function<void(bool)> completion);
  // Copies the caption when Facebook is installed (and calls nothing); NO on failure.
  void facebook(unsigned kind, const std::string& movieURL, ui::ViewController* presentOn,
                std::function<void(bool)> completion);
  void showAlertForShareOption(const std::string& message, bool withCancelOption, ui::ViewController* presentOn);
  // (granted, refusedBefore); limited access answers nothing.
  void askForAuthorizationWithCompletion(std::function<void(bool granted, bool refusedBefore)> completion);

private:
  ShareOperations();
  Services services_;
};

}  // namespace sonvelle
