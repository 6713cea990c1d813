/*
 * Feeds catalogue documents to a manager and checks the resulting lists, records and callbacks.
 * Most events are passed straight to handleCatalogueValue; one test goes through a database opened
 * on a local document, to check how subscriptions and completions work together. Two more concerns
 * have tests of their own: unpacking Polygon on disk, and reading from a second thread while the
 * list is rebuilt. A fixture supplies the manager and its folders, and a test that needs another
 * manager puts it in manager_.
 */
#include "app/clip-editor/ai_effects_data_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/clip-editor/catalogue_test_fixture.h"
#include "app/clip-editor/effect_archive_address.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/net/local_mirror.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

using CatalogueTest = CatalogueFixture;

class CountingDelegate : public LoadFilterDataDelegate {
public:
  void loadFilterData() override { ++calls; }
  int calls = 0;
};

// The flag hasSubdirectory is given once as 0 and once as true, so both accepted forms are parsed.
// Only the second entry has a second sequence.
constexpr const char* kTwoEffects = R"({"AI_Effect_URL": [
  {"Name": "Disco", "ServerURL": "http://127.0.0.1/effects/disco.zip", "hasSubdirectory": 0, "seq1Name": "disco_",
   "seq1Count": 36},
  {"Name": "Orbs1", "ServerURL": "http://127.0.0.1/effects/orbs1.zip", "hasSubdirectory": true,
   "seq1Name": "orb_back_", "seq1Count": 48, "seq2Name": "orb_front_", "seq2Count": 48}]})";

// One row of the table: the events go to a single manager in order, and the other fields describe
// its state after the last one. An empty names list stands for the built-ins alone.
struct EventCase {
  const char* label;
  std::vector<const char*> events;
  std::vector<std::string> names;
  std::optional<std::string> filterURL;
  bool loaded;
  size_t filters;
  int filterCalls;
};

TEST_F(CatalogueTest, EventsRebuildTheListsAsTheirKeysSay) {
  const std::vector<std::string> builtIns = {"Polygon", "Clone", "Pink Echo"};
  // The rows with two or more events show what is replaced and what stays: a second effect list
  // replaces the first, while a filter address outlives an event that lacks its key. The same
  // filters sent twice still call the delegate twice, but leave one filter.
  const std::vector<EventCase> cases = {
      {"two entries", {kTwoEffects}, {"Polygon", "Clone", "Pink Echo", "Disco", "Orbs1"}, {}, false, 0, 0},
      {"a second event of one entry",
       {kTwoEffects,
        R"({"AI_Effect_URL": [{"Name": "Stars", "ServerURL": "http://h/stars.zip", "hasSubdirectory": 0,
            "seq1Name": "star_", "seq1Count": 40}]})"},
       {"Polygon", "Clone", "Pink Echo", "Stars"},
       {},
       false,
       0,
       0},
      {"filter addresses: the last wins and stays",
       {R"({"FilterURL": [{"URL": "http://a/"}, {"URL": "http://b/"}]})", R"({"Other": 1})"},
       {},
       "http://b/",
       false,
       0,
       0},
      {"filters alone",
       {R"({"Filter": [{"Name": "Summer", "seqCount": 6}, {"Name": "Retro", "seqCount": 4}]})"},
       {},
       {},
       true,
       2,
       1},
      {"the same filters twice",
       {R"({"Filter": [{"Name": "Summer", "seqCount": 6}]})", R"({"Filter": [{"Name": "Summer", "seqCount": 6}]})"},
       {},
       {},
       true,
       1,
       2},
      {"not a dictionary, or empty", {R"([1, 2])", R"({})", R"("text")"}, {}, {}, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // With no database reference, the only events are those the test passes in itself.
    auto manager = AIEffectsDataManager::create(std::nullopt);
    manager_ = manager;
    // The manager holds the delegate weakly, so this local pointer must live until the calls have
    // been counted.
    auto delegate = std::make_shared<CountingDelegate>();
    manager->loadFilterDataDelegate = delegate;
    manager->loadRequiredAIEffectsData();
    for (const char* event : c.events) manager->handleCatalogueValue(json(event));
    // The built-ins are there even for events without effects, because loadRequiredAIEffectsData
    // has put them in the list first.
    EXPECT_EQ(names(), c.names.empty() ? builtIns : c.names);
    EXPECT_EQ(manager->filterURL(), c.filterURL);
    EXPECT_EQ(manager->isfirebaseDataLoaded(), c.loaded);
    EXPECT_EQ(manager->arrFilterViewModels().size(), c.filters);
    EXPECT_EQ(delegate->calls, c.filterCalls);
  }
}

