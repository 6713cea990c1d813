#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/sys/url_opener.h"

namespace sys {

inline constexpr const char* kMailErrorDomain = "sys.mail";

struct MailAttachment {
  std::string data;  // the bytes
  std::string mimeType;
  std::string fileName;  // a plain name, no folders
};

struct MailMessage {
  std::vector<std::string> toRecipients;
  std::string subject;
  std::string body;
  bool bodyIsHTML = false;
  std::vector<MailAttachment> attachments;
};

// How composing ended, in the platform's numbering.
enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

// The platform's mail composer: the app fills a message and hands it to the user's mail
// program. Real: DesktopMailComposer; tests: RecordingMailComposer.
class MailComposer {
public:
  virtual ~MailComposer() = default;
  virtual bool canSendMail() const = 0;
  // Sent once the message is handed over; an error when it could not be.
  virtual std::expected<MailComposeResult, core::Error> compose(const MailMessage& message) = 0;

  // The composer the app uses (a DesktopMailComposer over xdg-open writing attachments to
  // <home>/Documents/Support by default).
  static std::shared_ptr<MailComposer> shared();
  static void setShared(std::shared_ptr<MailComposer> composer);  // null: back to the default
};

// "mailto:" with the recipients and the subject (RFC 6068 escapes). The body is left out: a
// desktop mail program takes it as plain text, and the HTML of the message would show as tags.
std::string mailtoURL(const MailMessage& message);

// Writes the attachments into a folder (the mail program cannot be handed bytes) and opens
// the message's "mailto:" URL through the URL opener; no shell is involved.
class DesktopMailComposer : public MailComposer {
public:
  DesktopMailComposer(std::shared_ptr<URLOpener> opener, std::string attachmentFolder,
                      std::string program = "xdg-open");
  // The desktop opener program exists.
  bool canSendMail() const override;
  std::expected<MailComposeResult, core::Error> compose(const MailMessage& message) override;

private:
  std::expected<void, core::Error> writeAttachments(const MailMessage& message) const;
  std::shared_ptr<URLOpener> opener_;
  std::string attachmentFolder_;
  std::string program_;
};

class RecordingMailComposer : public MailComposer {
public:
  bool canSendMail() const override { return canSend; }
  std::expected<MailComposeResult, core::Error> compose(const MailMessage& message) override;
  bool canSend = true;
  MailComposeResult result = MailComposeResult::Sent;
  std::vector<MailMessage> composed;
};

}  // namespace sys
