#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/mail_composer.h"

namespace ui {
class ViewController;
}

namespace wickbase {

// The framework's attachment kinds by code.
enum class MailMimeType : int { PNG = 0, JPEG = 1, PDF = 2 };
std::string mimeTypeForCode(int code);  // an unknown code: "application/octet-stream"

// What a support mail says: recipients, subject, an HTML body and one optional attachment.
struct ContactUsContent {
  std::vector<std::string> recipients;
  std::string subject;
  std::string body;
  bool bodyIsHTML = true;
  std::string attachmentData;  // the bytes; empty: no attachment
  int mimeType = int(MailMimeType::JPEG);
  std::string fileName;

  sys::MailMessage message() const;
};

// The framework's mail object: hands a ContactUsContent to the platform's mail composer.
class EmailShare {
public:
  // composer null: the app's composer (sys::MailComposer::shared()).
  explicit EmailShare(ContactUsContent content, std::shared_ptr<sys::MailComposer> composer = nullptr);
  // Mail can be sent: a composer that can send, and at least one non-empty recipient.
  bool isComponentEnabled() const;
  // Hands the mail over; the completion gets whether it was sent (or saved for sending). The
  // presenter is where a composer would show; the desktop's mail program shows its own.
  void presentOn(ui::ViewController* presenter, std::function<void(bool sent)> onCompletion);
  const ContactUsContent& content() const { return content_; }

private:
  ContactUsContent content_;
  std::shared_ptr<sys::MailComposer> composer_;
};

}  // namespace wickbase
