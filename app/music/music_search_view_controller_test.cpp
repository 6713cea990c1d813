// The search screen with a held HTTP client (the test answers requests in the order it
// chooses): the last-arriving completions win unless the text was cleared, results and the
// no-results view, preview row states with a real tone, leaving, and store links.
#include "app/music/music_search_view_controller.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/net/curl_http_client.h"
#include "platform/sys/url_opener.h"
#include "platform/ui/test_support.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace sonvelle {
namespace {

// Stands in for a running request: resuming and cancelling do nothing and the state stays Running,
// so a completion fires only through HeldHTTPClient::answer, even for a request the screen has
// given up.
class HeldTask : public net::Task {
public:
  explicit HeldTask(core::URL url) : url_(std::move(url)) {}
  void resume() override {}
  void cancel() override {}
  net::TaskState state() const override { return net::TaskState::Running; }
  void setPriority(float) override {}
  const core::URL& url() const override { return url_; }

private:
  core::URL url_;
};

// Keeps every data request until the test answers it.
class HeldHTTPClient : public net::HTTPClient {
public:
  struct Held {
    std::string url;
    net::DataCompletion completion;
  };
  // Files the completion under the next index, so held lists requests in the order the screen made
  // them.
  std::shared_ptr<net::Task> dataTask(net::Request request, net::DataCompletion completion,
                                      net::ChunkHandler) override {
    held.push_back({request.url.absoluteString(), std::move(completion)});
    return std::make_shared<HeldTask>(request.url);
  }
  std::shared_ptr<net::DownloadTask> downloadTask(net::Request, net::DownloadCallbacks) override { return nullptr; }
  std::shared_ptr<net::DownloadTask> downloadTask(const net::ResumeData&, net::DownloadCallbacks) override {
    return nullptr;
  }
  // Blocking sends can't be held for later, so they fail at once as not connected.
  std::expected<std::pair<net::Response, std::string>, net::TaskError> send(net::Request, double) override {
    return std::unexpected(net::makeTaskError(net::ErrorKind::NotConnected, "held client"));
  }
  // Runs the stored completion with a default response and no error. The entry stays in held, so
  // later indexes don't shift; at() throws for an index that was never requested.
  void answer(size_t index, const std::string& body) { held.at(index).completion(net::Response(), body, std::nullopt); }
  std::vector<Held> held;
};

class RecordingHost : public MusicSearchViewControllerDelegate {
public:
  void searchCancelPressed() override { ++cancels; }
  int cancels = 0;
};

// Builds a search answer with one track per link, all sharing one preview address: two links give
// "Track 0" and "Track 1". The arguments go into the JSON unescaped, so they must not contain
// quotes or backslashes.
std::string results(const std::string& preview, const std::vector<std::string>& links = {"https://store.test/t/1"}) {
  std::string body = R"({"results": [)";
  for (size_t i = 0; i < links.size(); ++i) {
    if (i) body += ",";
    body += R"({"trackName": "Track )" + std::to_string(i) + R"(", "artistName": "Artist", "collectionName": "Album",
      "trackPrice": 1.29, "previewUrl": ")" +
            preview + R"(", "trackViewUrl": ")" + links[i] + R"("})";
  }
  return body + "]}";
}

