// The deep-link query reader and the command line.
#include <gtest/gtest.h>

#include "app/shell/deep_link_query.h"
#include "app/shell/program_options.h"

namespace {

using namespace sonvelle;
using Query = std::map<std::string, std::string>;

// A value ends at a second equals sign, so "between=after" keeps only "between". "k=" stores an
// empty value, while a piece with no equals sign stores nothing at all. One bad piece doesn't
// spoil the rest: in "a=1&b=%" the pair for a survives.
TEST(DeepLinkQuery, ReadsPairsAsWritten) {
  struct Case {
    const char* query;
    Query expected;
  } cases[] = {
      {"option=a+b", {{"option", "a b"}}},
      {"option=a%20b", {{"option", "a b"}}},
      {"option=a%2Bb", {{"option", "a+b"}}},  // "+" turns blank only before decoding
      {"k=1&k=2", {{"k", "2"}}},
      {"k=between=after", {{"k", "between"}}},
      {"k=", {{"k", ""}}},
      {"noequals&k=v", {{"k", "v"}}},
      {"k=ok&k=%ZZ", {}},                 // an undecodable later value drops the key
      {"k=%E2%82", {}},                   // not UTF-8
      {"k=%C3%A9", {{"k", "\xC3\xA9"}}},  // é
      {"a=1&b=%", {{"a", "1"}}},
      {"", {}},
  };
  // The query is added to the failure message, since the loop would otherwise not show which case
  // broke.
  for (const auto& c : cases) EXPECT_EQ(parseDeepLinkQuery(c.query), c.expected) << c.query;
}

TEST(ProgramOptions, ReadsTheCommandLine) {
  ProgramOptionsError error;
  // Mixes the two accepted spellings, "--name value" and "--name=value". The argument without
  // dashes is taken as the link to open.
  auto options = parseProgramOptions({"--home", "/tmp/h", "--device=notch", "--scale", "1.5", "--headless",
                                      "--snapshot", "out.png", "--photos", "/p", "--music=/m", "mrsv://rate"},
                                     &error);
  ASSERT_TRUE(options) << error.message;
  EXPECT_EQ(options->home, "/tmp/h");
  EXPECT_EQ(options->device, "notch");
  EXPECT_EQ(options->scale, 1.5);
  EXPECT_TRUE(options->headless);
  EXPECT_EQ(options->snapshot, "out.png");
  EXPECT_EQ(options->photos, "/p");
  EXPECT_EQ(options->music, "/m");
  EXPECT_EQ(options->url, "mrsv://rate");
  // Asking for help counts as a successful parse with a flag set, not as an error.
  EXPECT_TRUE(parseProgramOptions({"--help"}, &error)->help);
}

// Covers an unknown option, a missing value, values outside the accepted set or range, text where
// a number belongs, a second link and an unknown short option.
TEST(ProgramOptions, RefusesWhatItDoesNotKnow) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--bogus"},
                                                    {"--home"},
                                                    {"--device", "watch"},
                                                    {"--scale", "9"},
                                                    {"--scale", "x"},
                                                    {"mrsv://a", "mrsv://b"},
                                                    {"-x"}}) {
    ProgramOptionsError error;
    EXPECT_FALSE(parseProgramOptions(arguments, &error)) << arguments[0];
    // A refusal has to explain itself, as the empty result carries no reason.
    EXPECT_FALSE(error.message.empty());
  }
}

}  // namespace
