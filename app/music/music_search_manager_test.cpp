// The online search's two services against the loopback test server: results in answer order,
// empty and non-JSON answers, suggestions from element 1, a term with "&" kept as one value,
// transport failures, and the price text.
#include "app/music/music_search_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "app/music/search_suggestion_manager.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_server.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

// What one search reported, gathered so that a test can check it after the callback has finished.
struct SearchOutcome {
  std::optional<std::vector<SearchItemModel>> list;
  std::optional<net::TaskError> error;
  // Recorded inside the callback, the only place where the completion's thread can be seen.
  bool onMain = false;
};

struct SuggestionOutcome {
  std::optional<std::vector<std::string>> list;
  std::optional<net::TaskError> error;
};

// Each test gets its own home folder for settings and its own folder of files for the server to
// answer with, so no answer or setting carries over to the next test.
class OnlineSearchTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousHome = core::Paths::home();
    core::Paths::setHome(home.str());
    // Opening an output file does not create folders, so the one for "complete/search" must exist
    // before serve writes there.
    fs::create_directories(root.path() / "complete");
    auto started = testsupport::TestServer::start(root.str());
    ASSERT_TRUE(started);
    server.emplace(std::move(*started));
    useServices(server->url("/"), server->url(""));
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp fails, and then there is no server to stop.
    if (server) server->stop();
    core::Paths::setHome(previousHome);
    core::Settings::resetForTesting();
  }
  // Writes both service addresses to the settings file, then resets the settings so that the next
  // read takes the new file. A test can call it again to change services midway.
  void useServices(const std::string& search, const std::string& suggestions) {
    std::ofstream(home.file("settings.json"))
        << R"({"music_search_url": ")" << search << R"(", "search_suggestion_url": ")" << suggestions << R"("})";
    core::Settings::resetForTesting();
  }
  void serve(const std::string& path, const std::string& body) { std::ofstream(root.file(path)) << body; }

  // Turns the asynchronous call into a blocking one. The callback writes to a local promise by
  // reference, and get() keeps this function from returning before the value is set.
  SearchOutcome search(const std::string& term) {
    std::promise<SearchOutcome> promise;
    auto future = promise.get_future();
    MusicSearchManager().getTracks(term, [&promise](auto list, auto error) {
      promise.set_value({std::move(list), std::move(error), core::Queue::isMain()});
    });
    // An ASSERT cannot be used here, because it returns without a value and this function has a
    // result.
    EXPECT_TRUE(testsupport::await(future));
    return future.get();
  }
  // The same blocking wrapper for suggestions, which does not record the thread.
  SuggestionOutcome suggest(const std::string& text) {
    std::promise<SuggestionOutcome> promise;
    auto future = promise.get_future();
    SearchSuggestionManager().getSuggestions(text, [&promise](auto list, auto error) {
      promise.set_value({std::move(list), std::move(error)});
    });
    EXPECT_TRUE(testsupport::await(future));
    return future.get();
  }

  testsupport::TempDir home{"search-home"};
  testsupport::TempDir root{"search-root"};
  std::string previousHome;
  std::optional<testsupport::TestServer> server;
};

TEST_F(OnlineSearchTest, ResultsComeInAnswerOrderWithTheirFields) {
  serve("search", R"({"resultCount": 2, "results": [
    {"trackName": "Rock Around", "artistName": "The Clocks", "collectionName": "Hits", "trackPrice": 1.29,
     "artworkUrl100": "http://art/1.jpg", "trackViewUrl": "https://store/track/1", "previewUrl": "http://p/1.m4a"},
    {"trackName": "Roll On", "trackPrice": -1, "unknown": true}]})");
  SearchOutcome outcome = search("rock");
  ASSERT_TRUE(outcome.list);
  EXPECT_FALSE(outcome.error);
  EXPECT_FALSE(outcome.onMain) << "completions come off the main thread";
  ASSERT_EQ(outcome.list->size(), 2u);
  SearchItemModel& first = (*outcome.list)[0];
  EXPECT_EQ(first.trackName, "Rock Around");
  EXPECT_EQ(first.artistName, "The Clocks");
  EXPECT_EQ(first.collectionName, "Hits");
  EXPECT_EQ(first.albumThumb, "http://art/1.jpg");
  EXPECT_EQ(first.strTrackViewUrl, "https://store/track/1");
  EXPECT_EQ(first.previewUrl, "http://p/1.m4a");
  EXPECT_EQ(first.strTrackPrice(), "1.29");
  SearchItemModel& second = (*outcome.list)[1];
  EXPECT_EQ(second.trackName, "Roll On");
  EXPECT_EQ(second.artistName, "");
  // The answer's price is -1; the text drops the sign and keeps two decimals.
  EXPECT_EQ(second.strTrackPrice(), "1.00");
  // The query maps each name to a list of values, so comparing with a one-element list also shows
  // that the parameter was sent once.
  EXPECT_EQ(server->lastQuery("/search")["entity"], std::vector<std::string>{"allTrack"});
}