class SearchScreenTest : public ui::testing::UITest {
protected:
  // The temporary home, its settings and the held client are in place before the screen is made,
  // so nothing it does from init on can read real settings or reach the network through the shared
  // client.
  void SetUp() override {
    UITest::SetUp();
    previousHome = core::Paths::home();
    core::Paths::setHome(home.str());
    writeSettings("");
    net::CurlHTTPClient::setSharedForTesting(client);
    screen = MusicSearchViewController::init();
    screen->delegate = host;
    makeWindow(screen);
    window->layoutIfNeeded();
    screen->initSearchView();
    core::setLogCapture([this](std::string_view line) { logLines.emplace_back(line); });
  }
  // Log capture goes first because its lambda holds this fixture. The preview is paused while the
  // screen still exists, and the shared client and home are put back only after the screen is
  // released.
  void TearDown() override {
    core::setLogCapture(nullptr);
    screen->pausePlayer();
    UITest::TearDown();
    screen.reset();
    net::CurlHTTPClient::setSharedForTesting(nullptr);
    core::Paths::setHome(previousHome);
    core::Settings::resetForTesting();
  }
  // An empty token leaves the key out altogether instead of writing an empty string. The file is
  // closed, and so flushed, before the cached settings are dropped; a later read then finds
  // complete JSON.
  void writeSettings(const std::string& token) {
    std::ofstream settings(home.file("settings.json"));
    settings << R"({"music_search_url": "https://search.test", "search_suggestion_url": "http://suggest.test")";
    if (!token.empty()) settings << R"(, "store_affiliate_token": ")" << token << '"';
    settings << "}";
    settings.close();
    core::Settings::resetForTesting();
  }
  // Inserts one char at a time, so each keystroke reports its own text change: "roc" reports "r",
  // "ro" and "roc". Works bytewise, so ASCII only.
  void type(const std::string& text) {
    for (char c : text) screen->searchBarMusic->searchTextField()->insertText(std::string(1, c));
  }
  // Searches for the text and answers with the body.
  void searchAnswered(const std::string& text, const std::string& body) {
    screen->searchBarMusic->setText(text);
    screen->searchBarSearchButtonClicked(*screen->searchBarMusic);
    ASSERT_FALSE(client->held.empty());
    // The search just started is the newest request, hence the last index; older unanswered
    // completions stay held.
    client->answer(client->held.size() - 1, body);
    idle();
  }
  // Layout runs first so that the table has its cells after a reload. The cast is unchecked and
  // relies on the result table handing out only SearchTableViewCell.
  std::shared_ptr<SearchTableViewCell> row(int index) {
    screen->tbSearchResult->layoutIfNeeded();
    return std::static_pointer_cast<SearchTableViewCell>(
        screen->tbSearchResult->cellForRowAtIndexPath(ui::IndexPath::forRow(index, 0)));
  }
  // Calls the table delegate method directly, with no touch or hit testing involved.
  void tapRow(int index) { screen->didSelectRowAtIndexPath(*screen->tbSearchResult, ui::IndexPath::forRow(index, 0)); }
  // Matches a whole captured line, not a part of one.
  bool logged(const std::string& line) const {
    return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
  }

  testsupport::TempDir home{"search-screen-home"};
  std::string previousHome;
  std::shared_ptr<HeldHTTPClient> client = std::make_shared<HeldHTTPClient>();
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  std::shared_ptr<MusicSearchViewController> screen;
  std::vector<std::string> logLines;
};

// Arrival order decides, not request order: "roc" is answered first and "r" second, so "radio"
// replaces "rock" and "rocket" although the bar still reads "roc".
TEST_F(SearchScreenTest, TheLastArrivingCompletionsWinUnlessTheTextWasCleared) {
  type("roc");
  ASSERT_EQ(client->held.size(), 3u);
  EXPECT_EQ(client->held[0].url, "http://suggest.test/complete/search?q=r&client=firefox&hl=en&ds=yt");
  EXPECT_NE(client->held[2].url.find("q=roc&"), std::string::npos);
  client->answer(2, R"(["roc", ["rock", "rocket"]])");
  client->answer(0, R"(["r", ["radio"]])");
  client->answer(1, R"(["ro", []])");  // an empty answer changes nothing
  idle();
  advance(0.3);
  EXPECT_EQ(screen->tbSuggestionSource, std::vector<std::string>{"radio"});
  EXPECT_FALSE(screen->tbSearchSuggestion->isHidden());
  EXPECT_EQ(screen->tbSearchSuggestion->numberOfRowsInSection(0), 1);

  // Deleting everything: two more requests, then the empty text clears and hides.
  for (int i = 0; i < 3; ++i) screen->searchBarMusic->searchTextField()->deleteBackward();
  // Deleting from "roc" passes through "ro" (index 3) and "r" (index 4); the empty text sends
  // nothing, so three requests become five.
  ASSERT_EQ(client->held.size(), 5u);
  advance(0.3);
  EXPECT_TRUE(screen->tbSearchSuggestion->isHidden());
  // A late answer still replaces the stored completions, but the cleared text keeps their table
  // hidden. Both halves are checked below.
  client->answer(3, R"(["ro", ["rodeo"]])");
  idle();
  advance(0.3);
  EXPECT_EQ(screen->tbSuggestionSource, std::vector<std::string>{"rodeo"});
  EXPECT_TRUE(screen->tbSearchSuggestion->isHidden()) << "answers for cleared text are not shown";
}

