/*
 * Checks the small core services: logging, UUID strings, dates, URLs and error text. Many date
 * cases use one instant, 1709634030 seconds since 1970, so a text formatted in one place can be
 * compared with a number parsed in another. The log capture and the clock provider are
 * process-wide, so the tests that set them also put them back.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/error.h"
#include "platform/core/log.h"
#include "platform/core/url.h"
#include "platform/core/uuid.h"

namespace core {
namespace {

TEST(Log, PlainLinesAndCapture) {
  std::vector<std::string> lines;
  // The capture refers to the local vector, so it has to be cleared before this test returns; a
  // later log line would otherwise write to a dead object.
  setLogCapture([&](std::string_view l) { lines.emplace_back(l); });
  log("Exported {} frames to {}", 12, "movie.mp4");
  setLogCapture({});
  EXPECT_EQ(lines, (std::vector<std::string>{"Exported 12 frames to movie.mp4"}));
}

TEST(Uuid, UpperCaseVersion4AndUnique) {
  std::set<std::string> seen;
  // Index 14 holds the version digit and index 19 the variant, whose two top bits 10 allow only 8,
  // 9, A or B. The dashes at 8, 13, 18 and 23 give the 8-4-4-4-12 grouping.
  auto wellFormed = [](const std::string& u) {
    if (u.size() != 36 || u[14] != '4' || std::string("89AB").find(u[19]) == std::string::npos) return false;
    for (size_t i = 0; i < u.size(); ++i) {
      bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash ? u[i] != '-' : std::string("0123456789ABCDEF").find(u[i]) == std::string::npos) return false;
    }
    return true;
  };
  for (int i = 0; i < 200; ++i) {
    std::string u = uuidString();
    EXPECT_TRUE(wellFormed(u)) << u;
    seen.insert(u);
  }
  // A set drops duplicates, so 200 entries after 200 insertions means that no value came twice.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Date, FormatsPatterns) {
  Date d{1709634030.25};  // 2024-03-05 10:20:30.25 UTC, a Tuesday
  struct Case {
    const char* pattern;
    const char* text;
  };
  const Case cases[] = {
      {"yyyy-MM-dd HH:mm:ss", "2024-03-05 10:20:30"},
      {"dd MMM yyyy", "05 Mar 2024"},
      {"yyyy-MM-dd", "2024-03-05"},
      {"MMM dd, yyyy", "Mar 05, 2024"},
      {"HH:mm", "10:20"},
      {"h:mm a", "10:20 AM"},
      {"EEE, d MMMM yy", "Tue, 5 March 24"},
      {"EEEE", "Tuesday"},
      {"ss.SSS", "30.250"},
      {"'at' HH 'o''clock'", "at 10 o'clock"},
      {"yyyyMMdd_HHmmss", "20240305_102030"},
  };
  for (const auto& c : cases) EXPECT_EQ(format(d, c.pattern, TimeZone::UTC), c.text) << c.pattern;
  // 1709676000 is 22:00 on the same day, and 1709596800 below is its midnight, which a 12-hour
  // clock shows as 12 and not 0.
  EXPECT_EQ(format(Date{1709676000}, "hh:mm a", TimeZone::UTC), "10:00 PM");
  EXPECT_EQ(format(Date{1709596800}, "h a", TimeZone::UTC), "12 AM");
  // A time that is not a number has no calendar date, so the expected text is empty.
  EXPECT_EQ(format(Date{NAN}, "yyyy", TimeZone::UTC), "");
}

TEST(Date, ParsesWhatItFormats) {
  // Whole seconds this time: these patterns carry no fraction, so only such a value can come back
  // exactly equal.
  Date d{1709634030};
  for (const char* pattern : {"yyyy-MM-dd HH:mm:ss VV", "dd MMM yyyy HH:mm:ss", "EEEE, MMMM d yyyy h:mm:ss a",
                              "yyyyMMdd'T'HHmmssZ", "yyyy-MM-dd'T'HH:mm:ssZZZZZ"}) {
    // Patterns without a zone field can only round-trip because parse gets the same zone as
    // format.
    for (TimeZone zone : {TimeZone::UTC, TimeZone::Local}) {
      std::string text = format(d, pattern, zone);
      auto back = parse(text, pattern, zone);
      // ASSERT leaves the test here on failure, before the empty optional would be dereferenced.
      ASSERT_TRUE(back) << pattern << " " << text;
      EXPECT_EQ(back->timeIntervalSince1970, d.timeIntervalSince1970) << pattern << " " << text;
    }
  }
  EXPECT_EQ(format(d, "yyyy-MM-dd HH:mm:ss VV", TimeZone::UTC), "2024-03-05 10:20:30 UTC");
  EXPECT_EQ(format(d, "Z|ZZZZZ", TimeZone::UTC), "+0000|Z");
  // A zone in the text wins over the zone asked for.
  EXPECT_EQ(parse("2024-03-05 10:20:30 UTC", "yyyy-MM-dd HH:mm:ss VV", TimeZone::Local)->timeIntervalSince1970,
            1709634030);
  // 12:20:30 at two hours ahead of UTC is 10:20:30 UTC, the shared instant.
  EXPECT_EQ(parse("2024-03-05 12:20:30 +0200", "yyyy-MM-dd HH:mm:ss Z")->timeIntervalSince1970, 1709634030);
  // In turn: a day February lacks, missing seconds, trailing text, an hour past 23, and no date at
  // all. The whole text must match the pattern.
  for (const char* bad :
       {"2024-02-30 10:00:00", "2024-03-05 10:20", "2024-03-05 10:20:30 extra", "2024-03-05 25:00:00", "yesterday"})
    EXPECT_FALSE(parse(bad, "yyyy-MM-dd HH:mm:ss", TimeZone::UTC)) << bad;
  EXPECT_FALSE(parse("2024-03-05 10:20:30 Mars/Olympus", "yyyy-MM-dd HH:mm:ss VV"));

  auto c = components(d, TimeZone::UTC);
  ASSERT_TRUE(c);
  // Days count from Sunday as 1.
  EXPECT_EQ(c->weekday, 3);      // Tuesday
  EXPECT_EQ(c->weekOfMonth, 2);  // 1 March 2024 was a Friday
  // Day 35 of a month with 31 days becomes day 4 of the next one.
  c->day += 30;                  // carries into April
  EXPECT_EQ(format(*dateFromComponents(*c, TimeZone::UTC), "yyyy-MM-dd", TimeZone::UTC), "2024-04-04");
}

TEST(Date, NowIsInjectableAndIsoRoundTrips) {
  Date::setNowProvider([] { return 1234.5; });
  EXPECT_EQ(Date::now().timeIntervalSince1970, 1234.5);
  // An empty provider brings the real clock back, which the next check recognises by a value far
  // above 1234.5.
  Date::setNowProvider({});
  EXPECT_GT(Date::now().timeIntervalSince1970, 1.6e9);
  EXPECT_EQ(parseISO8601("2024-03-05T10:20:30Z")->timeIntervalSince1970, 1709634030);
  EXPECT_EQ(parseISO8601("2024-03-05T12:20:30+02:00")->timeIntervalSince1970, 1709634030);
  // One half has an exact binary form, so comparing the doubles for equality is sound.
  EXPECT_EQ(parseISO8601("2024-03-05T10:20:30.5Z")->timeIntervalSince1970, 1709634030.5);
  EXPECT_EQ(formatISO8601(Date{1709634030}), "2024-03-05T10:20:30Z");
  EXPECT_FALSE(parseISO8601("2024-13-05T10:20:30Z"));
  EXPECT_FALSE(parseISO8601("yesterday"));
}

TEST(Url, PercentEncoding) {
  // Separators such as / ? = & : and @ stay as they are in a fragment, while a path component must
  // escape / and ? to remain one component.
  EXPECT_EQ(percentEncodeFragment("a b/c.d?e=f&g:h@i"), "a%20b/c.d?e=f&g:h@i");
  // The percent sign itself becomes %25, or decoding could not tell it from an escape. The
  // accented letter is two UTF-8 bytes and gives two escapes.
  EXPECT_EQ(percentEncodeFragment("100% #1 \"x\" <y> caf\xC3\xA9"), "100%25%20%231%20%22x%22%20%3Cy%3E%20caf%C3%A9");
  EXPECT_EQ(percentEncodePathComponent("a/b?c"), "a%2Fb%3Fc");
  EXPECT_EQ(percentDecode("a%20b%2fc%C3%A9"), "a b/c\xC3\xA9");
  // A percent sign without two hex digits after it is kept as plain text, here and in the next
  // case.
  EXPECT_EQ(percentDecode("100%"), "100%");
  EXPECT_EQ(percentDecode("%zz%4"), "%zz%4");
  const std::string raw = "Song #1 (live) 50%.m4a";
  EXPECT_EQ(percentDecode(percentEncodeFragment(raw)), raw);
}

TEST(Url, PartsAndPathOperations) {
  // The parts come back normalised: the scheme in lower case and the path decoded, so %20 reads as
  // a space.
  auto u = URL::fromString("HTTPS://user@cdn.example.org:8443/tracks/Song%20One.m4a?x=1&y=2#t=3");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme(), "https");
  EXPECT_EQ(u->host(), "cdn.example.org");
  EXPECT_EQ(u->port(), 8443);
  EXPECT_EQ(u->path(), "/tracks/Song One.m4a");
  EXPECT_EQ(u->query(), "x=1&y=2");
  EXPECT_EQ(u->fragment(), "t=3");
  EXPECT_EQ(u->lastPathComponent(), "Song One.m4a");
  EXPECT_EQ(u->pathExtension(), "m4a");
  EXPECT_FALSE(u->isFileURL());
  // Removing the last component leaves a trailing slash and keeps the user, port, query and
  // fragment.
  EXPECT_EQ(u->deletingLastPathComponent().absoluteString(), "https://user@cdn.example.org:8443/tracks/?x=1&y=2#t=3");

  URL f = URL::fileURL("/home/u/My Movies/clip.final.mov");
  EXPECT_EQ(f.absoluteString(), "file:///home/u/My%20Movies/clip.final.mov");
  EXPECT_TRUE(f.isFileURL());
  EXPECT_EQ(f.path(), "/home/u/My Movies/clip.final.mov");
  EXPECT_EQ(f.pathExtension(), "mov");
  // Only the last extension goes, so "clip.final.mov" keeps its inner dot.
  EXPECT_EQ(f.deletingPathExtension().lastPathComponent(), "clip.final");
  // A # in an appended component is part of the file name and must not start a fragment.
  EXPECT_EQ(f.deletingLastPathComponent().appendingPathComponent("a b#1.png").path(), "/home/u/My Movies/a b#1.png");
  EXPECT_EQ(URL::fileURL("/tmp/x").appendingPathExtension("json").path(), "/tmp/x.json");
  // The leading dot marks a hidden file and does not begin an extension.
  EXPECT_EQ(URL::fileURL("/tmp/.hidden").pathExtension(), "");

  // Unlike percentDecode, which keeps a malformed escape such as %zz, fromString refuses the whole
  // URL.
  for (const char* bad : {"", "no scheme", "://x", "http://a b", "http://x/%zz", "1http://x"})
    EXPECT_FALSE(URL::fromString(bad)) << bad;
  // A file path decoding to NUL would name a shorter path; other controls name no visible file.
  for (const char* bad : {"file:///tmp/out.mp4%00.txt", "file:///tmp/a%0Ab.mp4", "file:///tmp/%7F", "file:///%1F"})
    EXPECT_FALSE(URL::fromString(bad)) << bad;
  EXPECT_EQ(URL::fromString("file:///tmp/%C3%A9t%C3%A9.mp4")->path(), "/tmp/\xC3\xA9t\xC3\xA9.mp4");
}

TEST(Error, Describe) {
  Error e{"Export", 3, "disk full"};
  EXPECT_EQ(e.describe(), "Export 3: disk full");
  EXPECT_EQ(e, (Error{"Export", 3, "disk full"}));
}

}  // namespace
}  // namespace core