TEST_F(CatalogueTest, EntryFieldsDefaultsAndTypes) {
  manager_->handleCatalogueValue(json(R"({"AI_Effect_URL": [
    {"Name": "Tunnel", "ServerURL": "http://h/e/tunnel.zip", "hasSubdirectory": 0, "seq1Name": "tunnel_", "seq1Count": 30},
    {"Name": "Juicy", "ServerURL": "http://h/e/juicy.zip", "hasSubdirectory": 0, "seq1Name": "juicy_", "seq1Count": 45,
     "seq2Name": 7, "seq2Count": "many"},
    {"Name": "Clone", "ServerURL": "http://h/e/clone2.zip", "hasSubdirectory": 0, "seq1Name": "c_", "seq1Count": 3}]})"));
  const auto list = *manager_->arrEffectViewModels();
  // Three built-ins and three entries: Tunnel is at index 3, Juicy at 4 and the catalogue's Clone
  // at 5.
  ASSERT_EQ(list.size(), 6u);
  // Tunnel leaves the second sequence out and Juicy gives it with wrong types; both must end with
  // the same defaults.
  for (size_t i : {3u, 4u}) {
    EXPECT_EQ(list[i]->seq2Name, "");
    EXPECT_EQ(list[i]->seq2Count, 1);
    EXPECT_TRUE(list[i]->isDownloadable);
    EXPECT_EQ(list[i]->version, 1.0f);
  }
  EXPECT_EQ(list[3]->type, reelforge::EffectType::tunnel);
  EXPECT_EQ(list[3]->resourceFolderURL().path(), effectsRoot() + "/tunnel");
  EXPECT_EQ(list[3]->archiveURL()->path(), core::Paths::documents() + "/tunnel.zip");
  // A catalogue "Clone" is not a known download name: raw 0. The built-in answers first.
  EXPECT_EQ(list[5]->type, reelforge::EffectType::polygon);
  auto clone = manager_->getImageUrl("Clone");
  ASSERT_TRUE(clone);
  // The folder tells which record answered: the built-in Clone uses the effects root, while the
  // catalogue's would use "clone2" below it.
  EXPECT_EQ(clone->url.path(), effectsRoot());
  EXPECT_EQ(clone->seq1Name, "");

  auto polygon = manager_->getImageUrl("Polygon");
  ASSERT_TRUE(polygon);
  EXPECT_EQ(polygon->url.path(), effectsRoot() + "/polygon");
  EXPECT_EQ(polygon->getPngSeqName(1), "poly");
  EXPECT_EQ(polygon->getPngSeqCount(1), 30);
  EXPECT_EQ(polygon->getPngSeqName(2), "");
  EXPECT_EQ(polygon->getPngSeqCount(2), 1);
  // The lookup is by exact name, so the folder name "polygon" in lower case finds nothing.
  EXPECT_FALSE(manager_->getImageUrl("polygon"));
  EXPECT_FALSE(manager_->getImageUrl(""));

  const auto& dummy = manager_->dummyOnlineModel();
  EXPECT_EQ(dummy->name, "Dummy Online Model");
  EXPECT_EQ(rawValue(dummy->type), 11);
  EXPECT_TRUE(dummy->isDownloadable);
  // The dummy is marked as downloadable but has no address, so it has no key to be stored as
  // installed under.
  EXPECT_FALSE(dummy->downloadURL);
}

