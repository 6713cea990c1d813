/*
 * Builds a mail message from a ContactUsContent and passes it to the platform's composer, turning
 * the composer's answer into a yes or no for the caller. A caller can ask isComponentEnabled
 * first; presentOn does not ask it itself and goes by what compose returns.
 */
#include "wickbase/email_share.h"

#include <algorithm>

#include "platform/core/log.h"

namespace wickbase {

std::string mimeTypeForCode(int code) {
  // MailMimeType has int as its fixed underlying type, so any code may be cast; 7, say, matches no
  // case and reaches the fallback below.
  switch (MailMimeType(code)) {
    case MailMimeType::PNG:
      return "image/png";
    case MailMimeType::JPEG:
      return "image/jpeg";
    case MailMimeType::PDF:
      return "application/pdf";
  }
  return "application/octet-stream";
}

sys::MailMessage ContactUsContent::message() const {
  sys::MailMessage message;
  for (const auto& r : recipients)
    if (!r.empty()) message.toRecipients.push_back(r);
  message.subject = subject;
  message.body = body;
  message.bodyIsHTML = bodyIsHTML;
  if (!attachmentData.empty()) message.attachments.push_back({attachmentData, mimeTypeForCode(mimeType), fileName});
  return message;
}

EmailShare::EmailShare(ContactUsContent content, std::shared_ptr<sys::MailComposer> composer)
    : content_(std::move(content)), composer_(composer ? std::move(composer) : sys::MailComposer::shared()) {}

bool EmailShare::isComponentEnabled() const {
  bool addressed = std::any_of(content_.recipients.begin(), content_.recipients.end(),
                               [](const std::string& r) { return !r.empty(); });
  return composer_ && addressed && composer_->canSendMail();
}

void EmailShare::presentOn(ui::ViewController*, std::function<void(bool)> onCompletion) {
  bool sent = false;
  if (composer_) {
    auto result = composer_->compose(content_.message());
    if (!result) core::log("Mail not handed over: {}", result.error().describe());
    // A saved mail counts as success like a sent one; a failed compose, any other result or no
    // composer gives false.
    sent = result && (*result == sys::MailComposeResult::Sent || *result == sys::MailComposeResult::Saved);
  }
  if (onCompletion) onCompletion(sent);
}

}  // namespace wickbase
