/*
 * Checks the escaping of "mailto:" URLs, the desktop composer's path from attachment to opened
 * URL, and its refusals. A recording opener stands in for the desktop, so no mail program starts,
 * while attachments really are written, into a temporary folder. The last test covers replacing
 * the shared store review object.
 */
#include "platform/sys/mail_composer.h"

#include <gtest/gtest.h>

#include "platform/core/file_io.h"
#include "platform/sys/store_review.h"
#include "testsupport/temp_dir.h"

namespace {

// Each field carries something awkward: a "+" in the address, "&" and "?" in the subject, bytes
// that are not valid UTF-8 in the attachment.
sys::MailMessage supportMail() {
  sys::MailMessage m;
  m.toRecipients = {"help+app@example.com"};
  m.subject = "Feedback for Sonvelle & more?";
  m.body = "<p><br></p>";
  m.bodyIsHTML = true;
  m.attachments = {{"\xff\xd8jpeg-bytes", "image/jpeg", "spec.jpg"}};
  return m;
}

TEST(MailComposer, MailtoEscapesEveryFieldSeparator) {
  auto m = supportMail();
  // The comma inside this address must come out as %2C, since a bare comma separates recipients.
  m.toRecipients.push_back("b,c@example.com");
  EXPECT_EQ(sys::mailtoURL(m),
            "mailto:help%2Bapp@example.com,b%2Cc@example.com?subject=Feedback%20for%20Sonvelle%20%26%20more%3F");
  EXPECT_EQ(sys::mailtoURL({}), "mailto:");
}

TEST(MailComposer, WritesTheAttachmentAndOpensTheMailtoURL) {
  testsupport::TempDir dir("mail");
  auto opener = std::make_shared<sys::RecordingURLOpener>();
  // "true" is merely a program that can be found on PATH, which is all canSendMail() needs; the
  // recording opener never runs it.
  sys::DesktopMailComposer composer(opener, dir.file("Support"), "true");
  ASSERT_TRUE(composer.canSendMail());
  auto result = composer.compose(supportMail());
  ASSERT_TRUE(result.has_value()) << result.error().describe();
  EXPECT_EQ(*result, sys::MailComposeResult::Sent);
  ASSERT_EQ(opener->opened.size(), 1u);
  EXPECT_EQ(opener->opened[0].rfind("mailto:help%2Bapp@example.com?subject=", 0), 0u);
  EXPECT_EQ(core::readFile(dir.file("Support/spec.jpg")), std::string("\xff\xd8jpeg-bytes"));
}

TEST(MailComposer, RefusesWhatItCannotHandOver) {
  testsupport::TempDir dir("mail");
  auto opener = std::make_shared<sys::RecordingURLOpener>();
  // A name with a slash is checked as a path and not searched for on PATH, so this fails even
  // where xdg-open is installed.
  sys::DesktopMailComposer noProgram(opener, dir.file("Support"), "/nonexistent/xdg-open");
  EXPECT_FALSE(noProgram.canSendMail());
  EXPECT_FALSE(noProgram.compose(supportMail()).has_value());

  sys::DesktopMailComposer composer(opener, dir.file("Support"), "true");
  auto escaping = supportMail();
  escaping.attachments[0].fileName = "../outside.jpg";
  EXPECT_FALSE(composer.compose(escaping).has_value());
  EXPECT_FALSE(core::readFile(dir.file("outside.jpg")).has_value());

  opener->answer = false;
  auto failed = composer.compose(supportMail());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().domain, sys::kMailErrorDomain);
  // The opener records a URL before answering false. One entry therefore shows that the two
  // earlier refusals never reached it.
  EXPECT_TRUE(opener->opened.size() == 1u);
}

TEST(StoreReview, SharedInstanceCanBeReplacedByTheRecordingOne) {
  auto fake = std::make_shared<sys::RecordingStoreReview>();
  sys::StoreReview::setShared(fake);
  sys::StoreReview::shared()->requestReview();
  EXPECT_EQ(fake->requests, 1);
  sys::StoreReview::setShared(nullptr);
  EXPECT_NE(sys::StoreReview::shared(), fake);
}

}  // namespace