TEST_F(CatalogueTest, MalformedEntriesAreSkippedAndUnsafeAddressesDropped) {
  const std::string good = R"("ServerURL": "http://h/x.zip", "hasSubdirectory": 0, "seq1Name": "x_", "seq1Count": 2)";
  // Each entry breaks one rule: not a dictionary, no name, no address, a flag of 2, a count given
  // as text, a first prefix that climbs out of its folder, a backslash in the second prefix, and a
  // count of 0.
  const std::vector<std::string> skipped = {
      R"(7)",
      R"({"ServerURL": "http://h/x.zip", "hasSubdirectory": 0, "seq1Name": "x_", "seq1Count": 2})",
      R"({"Name": "Disco", "hasSubdirectory": 0, "seq1Name": "x_", "seq1Count": 2})",
      R"({"Name": "Disco", "ServerURL": "http://h/x.zip", "hasSubdirectory": 2, "seq1Name": "x_", "seq1Count": 2})",
      R"({"Name": "Disco", "ServerURL": "http://h/x.zip", "hasSubdirectory": 0, "seq1Name": "x_", "seq1Count": "2"})",
      R"({"Name": "Disco", "ServerURL": "http://h/x.zip", "hasSubdirectory": 0, "seq1Name": "../x", "seq1Count": 2})",
      R"({"Name": "Disco", "ServerURL": "http://h/x.zip", "hasSubdirectory": 0, "seq1Name": "x", "seq1Count": 2,
          "seq2Name": "a\\b"})",
      R"({"Name": "Disco", "ServerURL": "http://h/x.zip", "hasSubdirectory": 0, "seq1Name": "x", "seq1Count": 0})",
  };
  std::string list = R"({"AI_Effect_URL": [)";
  for (const auto& entry : skipped) list += entry + ",";
  // The valid entry comes last, so the test also fails if parsing stops at a malformed entry
  // instead of passing over it.
  list += R"({"Name": "Stars", )" + good + "}]}";
  manager_->handleCatalogueValue(json(list));
  EXPECT_EQ(names(), (std::vector<std::string>{"Polygon", "Clone", "Pink Echo", "Stars"}));

  // Addresses that would name a place outside Documents or a server the app does not use.
  fs::create_directories(net::mirrorFolder() + "/effects");
  const std::string inMirror = net::mirrorBaseURL().absoluteString() + "effects/glow.zip";
  // Each pair is an address and whether it is accepted. A dot inside the name is fine but a
  // leading one is not, and ".zip" alone leaves no folder name. The escapes %5C and %20 stand for
  // a backslash and a space, which must be refused in that form too.
  const std::vector<std::pair<std::string, bool>> addresses = {
      {"http://h/effects/neon_fx-2.zip", true},
      {"https://h/a.b.zip", true},
      {inMirror, true},
      {"file:///etc/x.zip", false},
      {net::mirrorBaseURL().absoluteString() + "../x.zip", false},
      {"ftp://h/x.zip", false},
      {"http://h/.hidden.zip", false},
      {"http://h/x.tar", false},
      {"http://h/.zip", false},
      {"http://h/a%5Cb.zip", false},
      {"http://h/a%20b.zip", false},
      {"not an address", false},
  };
  for (const auto& [text, accepted] : addresses) EXPECT_EQ(effectArchiveURL(text).has_value(), accepted) << text;
}