// Each search must switch both views, so the empty second answer also proves that the list left by
// the first is hidden again.
TEST_F(SearchScreenTest, ResultsOrTheNoResultsViewAndAPickedCompletion) {
  searchAnswered("rock", results("http://p.test/1.m4a", {"https://store.test/t/1", "https://store.test/t/2"}));
  EXPECT_NE(client->held.back().url.find("https://search.test/search?term=rock&entity=allTrack"), std::string::npos);
  EXPECT_FALSE(screen->tbSearchResult->isHidden());
  EXPECT_TRUE(screen->viewNoResults->isHidden());
  EXPECT_EQ(screen->tbSearchResult->numberOfRowsInSection(0), 2);
  EXPECT_FALSE(screen->searchBarMusic->isEditing()) << "the keyboard goes down";
  EXPECT_TRUE(screen->searchBarMusic->cancelButton()->isEnabled());
  auto first = row(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->lblTrackName->text(), "Track 0");
  EXPECT_EQ(first->lblArtistAlbum->text(), "Artist - Album");
  EXPECT_EQ(first->lblTrackPrice->text(), "$1.29");
  EXPECT_EQ(first->cellIndex, 0);

  searchAnswered("zzz", R"({"results": []})");
  EXPECT_TRUE(screen->tbSearchResult->isHidden());
  EXPECT_FALSE(screen->viewNoResults->isHidden());

  // A completion picked from the list searches for its text.
  screen->tbSuggestionSource = {"rock & roll"};
  screen->tbSearchSuggestion->reloadData();
  // Both tables share this delegate method, and the table passed in selects the branch. The
  // ampersand must arrive as %26, or it would end the term parameter after "rock ".
  screen->didSelectRowAtIndexPath(*screen->tbSearchSuggestion, ui::IndexPath::forRow(0, 0));
  EXPECT_EQ(screen->searchBarMusic->text(), "rock & roll");
  EXPECT_NE(client->held.back().url.find("term=rock%20%26%20roll&entity=allTrack"), std::string::npos);
}

// Follows one row through loading, playing, paused and restarted, then moves to another row. The
// steps build on each other, so their order and the small time advances matter.
TEST_F(SearchScreenTest, PreviewRowStates) {
  std::string tone = testsupport::tone("search-preview.m4a", 1, 440);
  ASSERT_FALSE(tone.empty());
  searchAnswered("tone", results(tone, {"https://store.test/t/1", "https://store.test/t/2"}));

  // No time has passed yet, so these checks see the state the tap itself sets.
  tapRow(0);  // loading: spinner over a hidden cover
  EXPECT_FALSE(row(0)->defaultActivityProgress->isHidden());
  EXPECT_EQ(row(0)->imgAlbumCover->alpha(), 0);
  advance(0.01);
  advance(0.002);  // the first tick ends the loading look
  ASSERT_TRUE(screen->player);
  EXPECT_TRUE(screen->isPlayerPlaying);
  EXPECT_TRUE(row(0)->defaultActivityProgress->isHidden());
  EXPECT_EQ(row(0)->imgPlayPause->alpha(), 1);
  EXPECT_EQ(row(0)->viewProgress->alpha(), 1);
  EXPECT_EQ(row(1)->imgAlbumCover->alpha(), 1);

  tapRow(0);  // pause: the pause sign goes, then the cover comes
  EXPECT_FALSE(screen->isPlayerPlaying);
  // The two changes run one after the other, so the check waits until both are over.
  advance(0.31);
  EXPECT_EQ(row(0)->imgPlayPause->alpha(), 0);
  EXPECT_EQ(row(0)->imgAlbumCover->alpha(), 1);

  tapRow(0);  // again: the preview starts over
  advance(0.012);
  EXPECT_TRUE(screen->isPlayerPlaying);
  EXPECT_LT(screen->player->currentTime().seconds(), 0.05);

  // Near the end the preview jumps back and goes on.
  for (int i = 0; i < 10; ++i) advance(0.1);
  // The ten steps add a full second to the 0.012 already advanced, enough to pass the end. Still
  // playing at a position below 0.9 shows that it jumped back instead of stopping there.
  EXPECT_TRUE(logged("Player reach end"));
  EXPECT_TRUE(screen->isPlayerPlaying);
  EXPECT_LT(screen->player->currentTime().seconds(), 0.9);

  tapRow(1);  // another row: the first shows its cover at once
  // Checked without advancing time: unlike the pause above, the row being left changes without
  // animation.
  EXPECT_EQ(row(0)->imgAlbumCover->alpha(), 1);
  EXPECT_EQ(row(0)->imgPlayPause->alpha(), 0);
  EXPECT_EQ(screen->selectedCellIndex, 1);
  advance(0.012);
  EXPECT_TRUE(screen->isPlayerPlaying);

  ui::Application::shared().finishLaunching();
  ui::Application::shared().resignActive();  // leaving the app pauses the preview
  EXPECT_FALSE(screen->isPlayerPlaying);
}

