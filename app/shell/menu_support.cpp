/*
 * Gives settings and the menus their common actions: composing the support mail, a passing
 * "Failed" alert, opening a web page and the online check. The functions keep no state of their
 * own; the mail share lives in a pointer the caller owns. `contactUs` builds the content, device
 * picture included, and falls back to the alert when mail is not available.
 */
#include "app/shell/menu_support.h"

#include "app/shell/device_specification_view_controller.h"
#include "app/shell/settings_view_controller.h"
#include "app/shell/shell_settings.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

std::string MenuSupport::deviceSpecificationJPEG(ui::View& host) {
  auto specification = std::make_shared<DeviceSpecifcationViewController>();
  auto panel = specification->view();
  // The panel joins the host's view tree for the rendering, so it is hidden first to keep it from
  // showing on screen.
  panel->setHidden(true);
  host.addSubview(panel);
  auto jpeg = specification->specificationJPEG();
  // Taken out again before returning, so the host does not gather a panel per call.
  panel->removeFromSuperview();
  return jpeg.value_or("");
}

wickbase::ContactUsContent MenuSupport::createContent(ui::View& host) {
  wickbase::ContactUsContent content;
  content.recipients = {core::Settings::shared().string(shell_setting::kSupportMail)};
  content.subject = "Support for Sonvelle";
  content.body = "<p><br></p><p><br></p><p><br></p>";
  content.bodyIsHTML = true;
  content.attachmentData = deviceSpecificationJPEG(host);
  content.mimeType = int(wickbase::MailMimeType::JPEG);
  content.fileName = "spec.jpg";
  return content;
}

void MenuSupport::contactUs(ui::ViewController& presenter, ui::View& host,
                            std::shared_ptr<wickbase::EmailShare>& email) {
  // The share is stored with the caller because it must outlive this function while the composer
  // is up. A later call replaces it. The content, with its picture, is built before mail is known
  // to be available.
  email = std::make_shared<wickbase::EmailShare>(createContent(host));
  if (email->isComponentEnabled()) {
    email->presentOn(&presenter, [](bool sent) { core::log("Mail Sent : {}", sent ? "true" : "false"); });
    return;
  }
  showAlertForShareOption(presenter, "Email is not found.", false);
}

void MenuSupport::showAlertForShareOption(ui::ViewController& presenter, const std::string& message,
                                          bool withCancelOption) {
  auto alert = ui::AlertController::alertControllerWithTitle("Failed", message, ui::AlertControllerStyle::Alert);
  if (withCancelOption) alert->addAction(ui::AlertAction::make("Ok", ui::AlertActionStyle::Cancel));
  presenter.presentViewController(alert, true);
  // The timer holds the alert weakly, so waiting does not keep a closed alert alive.
  std::weak_ptr<ui::ViewController> weak = alert;
  core::Queue::main().asyncAfter(kAlertSeconds, [weak] {
    // An alert closed with "Ok" within the two seconds has no presenter left, and is then not
    // dismissed a second time.
    if (auto shown = weak.lock(); shown && shown->presentingViewController()) shown->dismissViewController(true);
  });
}

void MenuSupport::openWebPage(const std::string& page) {
  std::string address = SettingsViewController::webPage(page);
  if (ui::Application::shared().canOpenURL(address)) ui::Application::shared().openURL(address);
}

bool MenuSupport::isNetConnected(bool showAlert, const std::string& offlineMessage) {
  auto& connection = wickbase::MRWInternetConnection::sharedInstance();
  // Read once, so that the alert and the returned value agree even if the connection changes in
  // between.
  bool connected = connection.isInternetConnected();
  if (!connected && showAlert)
    connection.showAlertMessage(offlineMessage, wickbase::MRWInternetConnection::kNoInternetMessageType);
  return connected;
}

}  // namespace sonvelle
