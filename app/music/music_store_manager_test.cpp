// The music catalogue: the bundle list merged with database values fed through a fake source.
#include "app/music/music_store_manager.h"

#include <gtest/gtest.h>

#include "app/music/mrw_fir_data_fetcher.h"
#include "app/music/promo_music.h"
#include "app/music/track_address.h"
#include "platform/core/json.h"
#include "platform/core/notification_center.h"
#include "platform/core/paths.h"
#include "platform/core/plist.h"
#include "platform/core/settings.h"
#include "testsupport/temp_dir.h"

namespace sonvelle {
namespace {

// The parse result is dereferenced unchecked, so the text must be valid JSON.
core::Value json(const char* text) { return *core::parseJSON(text); }

// category("D1") gives {"category": "D1", "files": ["D1 1.mp3"]}, so the name alone tells which
// list a merged entry came from.
core::Value category(const std::string& name) {
  core::Value c = core::Value::dictionary();
  c["category"] = name;
  c["files"] = core::Value(core::Array{core::Value(name + " 1.mp3")});
  return c;
}

// The category names of a catalogue's "Tracks", in order.
std::vector<std::string> names(const core::Value& tracks) {
  std::vector<std::string> out;
  for (const auto& c : tracks.arrayValue()) out.push_back(c["category"].stringValue());
  return out;
}

// Gives each test its own bundle and home directory, a four-category DefaultMusics list and a fake
// source, and counts the update notifications. The manager is not made here: a test asks for
// sharedInstance() after this setup, so it is built against the temporary files.
class MusicCatalogue : public ::testing::Test {
protected:
  void SetUp() override {
    // Paths are process-wide, so the old values are kept for TearDown to put back; otherwise later
    // tests would still point at this fixture's directories.
    previousBundle = core::Paths::bundle();
    previousHome = core::Paths::home();
    core::Paths::setBundle(bundle.str());
    core::Paths::setHome(home.str());
    core::Settings::resetForTesting();
    core::Value list = core::Value::dictionary();
    for (const char* name : {"B0", "B1", "B2", "B3"}) list["Tracks"].push_back(category(name));
    list["BaseURL"]["tracks"] = "http://bundle.test/tracks";
    std::filesystem::create_directories(bundle.path() / "sonvelle");
    // The list must be on disk before a test creates the manager. A failed write ends SetUp here
    // instead of surfacing later as missing categories.
    ASSERT_TRUE(core::writePlistFile(bundle.file("sonvelle/DefaultMusics.plist"), list));
    source = std::make_shared<FakeCatalogueSource>();
    MusicStoreManager::resetForTesting(source);
    token = core::NotificationCenter::defaultCenter().addObserver(kMusicCategoryUpdatedNotification, nullptr,
                                                                  [this](const core::Notification&) { ++updates; });
  }
  void TearDown() override {
    // The observer's lambda holds a plain pointer to the fixture, so it must go before the fixture
    // does.
    core::NotificationCenter::defaultCenter().removeObserver(token);
    MusicStoreManager::resetForTesting();
    core::Paths::setBundle(previousBundle);
    core::Paths::setHome(previousHome);
    core::Settings::resetForTesting();
  }
  testsupport::TempDir bundle{"catalogue-bundle"};
  testsupport::TempDir home{"catalogue-home"};
  std::string previousBundle, previousHome;
  std::shared_ptr<FakeCatalogueSource> source;
  core::NotificationCenter::Token token{};
  int updates = 0;
};

// B0 is already missing when the manager is first read, and B1 goes with the first explicit
// rebuild: {B1, B2, B3} becomes {B2, B3}.
TEST_F(MusicCatalogue, BeforeTheDatabaseAnswersTheBundleListLosesOnlyItsFirstEntry) {
  auto manager = MusicStoreManager::sharedInstance();
  EXPECT_EQ(source->observers, 1);
  EXPECT_EQ(names(manager->tracks()), (std::vector<std::string>{"B1", "B2", "B3"}));
  // The bundle's base address holds only until the first rebuild.
  EXPECT_EQ(manager->getSourceBaseUrl(), "http://bundle.test/tracks");
  manager->updateDataModel();
  EXPECT_EQ(names(manager->tracks()), (std::vector<std::string>{"B2", "B3"}));
  EXPECT_EQ(manager->getSourceBaseUrl(), defaultTracksBaseURL());
  // A rebuild by hand posts nothing, which lets an observer of the notification call
  // updateDataModel without setting itself off again.
  EXPECT_EQ(updates, 0);
}

// One manager goes through the cases in turn, so they also show that a pushed value replaces the
// one before it: after "keyed" gave its own base address, "mixed" falls back to the default.
TEST_F(MusicCatalogue, DatabaseValuesMergeAfterTheBundleCategories) {
  struct Case {
    const char* what;
    core::Value root;
    std::vector<std::string> categories;
    std::string base;  // "" for the default
  };
  core::Value keyed = core::Value::dictionary();
  // b is inserted before a, yet D1 must come first: the merge goes by key, not by insertion.
  keyed["Tracks"]["b"] = category("D2");
  keyed["Tracks"]["a"] = category("D1");
  keyed["BaseURL"]["tracks"] = "http://db.test/tracks";
  core::Value withNulls = core::Value::dictionary();
  withNulls["Tracks"] = core::Value(core::Array{category("D1"), core::Value(), category("D2")});
  withNulls["BaseURL"]["tracks"] = "";
  core::Value mixed = core::Value::dictionary();
  mixed["Tracks"] = core::Value(core::Array{core::Value("text"), core::Value(3), category("D1")});
  mixed["BaseURL"] = "http://not-a-record.test";
  const std::vector<Case> cases = {
      {"two records and a null", withNulls, {"B2", "B3", "D1", "D2"}, ""},
      {"a keyed record of records, in key order", keyed, {"B2", "B3", "D1", "D2"}, "http://db.test/tracks"},
      {"strings and numbers skipped", mixed, {"B2", "B3", "D1"}, ""},
      {"Tracks neither list nor record", json(R"({"Tracks": 5, "Promotion": {}})"), {"B2", "B3"}, ""},
      {"root not a record", core::Value("offline"), {"B2", "B3"}, ""},
      {"null root", core::Value(), {"B2", "B3"}, ""},
      {"a change outside the catalogue", json(R"({"Promotion": {"Promotions": []}})"), {"B2", "B3"}, ""},
  };
  auto manager = MusicStoreManager::sharedInstance();
  int expectedUpdates = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    source->push(c.root);
    // Each push must post exactly one notification, even for a null root or one without catalogue
    // data.
    EXPECT_EQ(updates, ++expectedUpdates);
    EXPECT_EQ(names(manager->tracks()), c.categories);
    EXPECT_EQ(manager->getSourceBaseUrl(), c.base.empty() ? defaultTracksBaseURL() : c.base);
    // A rebuild from the same value gives the same catalogue (two built-in entries lost, not more).
    manager->updateDataModel();
    EXPECT_EQ(names(manager->tracks()), c.categories);
    EXPECT_TRUE(manager->musicStoreDataModel().isDictionary());
  }
  // The stored database list was cleaned in place.
  source->push(withNulls);
  EXPECT_EQ(manager->serverMusics()["Tracks"].size(), 2u);
}

// A null becomes an empty list, a record becomes the list of its values, a list loses its nulls,
// and text comes back unchanged.
TEST(MRWFIRDataFetcher, CleaningGivesListsWithoutNulls) {
  core::Value none;
  EXPECT_EQ(MRWFIRDataFetcher::getCleanModelsFrom(none, "r"), core::Value::array());
  core::Value record = json(R"({"x": 1, "y": 2})");
  EXPECT_EQ(MRWFIRDataFetcher::getCleanModelsFrom(record, "r"), json("[1, 2]"));
  core::Value list = json("[null, 1, null, 2]");
  EXPECT_EQ(MRWFIRDataFetcher::getCleanModelsFrom(list, "r"), json("[1, 2]"));
  // The caller's own list is changed as well as the returned one, so it holds two items from here
  // on.
  EXPECT_EQ(list, json("[1, 2]"));
  core::Value text("t");
  EXPECT_EQ(MRWFIRDataFetcher::getCleanModelsFrom(text, "r"), core::Value("t"));
  // Of these three values only the record passes: the list fails even after cleaning, and so does
  // null.
  EXPECT_TRUE(MRWFIRDataFetcher::isModelValid(record, "r"));
  EXPECT_FALSE(MRWFIRDataFetcher::isModelValid(list, "r"));
  EXPECT_FALSE(MRWFIRDataFetcher::isModelValid(none, "r"));
  EXPECT_EQ(MRWFIRDataFetcher::getModelsFrom(cloud::DataSnapshot("k", record), "r"), json("[1, 2]"));
}

class RecordingPromoDelegate : public PromoMusicDelegate {
public:
  std::optional<bool> musicViewControllerClosedWithMusic(bool withMusic) override {
    answers.push_back(withMusic);
    return true;
  }
  std::vector<bool> answers;
};

TEST(PromoMusic, KeepsTheHandBackUntilResetAndTellsOnlyAnImplementingDelegate) {
  PromoMusic& promo = PromoMusic::shared();
  // The object is shared by the whole process, so the test starts from a cleared state and removes
  // its delegate at the end.
  promo.resetAll();
  promo.setDelegate(std::make_shared<PromoMusicDelegate>());
  promo.closingViewController();  // the default does nothing
  auto track = core::URL::fileURL("/docs/tracks/Happy Songs/Sunny Day.mp3");
  promo.selectedMusic("Sunny Day.mp3", "Happy Songs", track);
  EXPECT_TRUE(promo.isClosedWithMusic);
  EXPECT_EQ(promo.musicName, "Sunny Day.mp3");
  EXPECT_EQ(promo.strCategory, "Happy Songs");
  EXPECT_EQ(promo.musicDDPath, track);
  auto delegate = std::make_shared<RecordingPromoDelegate>();
  promo.setDelegate(delegate);
  promo.closingViewController();
  promo.resetAll();
  promo.closingViewController();
  // The first closing follows a pick and reports true. resetAll clears the pick but keeps the
  // delegate, so the second closing still reaches it and reports false.
  EXPECT_EQ(delegate->answers, (std::vector<bool>{true, false}));
  EXPECT_FALSE(promo.musicName || promo.strCategory || promo.musicDDPath || promo.isPromoPressed);
  promo.setDelegate(nullptr);
}

}  // namespace
}  // namespace sonvelle
