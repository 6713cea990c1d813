/*
 * Runs a share as a chain of early exits: connection, caption, installed app, handover. What each
 * exit leaves behind differs between the two targets, both in whether the completion is called and
 * in whether the pasteboard has changed. The outside world is reached through services_, which the
 * single shared instance holds, so replacing it affects every later share.
 */
#include "app/export/share_operations.h"

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/photos/authorization.h"
#include "platform/sys/pasteboard.h"
#include "platform/ui/alert.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

ShareOperations::Services ShareOperations::platformServices() {
  // One opener serves both the installed check and the Instagram object; the lambda's copy of the
  // pointer keeps it alive.
  auto opener = std::make_shared<sys::XdgURLOpener>();
  return {opener, [] { return wickbase::MRWInternetConnection::sharedInstance().isInternetConnected(); },
          [] { wickbase::MRWInternetConnection::sharedInstance().showNoInternetAlert(); },
          [opener] { return std::make_shared<wickbase::Instagram>(opener); }};
}

ShareOperations::ShareOperations() : services_(platformServices()) {}

ShareOperations& ShareOperations::shared() {
  static ShareOperations instance;
  return instance;
}

// The completion is called only with true. Offline, app not installed and a declined handover all
// end without an answer, so a caller must not wait for a false.
void ShareOperations::instagram(unsigned, const std::string& movieURL, ui::ViewController* presentOn,
                                std::function<void(bool)> completion) {
  // An empty isOnline counts as being online.
  if (services_.isOnline && !services_.isOnline()) {
    if (services_.showNoInternetAlert) services_.showNoInternetAlert();
    return;
  }
  // Comes before the installed check, so the caption replaces the pasteboard's content even when
  // the alert follows.
  sys::Pasteboard::generalPasteboard().setString(kCaption);
  auto app = services_.makeInstagram ? services_.makeInstagram() : std::make_shared<wickbase::Instagram>();
  app->addUrl(movieURL);
  if (!services_.opener || !services_.opener->canOpen(kInstagramProbe)) {
    showAlertForShareOption("Instagram is not installed", false, presentOn);
    return;
  }
  // The answer goes to this call's own completion, even when another share started meanwhile.
  app->presentOn(presentOn, [completion](bool handedOver) {
    if (handedOver && completion) completion(true);
  });
}

// Unlike instagram(), this answers false when offline or when the app is absent, and touches the
// pasteboard only once the app is known to be installed.
void ShareOperations::facebook(unsigned, const std::string&, ui::ViewController* presentOn,
                               std::function<void(bool)> completion) {
  if (services_.isOnline && !services_.isOnline()) {
    if (services_.showNoInternetAlert) services_.showNoInternetAlert();
    if (completion) completion(false);
    return;
  }
  if (services_.opener && services_.opener->canOpen(kFacebookProbe)) {
    sys::Pasteboard::generalPasteboard().setString(kCaption);
    return;
  }
  showAlertForShareOption("Facebook is not installed", false, presentOn);
  if (completion) completion(false);
}

void ShareOperations::showAlertForShareOption(const std::string& message, bool withCancelOption,
                                              ui::ViewController* presentOn) {
  auto alert = ui::AlertController::alertControllerWithTitle("Failed", message, ui::AlertControllerStyle::Alert);
  // Without this action the alert has no button, and the timer below is what closes it.
  if (withCancelOption) alert->addAction(ui::AlertAction::make("Ok", ui::AlertActionStyle::Default));
  if (!presentOn) return;
  presentOn->presentViewController(alert, true);
  // The timer holds the alert weakly so as not to keep it alive, and the presentingViewController
  // test skips an alert that was already closed by its button.
  std::weak_ptr<ui::AlertController> weak = alert;
  core::Queue::main().asyncAfter(kAlertLifetime, [weak] {
    auto shown = weak.lock();
    if (shown && shown->presentingViewController()) shown->dismissViewController(true);
  });
}

// completion must be callable, as it is not tested. With a status already decided it runs before
// this function returns; after a fresh request it runs later, on the main queue.
void ShareOperations::askForAuthorizationWithCompletion(std::function<void(bool, bool)> completion) {
  using photos::AuthorizationStatus;
  switch (photos::Authorization::authorizationStatus()) {
    case AuthorizationStatus::NotDetermined:
      core::log("PHAuthorizationStatusNotDetermined");
      photos::Authorization::requestAuthorization([completion](AuthorizationStatus answer) {
        core::Queue::main().async([completion, answer] {
          if (answer == AuthorizationStatus::Restricted || answer == AuthorizationStatus::Denied)
            completion(false, false);
          else if (answer == AuthorizationStatus::Authorized)
            completion(true, false);
        });
      });
      return;
    case AuthorizationStatus::Restricted:
      core::log("PHAuthorizationStatusRestricted");
      completion(false, true);
      return;
    case AuthorizationStatus::Denied:
      core::log("PHAuthorizationStatusDenied");
      completion(false, true);
      return;
    case AuthorizationStatus::Authorized:
      core::log("PHAuthorizationStatusAuthorized");
      completion(true, false);
      return;
    default:
      return;
  }
}

}  // namespace sonvelle
