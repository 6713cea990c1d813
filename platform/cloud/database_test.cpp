/*
 * Runs the database client against a local test server and against a mirror document, comparing
 * most delivered values as JSON text. Callbacks arrive on the main queue, so the tests run the
 * main loop until enough values are in. The fixture gives each test its own home, bundle and
 * server data in a temporary folder.
 */
#include "platform/cloud/database.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/file_io.h"
#include "platform/core/json.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/net/curl_http_client.h"
#include "platform/net/local_mirror.h"
#include "platform/net/recording_http_client.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_server.h"

namespace cloud {
namespace {

namespace fs = std::filesystem;

// Callbacks run while the main loop runs, so waiting goes through here; the limit keeps a missing
// event from hanging the test.
bool runMainUntil(const std::function<bool()>& done) { return core::RunLoop::main().runUntil(done, 15); }

class DatabaseTest : public ::testing::Test {
protected:
  // A new home brings a new cache folder, so no value cached by another test is delivered first.
  void SetUp() override {
    core::Paths::setHome(dir_.file("home"));
    core::Paths::setBundle(dir_.file("bundle"));
    core::Settings::resetForTesting();
    Database::resetForTesting();
    fs::create_directories(dir_.path() / "files");
    ASSERT_TRUE(core::writeFileAtomically(dir_.file("db.json"),
                                          R"({"catalogue": {"items": ["a", "b"], "title": "Songs"}, "other": 1})"));
  }
  void TearDown() override { Database::resetForTesting(); }

  // Waits for at least count values, then unsubscribes. On a timeout it returns what has arrived,
  // which may be nothing.
  std::vector<std::string> observe(DatabaseReference ref, size_t count) {
    auto values = std::make_shared<std::vector<std::string>>();
    auto handle =
        ref.observeValue([values](const DataSnapshot& s) { values->push_back(core::serializeJSON(s.value())); });
    runMainUntil([&] { return values->size() >= count; });
    ref.removeObserver(handle);
    return *values;
  }

  testsupport::TempDir dir_;
};

TEST_F(DatabaseTest, InitialValueThenPutThenPatchInOrder) {
  auto server = testsupport::TestServer::start(dir_.file("files"), dir_.file("db.json"));
  ASSERT_TRUE(server);
  auto database = Database::create({.baseURL = server->url("/db")});
  auto values = std::make_shared<std::vector<std::string>>();
  auto ref = database->reference("catalogue");
  ref.observeValue([values](const DataSnapshot& s) { values->push_back(core::serializeJSON(s.value())); });
  // The first value must be in before anything changes; otherwise the fetch could already hold the
  // new title, and the first two expected values would become one.
  ASSERT_TRUE(runMainUntil([&] { return values->size() == 1; }));

  net::CurlHTTPClient client;
  // Changes reach the server through a separate client, so the observer learns of them from its
  // own connection alone.
  auto change = [&](const char* method, const std::string& path, std::string body) {
    net::Request request(*core::URL::fromString(server->url("/db" + path)));
    request.method = method;
    request.body = std::move(body);
    ASSERT_TRUE(client.send(request, 10));
  };
  change("PUT", "/catalogue/title.json", R"("Happy")");
  ASSERT_TRUE(runMainUntil([&] { return values->size() == 2; }));
  // The patch key is itself a path: "items/2" adds a third item, and the keys 0, 1 and 2 read as a
  // list again.
  change("PATCH", "/catalogue.json", R"({"items/2": "c"})");
  change("PUT", "/other.json", "2");  // outside the path: no event for this observer
  ASSERT_TRUE(runMainUntil([&] { return values->size() == 3; }));
  // Comparing the whole vector also shows that no extra value was delivered up to here.
  EXPECT_EQ(*values, (std::vector<std::string>{R"({"items":["a","b"],"title":"Songs"})",
                                               R"({"items":["a","b"],"title":"Happy"})",
                                               R"({"items":["a","b","c"],"title":"Happy"})"}));

  // The last value stays in the cache: with the server gone it is delivered at once.
  server->stop();
  database.reset();
  auto offline = Database::create({.baseURL = server->url("/db")});
  EXPECT_EQ(observe(offline->reference("catalogue"), 1).front(), values->back());
}

TEST_F(DatabaseTest, WithoutAnAddressTheMirrorCatalogueIsDeliveredWithoutAConnection) {
  fs::create_directories(dir_.path() / "bundle/content");
  ASSERT_TRUE(core::writeFileAtomically(
      dir_.file("bundle/content/database.json"),
      R"({"AI_Effect_URL": [{"Name": "Glow", "ServerURL": "./effects/glow one.zip"}], "FilterURL": [{"URL": "./Filters/"}]})"));
  // This client records requests, so its empty list further down shows that the mirror was read
  // without the network.
  auto fake = std::make_shared<net::RecordingHTTPClient>();
  auto database = Database::create({.client = fake});
  ASSERT_TRUE(database->isMirror());
  std::string base = net::mirrorBaseURL().absoluteString();
  auto root = observe(database->reference(), 1);
  auto value = *core::parseJSON(root.front());
  // The base replaces the leading "./", and the space in the name is encoded as %20.
  EXPECT_EQ(value["AI_Effect_URL"][0]["ServerURL"].stringValue(), base + "effects/glow%20one.zip");
  EXPECT_EQ(value["FilterURL"][0]["URL"].stringValue(), base + "Filters/");
  EXPECT_TRUE(fake->requests().empty());

  // A single read of a path nobody else observes (its listener goes with the read).
  std::optional<core::Value> once;
  database->reference().child("FilterURL").observeSingleEvent([&](const DataSnapshot& s) { once = s.value(); });
  ASSERT_TRUE(runMainUntil([&] { return once.has_value(); }));
  EXPECT_EQ((*once)[0]["URL"].stringValue(), base + "Filters/");

  // A missing or malformed document still answers, with nothing in it.
  ASSERT_TRUE(core::writeFileAtomically(dir_.file("bundle/content/database.json"), "{ broken"));
  // The document can't be parsed, so the listener is seeded with a known null and exactly that is
  // delivered.
  EXPECT_EQ(observe(Database::create({.client = fake})->reference(), 1).front(), "null");
}

}  // namespace
}  // namespace cloud
