#include "platform/sys/url_opener.h"

#include <gtest/gtest.h>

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

}  // namespace
