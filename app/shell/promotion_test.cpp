/*
 * Tests the promotion cards from database record to tap. The fixture points the shared
 * PromotionContainer at a database file written by the test and at a recording HTTP client, then
 * puts the defaults back afterwards. Most reads go through readTitles, which sets the launch
 * count, starts a single read and drains the queues before looking at the answer. The last test
 * swaps in a real HTTP client and a local server, because it is about the order in which downloads
 * end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/shell/asynch_image.h"
#include "app/shell/promotion_container.h"
#include "app/shell/shell_test_fixture.h"
#include "platform/cloud/database.h"
#include "platform/core/json.h"
#include "platform/core/queue.h"
#include "platform/net/curl_http_client.h"
#include "platform/net/image_loader.h"
#include "platform/net/recording_http_client.h"
#include "testsupport/test_server.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

class Promotions : public testing::ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Kept as a member so that tests can set answers on it and inspect the requests it received.
    // The loader's folder lies under the test's home.
    images = std::make_shared<net::RecordingHTTPClient>();
    PromotionContainer::shared().setImageFetchManager(
        std::make_shared<net::ImageLoader>(net::ImageLoader::Configuration{images, (home / "images").string()}));
  }
  void TearDown() override {
    idle();  // the loader's answers still queued need it alive
    // The container is shared by the whole process, so an override left in place would reach later
    // tests. Null brings back the process's own database and loader.
    PromotionContainer::shared().setDatabase(nullptr);
    PromotionContainer::shared().setImageFetchManager(nullptr);
    ShellTest::TearDown();
  }
  // A database whose "Promotion/Promotions" node holds `node` (JSON; empty: no node).
  void useNode(const std::string& node) {
    // An empty argument leaves the node out altogether, which is a different case from an empty
    // list: the first answers nullopt, the second an empty list of cards.
    std::string document = node.empty() ? "{}" : R"({"Promotion": {"Promotions": )" + node + "}}";
    std::ofstream(home / "database.json") << document;
    PromotionContainer::shared().setDatabase(cloud::Database::create(
        {.cacheFolder = (home / "db").string(), .mirrorDocument = (home / "database.json").string()}));
  }
  // The titles of the once-read on the given launch; nullopt when it answered "no node".
  std::optional<std::vector<std::string>> readTitles(const std::string& node, int launch) {
    // The database and the launch count must both be in place before the read, since
    // shouldAddPromotion looks at the count while the snapshot is being converted.
    useNode(node);
    core::UserDefaults::standard().setInteger("TotalApplicationLaunched", launch);
    bool answered = false;
    std::optional<PromotionList> got;
    PromotionContainer::shared().readOnce([&](const std::optional<PromotionList>& promotions) {
      answered = true;
      got = promotions;
    });
    // The completion writes to the locals above by reference, so the queues are drained before
    // they are read or go out of scope.
    idle();
    // Tells a read that never answered from one that answered "no node"; got is nullopt in both
    // cases.
    EXPECT_TRUE(answered);
    if (!got) return std::nullopt;
    std::vector<std::string> titles;
    // The "?" marks a card that was kept although its title was missing or of the wrong type.
    for (const auto& p : *got) titles.push_back(p->title.value_or("?"));
    return titles;
  }
  std::shared_ptr<net::RecordingHTTPClient> images;
};

using Titles = std::vector<std::string>;

TEST_F(Promotions, OnceReadKeepsTheCardsThisDeviceShowsInKeyOrder) {
  struct Case {
    const char* what;
    std::string node;
    int launch;
    std::optional<std::set<std::string>> schemes;  // the schemes this device can open
    std::optional<Titles> titles;
  };
  // Added to the cards built below because a card without a background link is dropped, which
  // would hide the condition under test.
  const std::string bg = R"("bgContentLink": "https://img.test/x.png")";
  // card("one", "\"actionType\": 1") gives an object with title "one", the shared background link
  // and actionType 1. Without the second argument no trailing comma is written, so the JSON stays
  // valid.
  auto card = [&](const std::string& title, const std::string& more = "") {
    return R"({"title": ")" + title + "\", " + bg + (more.empty() ? "" : ", " + more) + "}";
  };
  // The keyed record is written as a, c, b to show sorting by key, while the list z, y must keep
  // its own order. Types 2 and 6 appear with the same link under both sets of schemes, as they
  // react in opposite ways. In the wrong-typed case the title 7 is lost and the type "2" counts as
  // 0, so the card still shows.
  const std::vector<Case> cases = {
      {"keyed record in key order", "{\"a\": " + card("a") + ", \"c\": " + card("c") + ", \"b\": " + card("b") + "}", 1,
       std::nullopt, Titles{"a", "b", "c"}},
      {"list in order", "[" + card("z") + ", " + card("y") + "]", 1, std::nullopt, Titles{"z", "y"}},
      {"from launch 3, launch 2", "[" + card("late", "\"promotion_from_launch_no\": 3") + "]", 2, std::nullopt,
       Titles{}},
      {"from launch 3, launch 3", "[" + card("late", "\"promotion_from_launch_no\": 3") + "]", 3, std::nullopt,
       Titles{"late"}},
      {"no launch key, launch 1", "[" + card("always") + "]", 1, std::nullopt, Titles{"always"}},
      {"type 2, app installed", "[" + card("x", R"("actionType": 2, "actionLink": "otherapp://open")") + "]", 1,
       std::set<std::string>{"https", "otherapp"}, Titles{}},
      {"type 2, app missing", "[" + card("x", R"("actionType": 2, "actionLink": "otherapp://open")") + "]", 1,
       std::set<std::string>{"https"}, Titles{"x"}},
      {"type 6, can open", "[" + card("six", R"("actionType": 6, "actionLink": "otherapp://open")") + "]", 1,
       std::set<std::string>{"https", "otherapp"}, Titles{"six"}},
      {"type 6, cannot open", "[" + card("six", R"("actionType": 6, "actionLink": "otherapp://open")") + "]", 1,
       std::set<std::string>{"https"}, Titles{}},
      {"type 6 with a file link", "[" + card("six", R"("actionType": 6, "actionLink": "file:///etc/hosts")") + "]", 1,
       std::nullopt, Titles{}},
      {"types 1 and 5", "[" + card("one", "\"actionType\": 1") + ", " + card("five", "\"actionType\": 5") + "]", 1,
       std::nullopt, Titles{}},
      {"no background image", R"([{"title": "bare", "actionType": 3}])", 1, std::nullopt, Titles{}},
      {"wrong-typed fields", R"([{"title": 7, "bgContentLink": "https://img.test/x.png", "actionType": "2"}])", 1,
       std::nullopt, Titles{"?"}},
      {"plain values", R"(["a", 2, true])", 1, std::nullopt, Titles{}},
      {"not a list or record", R"("text")", 1, std::nullopt, Titles{}},
      {"no node", "", 1, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the table row in a failure message, since the expectation below is the same line for
    // all rows.
    SCOPED_TRACE(c.what);
    // Set before the read because types 2 and 6 ask whether their link can be opened while the
    // list is being built.
    opener->schemes = c.schemes;
    EXPECT_EQ(readTitles(c.node, c.launch), c.titles);
  }
}

// The database reads index-like keys as a list, so the text order is checked on a snapshot.
TEST_F(Promotions, KeyedRecordsSortTheirKeysAsText) {
  core::UserDefaults::standard().setInteger("TotalApplicationLaunched", 1);
  // As text "10" sorts before "2", because '1' comes before '2'; sorting as numbers would give the
  // reverse. The input lists "2" first, so keeping the written order would fail too.
  auto node = *core::parseJSON(R"({"2": {"title": "two", "bgContentLink": "https://i/2.png"},
                                   "10": {"title": "ten", "bgContentLink": "https://i/10.png"}})");
  std::vector<core::URL> prefetch;
  auto promotions = PromotionContainer::promotionsFrom(cloud::DataSnapshot("Promotions", node), &prefetch);
  // Fatal, so that the indexing below is not reached with a shorter list. The same holds for the
  // check on prefetch.
  ASSERT_EQ(promotions.size(), 2u);
  EXPECT_EQ(promotions[0]->title, "ten");
  EXPECT_EQ(promotions[1]->title, "two");
  ASSERT_EQ(prefetch.size(), 2u);
  // The prefetch addresses follow the order of the cards, so the address of "ten" comes first.
  EXPECT_EQ(prefetch[0].absoluteString(), "https://i/10.png");
}

TEST_F(Promotions, OnlyPlainValuesLoadNoImage) {
  // Both entries are plain values, so no card is left and the read takes its path without awaited
  // images. It must still answer with an empty list rather than nullopt, as the node exists.
  EXPECT_EQ(readTitles(R"({"a": "x", "b": 3})", 1), Titles{});
  EXPECT_TRUE(images->requests().empty());
  // The log line comes from the same final step that runs after images, which shows that the empty
  // path goes through it as well.
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "all done"), logLines.end());
}

TEST_F(Promotions, TapActions) {
  // Clears the recorded links and events before the tap, so an expectation after a call sees the
  // effects of that call alone. The links are returned as a copy.
  auto tap = [&](const char* json) {
    opener->opened.clear();
    analytics->events.clear();
    Promotion::initWithInfo(*core::parseJSON(json))->performAction();
    return opener->opened;
  };
  using Opened = std::vector<std::string>;
  // Lets https and store links open, and makes nostore a scheme this device cannot open.
  opener->schemes = std::set<std::string>{"https", "store"};
  // Both links are openable here, so the result shows that the store page takes precedence and the
  // action link is not opened in addition.
  EXPECT_EQ(tap(R"({"actionType": 2, "title": "Cam", "appStoreLink": "store://app/1", "actionLink": "https://a"})"),
            Opened{"store://app/1"});
  // The code tags "Cross promotion clicked" and "featured banner"; the recorded event carries
  // underscores in place of the spaces.
  ASSERT_EQ(eventCount("Cross_promotion_clicked"), 1u);
  EXPECT_EQ(findEvent("Cross_promotion_clicked")->parameters,
            (EventAttributes{{"placement", "featured_banner"}, {"app", "Cam"}}));
  // Without a title the page opens and nothing is sent.
  EXPECT_EQ(tap(R"({"actionType": 2, "appStoreLink": "store://app/1"})"), Opened{"store://app/1"});
  EXPECT_EQ(eventCount("Cross_promotion_clicked"), 0u);
  // An unopenable store page still sends the event.
  EXPECT_EQ(tap(R"({"actionType": 2, "title": "Cam", "appStoreLink": "nostore://1"})"), Opened{});
  EXPECT_EQ(eventCount("Cross_promotion_clicked"), 1u);
  // Type 2 without a store page acts as the plain link.
  EXPECT_EQ(tap(R"({"actionType": 2, "actionLink": "https://a"})"), Opened{"https://a"});
  // Type 6 matters when the list is filtered; for a tap it is an ordinary link.
  EXPECT_EQ(tap(R"({"actionType": 6, "actionLink": "https://b"})"), Opened{"https://b"});
  // Without a link there is nothing to open, and the tap has to pass quietly.
  EXPECT_EQ(tap(R"({"actionType": 0})"), Opened{});
  // The database never makes the desktop open a local file.
  opener->schemes.reset();
  // The three taps below reach the refusal by different routes: a file scheme in the action link,
  // the same scheme in capitals in the store link, and a bare path without a scheme.
  EXPECT_EQ(tap(R"({"actionType": 6, "actionLink": "file:///etc/passwd"})"), Opened{});
  EXPECT_EQ(tap(R"({"actionType": 2, "title": "t", "appStoreLink": "FILE:///home/x"})"), Opened{});
  EXPECT_EQ(tap(R"({"actionLink": "/home/user/.bashrc"})"), Opened{});
}

TEST_F(Promotions, SizedFetchCoversTheSize) {
  // Four bytes a pixel make 3200 bytes for 40 by 20. The picture is twice as wide as it is high
  // while the requested size is square, so the shapes differ on purpose.
  std::vector<uint8_t> rgba(40 * 20 * 4, 200);
  auto png = ui::Image::fromRGBA(40, 20, rgba.data())->pngData();
  // The answer has to be registered before the fetch starts. It is a real PNG because the loader
  // decodes what it receives.
  images->setAnswer("https://img.test/wide.png", {200, std::string(png.begin(), png.end())});
  auto promotion = Promotion::initWithInfo(*core::parseJSON(R"({"bgContentLink": "https://img.test/wide.png"})"));
  std::shared_ptr<ui::Image> got;
  promotion->asynchFetchImageWithSize({16, 16}, [&](std::shared_ptr<ui::Image> image) { got = image; });
  // The result passes through the loader, a background queue and then the main queue, so it is not
  // there when the call returns.
  idle();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->pixelWidth(), 16);
  EXPECT_EQ(promotion->imgLoader()->imageLink(), "https://img.test/wide.png");
  // Two calls must give the same object, which shows that the fetcher is made once and reused.
  EXPECT_EQ(promotion->imgLoader(), promotion->imgLoader());
}

TEST_F(Promotions, ColoursFromHexText) {
  // FF, 80 and 00 are 255, 128 and 0, so green is 128 / 255 and the outer channels sit at the two
  // ends of the range. The alpha comes from the argument, not from the text.
  auto c = Promotion::colorFromHexString("#FF8000", 0.7);
  EXPECT_DOUBLE_EQ(c.red, 1.0);
  EXPECT_NEAR(c.green, 128 / 255.0, 1e-9);
  EXPECT_DOUBLE_EQ(c.blue, 0.0);
  EXPECT_DOUBLE_EQ(c.alpha, 0.7);
  // White has 1.0 in its channels, so a single channel is enough to tell it from the black that a
  // parsed 0 would give.
  EXPECT_DOUBLE_EQ(Promotion::colorFromHexString(std::nullopt, 1).blue, 1.0);
  EXPECT_DOUBLE_EQ(Promotion::colorFromHexString("", 1).green, 1.0);
}

// The once-read against a real peer: one slow image, one missing, one quick; it completes
// only after all three have ended, and the rest are prefetched.
TEST_F(Promotions, OnceReadWaitsForTheFirstThreeImages) {
  fs::create_directories(home / "www");
  auto png = [&](const std::string& name, int side) {
    std::vector<uint8_t> rgba(size_t(side) * side * 4, 200);
    auto image = ui::Image::fromRGBA(side, side, rgba.data());
    auto bytes = image->pngData();
    std::ofstream(home / "www" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  // No file is written for missing.png, so its request finds nothing on the server. slow.png has
  // the larger dimensions and is the one throttled below.
  png("quick.png", 8);
  png("slow.png", 64);
  png("fourth.png", 8);
  auto server = testsupport::TestServer::start((home / "www").string());
  ASSERT_TRUE(server);
  // The throttle has to be set before the read requests the picture.
  server->control("/_control/set?path=/slow.png&throttle=4000");
  auto loader = std::make_shared<net::ImageLoader>(
      net::ImageLoader::Configuration{std::make_shared<net::CurlHTTPClient>(), (home / "cache").string()});
  // The prefetch may still be asking for the missing image when the test ends; the loader's
  // answers hold it by address, so it lives on as the process's loader does.
  static std::vector<std::shared_ptr<net::ImageLoader>> outliving;
  // The static list shares ownership of the loader, so it outlives both this test and the reset in
  // TearDown.
  outliving.push_back(loader);
  // Replaces the recording loader from SetUp, which would not contact the server.
  PromotionContainer::shared().setImageFetchManager(loader);
  auto card = [&](const std::string& t, const std::string& file) {
    return R"({"title": ")" + t + R"(", "bgContentLink": ")" + server->url("/" + file) + "\"}";
  };
  // The order matters: the first three cards are the awaited ones, and the fourth can be fetched
  // through the prefetch alone. The slow picture comes first, so finishing on the first answer to
  // arrive, or on the quick one, would show up below.
  useNode("[" + card("slow", "slow.png") + "," + card("missing", "missing.png") + "," + card("quick", "quick.png") +
          "," + card("fourth", "fourth.png") + "]");
  core::UserDefaults::standard().setInteger("TotalApplicationLaunched", 1);
  bool done = false;
  // Sampled inside the completion. Checking the cache after the wait would prove nothing about the
  // order, as the picture could have arrived in between.
  bool slowCachedAtCompletion = false;
  size_t count = 0;
  PromotionContainer::shared().readOnce([&](const std::optional<PromotionList>& promotions) {
    done = true;
    count = promotions ? promotions->size() : 0;
    slowCachedAtCompletion = loader->cachedImage(*core::URL::fromString(server->url("/slow.png"))) != nullptr;
    // Finishing logs before it calls the completion, so the line must already be present here.
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "all done"), logLines.end());
  });
  // Runs the main loop by hand until the condition holds or 20 seconds pass. When the loop has
  // nothing to do it yields, giving the download threads time to work. The condition is evaluated
  // once more at the end, so one met right at the limit still counts.
  auto until = [&](const std::function<bool()>& ready) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready() && std::chrono::steady_clock::now() < limit) {
      if (!core::RunLoop::main().runOnce()) std::this_thread::yield();
    }
    return ready();
  };
  ASSERT_TRUE(until([&] { return done; }));
  // The card with the missing picture is counted too: a failed image does not remove its card.
  EXPECT_EQ(count, 4u);
  EXPECT_TRUE(slowCachedAtCompletion);
  // A lower bound, since the prefetch lists this address again after the awaited fetch has failed
  // and may cause a further request.
  EXPECT_GE(server->hits("/missing.png"), 1);
  // The fourth card's image is prefetched.
  EXPECT_TRUE(
      until([&] { return loader->cachedImage(*core::URL::fromString(server->url("/fourth.png"))) != nullptr; }));
}

}  // namespace
}  // namespace sonvelle