TEST_F(OnlineSearchTest, EmptyNonJSONAndFailedAnswers) {
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  // Each of these must give an empty list and no error: only a failed transport counts as an
  // error, not a status of 500 or an unexpected JSON shape.
  for (const Case& c : {Case{"empty results", R"({"results": []})", 0}, Case{"no results key", R"({"x": 1})", 0},
                        Case{"HTML error page", "", 500}, Case{"results not a list", R"({"results": 3})", 0}}) {
    serve("search", c.body);
    // The forced status is set for one request, so the cases that follow get their normal answer.
    if (c.status) server->control("/_control/set?path=/search&status=" + std::to_string(c.status) + "&times=1");
    SearchOutcome outcome = search("anything");
    ASSERT_TRUE(outcome.list) << c.name;
    EXPECT_TRUE(outcome.list->empty()) << c.name;
    EXPECT_FALSE(outcome.error) << c.name;
  }
  // A service that cannot be reached: the error and no list.
  useServices("http://127.0.0.1:1/", "");
  // Nothing is expected to listen on port 1, so the connection fails before there is any answer to
  // parse.
  SearchOutcome refused = search("rock");
  EXPECT_FALSE(refused.list);
  ASSERT_TRUE(refused.error);
  SuggestionOutcome unset = suggest("ro");
  EXPECT_FALSE(unset.list);
  EXPECT_TRUE(unset.error) << "no suggestion service set";
}

TEST_F(OnlineSearchTest, ATermWithSeparatorsReachesTheServiceAsOneValue) {
  serve("search", R"({"results": []})");
  // Unescaped, "&" would start another parameter, "#" would cut the address short and "+" could be
  // read as a space. The last term adds a non-ASCII letter and a bare percent sign.
  for (const std::string term : {"rock & roll", "a=b+c#d?e", "naïve / 100%"}) {
    search(term);
    auto query = server->lastQuery("/search");
    EXPECT_EQ(query["term"], std::vector<std::string>{term});
    EXPECT_EQ(query["entity"], std::vector<std::string>{"allTrack"});
    // Exactly term and entity: a split term would have added a third name.
    EXPECT_EQ(query.size(), 2u) << term;
  }
  serve("complete/search", "[]");
  suggest("rock & roll");
  auto query = server->lastQuery("/complete/search");
  EXPECT_EQ(query["q"], std::vector<std::string>{"rock & roll"});
  EXPECT_EQ(query["client"], std::vector<std::string>{"firefox"});
  EXPECT_EQ(query["ds"], std::vector<std::string>{"yt"});
}

TEST_F(OnlineSearchTest, SuggestionsAreElementOneOfTheAnswer) {
  struct Case {
    std::string body;
    std::vector<std::string> expected;
  };
  // The first case has a list as element 1 and yields its strings. The other four, a missing
  // element, a wrong type, an object and a body that is not JSON, yield an empty list rather than
  // an error.
  for (const Case& c :
       {Case{R"(["rock", ["rock and roll", "rocky"], {"x": 1}])", {"rock and roll", "rocky"}}, Case{R"(["rock"])", {}},
        Case{R"(["rock", "not a list"])", {}}, Case{R"({"a": 1})", {}}, Case{"<html>busy</html>", {}}}) {
    serve("complete/search", c.body);
    SuggestionOutcome outcome = suggest("rock");
    ASSERT_TRUE(outcome.list) << c.body;
    EXPECT_EQ(*outcome.list, c.expected) << c.body;
    EXPECT_FALSE(outcome.error);
  }
}

TEST(SearchItemModel, PriceTextIsTheAbsoluteValueWithTwoDecimals) {
  const std::vector<std::pair<double, std::string>> cases{{1.29, "1.29"}, {-1, "1.00"}, {0, "0.00"}, {12.5, "12.50"}};
  for (const auto& [price, text] : cases) {
    SearchItemModel item;
    // The price is stored as a float, so 1.29 is held as slightly less; rounding to two decimals
    // still gives "1.29".
    item.trackPrice = static_cast<float>(price);
    // The text handed to the setter must not show up: the getter works from trackPrice.
    item.setStrTrackPrice("ignored");
    EXPECT_EQ(item.strTrackPrice(), text) << price;
  }
  // Spaces become %20 rather than "+", and a real plus sign becomes %2B, so the two cannot be
  // confused.
  EXPECT_EQ(escapeQueryValue("rock & roll+=#?"), "rock%20%26%20roll%2B%3D%23%3F");
}

}  // namespace
}  // namespace sonvelle
