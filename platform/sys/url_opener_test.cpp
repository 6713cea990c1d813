/*
 * Tests the URL openers at three levels: the syntax check for URLs, a recording fake, and the
 * opener that starts a desktop program. No test launches a real handler. The system's "true"
 * command plays the opener program, and a small shell script in a temporary folder answers the
 * handler queries. One test also points the app's home at a temporary folder, so the preferences
 * folder is created there.
 */
#include "platform/sys/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "testsupport/temp_dir.h"

namespace {

TEST(URLOpener, AcceptsOnlyWellFormedURLs) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://example.com/a?b=c", true},
      {"mailto:someone@example.com", true},
      {"app-settings:", true},
      {"mrsv://rate", true},
      {"", false},
      {"-e whoami", false},
      {"no scheme here", false},
      {"1http://x", false},
      {"http://a\nb", false},
      {":nothing", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::isOpenableURL(c.url), c.ok) << c.url;
}

TEST(URLOpener, RecordingFakeKeepsWhatItWasGiven) {
  sys::RecordingURLOpener fake;
  EXPECT_TRUE(fake.open("https://example.com"));
  EXPECT_FALSE(fake.open("--help"));
  fake.answer = false;
  EXPECT_FALSE(fake.open("https://example.org"));
  // Two entries, not three: the malformed "--help" is turned away before it is recorded, while a
  // refusal through answer = false still leaves its URL in the list.
  ASSERT_EQ(fake.opened.size(), 2u);
  EXPECT_EQ(fake.opened[1], "https://example.org");
}

TEST(URLOpener, SpawnsTheProgramWithoutAShell) {
  // "true" exits at once; a URL with shell syntax is passed as one plain argument.
  sys::XdgURLOpener opener("true");
  EXPECT_TRUE(opener.open("https://example.com/;rm -rf ~"));
  sys::XdgURLOpener missing("/nonexistent/opener");
  EXPECT_FALSE(missing.open("https://example.com"));
}

// A stand-in for xdg-mime that knows a handler for "mailto" only.
std::string fakeMimeQuery(const testsupport::TempDir& dir) {
  std::string path = dir.file("xdg-mime");
  // The script reads the MIME type from its third argument, so the opener's query must keep that
  // argument order. It exits with 0 for unknown schemes too, so only the empty output tells that
  // there is no handler.
  std::ofstream(path) << "#!/bin/sh\n[ \"$3\" = x-scheme-handler/mailto ] && echo mail.desktop\nexit 0\n";
  // A file made by ofstream has no execute permission, and the script could not be started without
  // it.
  chmod(path.c_str(), 0755);
  return path;
}

TEST(URLOpener, CanOpenOnlyWhatTheDesktopHasAHandlerFor) {
  testsupport::TempDir dir("opener");
  std::string existing = dir.file("a.txt");
  core::writeFileAtomically(existing, "x");
  sys::XdgURLOpener opener("true", fakeMimeQuery(dir));
  EXPECT_EQ(opener.handlerForScheme("mailto"), "mail.desktop");
  struct Case {
    std::string url;
    bool ok;
  } cases[] = {
      {"mailto:a@b.c", true}, {"MAILTO:a@b.c", true},       {"https://example.com", false},
      {"mrsv://rate", false}, {"file://" + existing, true}, {"file://" + dir.file("missing.txt"), false},
      {"-mailto:x", false},
  };
  // "MAILTO" passes although the script compares with lower-case "mailto", so the scheme has to be
  // lowered before the query. The script knows no handler for file URLs, and there the existence
  // of the file decides.
  for (const auto& c : cases) EXPECT_EQ(opener.canOpen(c.url), c.ok) << c.url;
  sys::XdgURLOpener withoutProgram("/nonexistent/opener", fakeMimeQuery(dir));
  EXPECT_FALSE(withoutProgram.canOpen("mailto:a@b.c"));
}

TEST(URLOpener, AppSettingsOpensThePreferencesFolder) {
  // The desktop has no handler for the app's settings page; the folder of its preferences
  // stands in for it, made when missing, and other URLs go through unchanged.
  testsupport::TempDir dir("opener-settings");
  core::Paths::setHome(dir.file("home"));
  sys::XdgURLOpener opener("true", fakeMimeQuery(dir));
  EXPECT_TRUE(opener.canOpen("app-settings:"));
  EXPECT_EQ(sys::XdgURLOpener::desktopURL("app-settings:"), "file://" + dir.file("home") + "/Library/Preferences");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("home") + "/Library/Preferences"));
  EXPECT_EQ(sys::XdgURLOpener::desktopURL("mailto:a@b.c"), "mailto:a@b.c");
  EXPECT_TRUE(opener.open("app-settings:"));
  EXPECT_FALSE(sys::XdgURLOpener("/nonexistent/opener").canOpen("app-settings:"));
}

TEST(URLOpener, RecordingFakeAnswersForItsSchemes) {
  sys::RecordingURLOpener fake;
  EXPECT_TRUE(fake.canOpen("https://example.com"));
  // Before a set is assigned the fake agrees to https; afterwards the set decides, with the case
  // of the scheme ignored.
  fake.schemes = std::set<std::string>{"https"};
  EXPECT_TRUE(fake.canOpen("HTTPS://example.com"));
  EXPECT_FALSE(fake.canOpen("mrsv://rate"));
}

}  // namespace