TEST_F(SearchScreenTest, LeavingByCancelOrByTappingTheEmptyBackground) {
  ui::TouchInjector finger(*window);
  // The injector taps in window coordinates, so the container's point is converted first.
  core::Point background = screen->viewTableContainer->convertPointToView({100, 300}, nullptr);
  screen->searchBarMusic->setText("rock");
  finger.tap(background);
  advance(0.5);
  EXPECT_EQ(host->cancels, 0) << "text in the bar: the tap does nothing";
  screen->searchBarMusic->setText("");
  finger.tap(background);
  advance(0.5);
  EXPECT_EQ(host->cancels, 1);

  auto cancel = screen->searchBarMusic->cancelButton();
  // Enabled by hand so the tap meets a working button whatever state the earlier steps left.
  cancel->setEnabled(true);
  finger.tap(cancel->convertPointToView(cancel->bounds().center(), nullptr));
  advance(0.5);
  // The text is empty here, so a background tap would close too. If the recogniser also took this
  // touch, the count would be 3.
  EXPECT_EQ(host->cancels, 2) << "the cancel button closes once";
  EXPECT_TRUE(screen->tbSearchSuggestion->isHidden());

  // Each activation clears the screen and keeps a single background recogniser.
  screen->initSearchView();
  // A second recogniser would report one background tap twice.
  EXPECT_EQ(screen->view()->gestureRecognizers().size(), 1u);
  EXPECT_EQ(screen->searchBarMusic->text(), "");
}

// Row 0 holds a web address and row 1 a file address, so one answer serves both the token cases
// and the refusal.
TEST_F(SearchScreenTest, StoreLinksCarryTheAffiliateTokenAndOnlyWebAddressesOpen) {
  auto opener = std::make_shared<sys::RecordingURLOpener>();
  ui::Application::shared().setURLOpener(opener);
  searchAnswered("rock", results("http://p.test/1.m4a", {"https://store.test/t/1", "file:///etc/passwd"}));
  struct Case {
    std::string token, expected;
  };
  // A missing token and one with query characters both fall back to the built-in one. "ab&c=123"
  // is as long as "abcd1234", so its characters, not its length, get it refused; its ampersand
  // would start another parameter.
  for (const Case& c : {Case{"", "2917kPW8"}, Case{"abcd1234", "abcd1234"}, Case{"ab&c=123", "2917kPW8"}}) {
    // The screen isn't rebuilt between cases, so the token has to be read at each press.
    writeSettings(c.token);
    row(0)->btnBuyPressed();
    ASSERT_FALSE(opener->opened.empty());
    EXPECT_EQ(opener->opened.back(), "https://store.test/t/1?app=itunes&at=" + c.expected);
  }
  size_t opened = opener->opened.size();
  // Skips the cell and calls its delegate method on the screen directly; an unchanged count means
  // nothing was opened.
  screen->buyPressedOfIndex(1);
  EXPECT_EQ(opener->opened.size(), opened) << "a store link that is no web address is dropped";
  // The application object is shared, so the recorder must not stay behind for later tests.
  ui::Application::shared().setURLOpener(nullptr);
}

}  // namespace
}  // namespace sonvelle
