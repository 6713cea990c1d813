/*
 * Hands a message to the desktop's mail program by saving its attachments to a folder and opening
 * a "mailto:" URL. compose() goes in a fixed order: check that the opener program exists, write
 * the files, build the URL, open it. The first step that fails ends the call with its own error
 * code, 1 to 4, so no URL is opened unless the attachments are on disk. The composer in use sits
 * in one slot guarded by a mutex.
 */
#include "platform/sys/mail_composer.h"

#include <cctype>
#include <mutex>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/percent_encoding.h"
#include "platform/sys/process.h"

namespace sys {

namespace {

std::mutex sharedMutex;
std::shared_ptr<MailComposer>& sharedSlot() {
  static std::shared_ptr<MailComposer> composer;
  return composer;
}

// Everything but the unreserved characters (and "@" in addresses) is escaped, so that no "?",
// "&" or "," of a text can start another field or recipient.
std::string escape(std::string_view text, bool address) {
  return core::percentEncode(text, [address](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (address && c == '@');
  });
}

core::Error mailError(int code, std::string message) { return {kMailErrorDomain, code, std::move(message)}; }

}  // namespace

std::shared_ptr<MailComposer> MailComposer::shared() {
  std::lock_guard lock(sharedMutex);
  auto& slot = sharedSlot();
  // The default is built on first use, and again after setShared(nullptr). Callers get their own
  // reference, so a composer they hold outlives its replacement in the slot.
  if (!slot)
    slot =
        std::make_shared<DesktopMailComposer>(std::make_shared<XdgURLOpener>(), core::Paths::documents() + "/Support");
  return slot;
}

void MailComposer::setShared(std::shared_ptr<MailComposer> composer) {
  std::lock_guard lock(sharedMutex);
  sharedSlot() = std::move(composer);
}

std::string mailtoURL(const MailMessage& message) {
  std::string url = "mailto:";
  for (size_t i = 0; i < message.toRecipients.size(); ++i) {
    if (i > 0) url += ',';
    url += escape(message.toRecipients[i], true);
  }
  // The subject is the only field, so it can always start with "?"; a further field would need "&"
  // whenever a subject is present.
  if (!message.subject.empty()) url += "?subject=" + escape(message.subject, false);
  return url;
}

DesktopMailComposer::DesktopMailComposer(std::shared_ptr<URLOpener> opener, std::string attachmentFolder,
                                         std::string program)
    : opener_(std::move(opener)), attachmentFolder_(std::move(attachmentFolder)), program_(std::move(program)) {}

// Looks the program up on each call, so a change on the system is noticed. The null test on
// opener_ also protects the dereference in compose().
bool DesktopMailComposer::canSendMail() const { return opener_ && findProgram(program_).has_value(); }

std::expected<void, core::Error> DesktopMailComposer::writeAttachments(const MailMessage& message) const {
  for (const auto& attachment : message.attachments) {
    auto path = core::safeJoin(attachmentFolder_, attachment.fileName);
    // The slash test is stricter than staying inside the folder: "a/b.jpg" is refused as well. The
    // loop stops at the first failure, and files already written stay there.
    if (!path || attachment.fileName.find('/') != std::string::npos)
      return std::unexpected(mailError(1, "the attachment name \"" + attachment.fileName + "\" is not a plain name"));
    core::Error error;
    if (!core::writeFileAtomically(*path, attachment.data, &error))
      return std::unexpected(mailError(2, "could not write " + *path + ": " + error.message));
    core::log("Mail attachment written to {}", *path);
  }
  return {};
}

std::expected<MailComposeResult, core::Error> DesktopMailComposer::compose(const MailMessage& message) {
  if (!canSendMail()) return std::unexpected(mailError(3, "no mail program (" + program_ + ") on this system"));
  if (auto written = writeAttachments(message); !written) return std::unexpected(written.error());
  std::string url = mailtoURL(message);
  if (!opener_->open(url)) return std::unexpected(mailError(4, "the mail program could not be started"));
  return MailComposeResult::Sent;
}

std::expected<MailComposeResult, core::Error> RecordingMailComposer::compose(const MailMessage& message) {
  // Recorded before the result is looked at, so a test can inspect the message even when failure
  // is simulated.
  composed.push_back(message);
  if (result == MailComposeResult::Failed) return std::unexpected(mailError(4, "failed (recording composer)"));
  return result;
}

}  // namespace sys