TEST_F(CatalogueTest, BuiltInPolygonIsUnpackedOnceAndRegisteredWithTheFacade) {
  const std::string polygon = effectsRoot() + "/polygon";
  // The check on unpacking proves something only if the folder is absent beforehand.
  ASSERT_FALSE(fs::exists(polygon));
  manager_->loadRequiredAIEffectsData();
  EXPECT_TRUE(fs::exists(polygon + "/poly0001.png"));
  // The root must hold one entry, the polygon folder; a leftover working folder would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(effectsRoot()), fs::directory_iterator()), 1) << "no staging left";
  // The removed frame serves as a marker: a second unpacking would bring it back.
  fs::remove(polygon + "/poly0001.png");
  manager_->loadRequiredAIEffectsData();
  EXPECT_FALSE(fs::exists(polygon + "/poly0001.png")) << "a present folder is not unpacked again";

  auto registered = reelforge::DataController::sharedInstance()->aiEffectsDownloadDelegate();
  // The manager has more than one base class, so it is converted to the delegate type before the
  // addresses are compared.
  EXPECT_EQ(registered.get(), static_cast<reelforge::AIEffectsDownloadDelegate*>(manager_.get()));
}

TEST_F(CatalogueTest, OneSubscriptionServesEveryTap) {
  const std::string document = dir_.file("database.json");
  // The stream is a temporary that closes at the end of this statement, so the document is
  // complete before the database is opened on it.
  std::ofstream(document) << kTwoEffects;
  auto database = cloud::Database::create({.mirrorDocument = document});
  auto manager = AIEffectsDataManager::create(database->reference());
  manager_ = manager;
  int events = 0;
  // handleCatalogueValue logs this line once per call, so counting the lines counts the events.
  // The capture refers to a local variable and has to be removed before the test ends.
  core::setLogCapture([&](std::string_view line) { events += line.starts_with("Server Data "); });
  manager->loadRequiredAIEffectsData();
  int taps = 0;
  // Together with the load above this makes four subscribe calls before the value has arrived, yet
  // they must share one subscription.
  for (int i = 0; i < 3; ++i) manager->observeCatalogue([&] { ++taps; });
  // The mirror's value arrives on the main queue.
  core::RunLoop::main().runUntil([&] { return events > 0; }, 10);
  // Runs on a little after the first event, so that a second one from a surplus subscription would
  // be counted too.
  core::RunLoop::main().runFor(0.1);
  core::setLogCapture({});
  EXPECT_EQ(events, 1);
  EXPECT_EQ(taps, 3) << "each tap hears the one event";
  manager->observeCatalogue([&] { ++taps; });
  // The new completion runs at once without a new event, taking the count from 3 to 4, and is
  // stored with the other three.
  EXPECT_EQ(taps, 4) << "a later tap hears the catalogue already handled at once";
  EXPECT_EQ(names().size(), 5u);
  manager->handleCatalogueValue(json(R"({"Filter": []})"));
  // The event runs all four stored completions, so 4 + 4 = 8. Its empty "Filter" list also marks
  // the catalogue as loaded.
  EXPECT_EQ(taps, 8) << "every tap's completion runs after each event";
  manager->observeCatalogue([&] { ++taps; });
  // The completion is neither run nor stored now, so the count stays at 8.
  EXPECT_EQ(taps, 8) << "once loaded, taps subscribe no more";
}

TEST_F(CatalogueTest, RendererReadsWhileEventsRebuildTheList) {
  // The first list is in place before the thread starts, so the reader can find Disco from its
  // first pass.
  manager_->handleCatalogueValue(json(kTwoEffects));
  std::atomic<bool> stop = false;
  std::atomic<int> found = 0;
  std::thread renderer([&] {
    while (!stop) {
      // Only a model with the right count is tallied; a lookup that finds nothing is passed over
      // and does not fail the test.
      if (auto model = manager_->getImageUrl("Disco"); model && model->seq1Count == 36) ++found;
    }
  });
  for (int i = 0; i < 200; ++i) manager_->handleCatalogueValue(json(kTwoEffects));
  // The reader loops until it sees the flag, so the flag must be set before the join, or the join
  // would not return.
  stop = true;
  renderer.join();
  EXPECT_GT(found.load(), 0);
  // Three built-ins and two entries: the repeated events have rebuilt the list rather than added
  // to it.
  EXPECT_EQ(names().size(), 5u);
}

}  // namespace
}  // namespace sonvelle
