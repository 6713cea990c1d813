#pragma once

#include <memory>
#include <string>

#include "platform/ui/view_controller.h"
#include "wickbase/email_share.h"

namespace sonvelle {

// What settings and both menus share: the support mail, the short "Failed" alert, the web
// site's pages and the connection check.
class MenuSupport {
public:
  static constexpr double kAlertSeconds = 2.0;

  // Recipients (the support address setting), subject, an empty HTML body and the picture of
  // the device's details as "spec.jpg". The image's panel is laid hidden into `host` while it
  // is rendered, so that it takes the host's trait and scale.
  static wickbase::ContactUsContent createContent(ui::View& host);
  // The device-details picture as JPEG bytes ("" when it could not be made).
  static std::string deviceSpecificationJPEG(ui::View& host);

  // Hands the mail to the composer through a new share kept in `email`; without mail, the
  // alert "Email is not found." from `presenter`.
  static void contactUs(ui::ViewController& presenter, ui::View& host, std::shared_ptr<wickbase::EmailShare>& email);

  // "Failed" with the message, an "Ok" button only when asked, dismissed by itself 2.0 s later.
  static void showAlertForShareOption(ui::ViewController& presenter, const std::string& message, bool withCancelOption);

  // Opens a page of the product web site in the system browser; one that cannot be opened is
  // skipped.
  static void openWebPage(const std::string& page);

  // Whether the device is online; when it is not and `showAlert` is set, the framework shows
  // `offlineMessage`.
  static bool isNetConnected(bool showAlert, const std::string& offlineMessage);
};

}  // namespace sonvelle
