// Normalisation, buckets, the event helpers and analytics configuration, through the
// recording analytics client.
#include <cmath>
#include <limits>

#include "app/services/analytic_config.h"
#include "app/services/event_catalogue.h"
#include "app/services/mrw_base_analytics.h"
#include "app/services/picker_analytics.h"
#include "app/services/search_ads_events.h"
#include "app/services/snvl_data_controller.h"
#include "app/services/services_test_fixture.h"
#include "app/services/snvl_feature_events.h"
#include "app/services/snvl_save_events.h"
#include "platform/cloud/analytics.h"
#include "platform/core/user_defaults.h"

namespace {

using namespace sonvelle;
using Analytics = sonvelle::testing::ServicesTest;

// The limit counts UTF-16 units, not bytes. 38 letters, the emoji (two units) and "b" make 41, so
// the value is cut; keeping 39 units would split the emoji, hence just the 38 letters. With 37
// letters the emoji ends at unit 39 and survives. The last case also has 41 units and its first 39
// are blanks, so it checks cutting and replacing together.
TEST_F(Analytics, AttributeValuesAreCutAt40Utf16UnitsAndBlanksBecomeUnderscores) {
  const std::string a38(38, 'a');
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units
  struct Case {
    std::string value;
    std::string sent;
  } cases[] = {
      {std::string(40, 'x'), std::string(40, 'x')},                         // exactly 40 stays whole
      {std::string(41, 'x'), std::string(39, 'x')},                         // 41 keeps its first 39
      {a38 + emoji + "b", a38},                                             // the pair at 39/40 is left out whole
      {std::string(37, 'a') + emoji + "bc", std::string(37, 'a') + emoji},  // a pair that fits stays
      {"two words here", "two_words_here"},
      {std::string(39, ' ') + "ab", std::string(39, '_')},
  };
  for (const auto& c : cases) {
    EventTracker::tagEvent("Media selected", {{"media type", c.value}});
    ASSERT_TRUE(lastEvent().parameters);
    EXPECT_EQ(lastEvent().name, "Media_selected");
    EXPECT_EQ(lastEvent().parameters->at("media_type"), c.sent) << c.value;
  }

  // Keys are never cut; keys that normalise alike leave one entry.
  const std::string longKey(60, 'k');
  // "a b" normalises to "a_b" and meets the key already spelled that way, so three attributes
  // leave two entries. Which of the two values survives is left open: only the presence of the key
  // is checked.
  EventTracker::tagEvent("E", {{longKey, "v"}, {"a b", "first"}, {"a_b", "second"}});
  EXPECT_EQ(lastEvent().parameters->size(), 2u);
  EXPECT_EQ(lastEvent().parameters->at(longKey), "v");
  EXPECT_EQ(lastEvent().parameters->count("a_b"), 1u);
}

TEST_F(Analytics, NamesNormaliseButScreenViewIsSentAsGiven) {
  EventTracker::tagEvent("NEW USER TAPPED");
  EXPECT_EQ(lastEvent().name, "NEW_USER_TAPPED");
  EXPECT_FALSE(lastEvent().parameters);

  // The screen name keeps its blank here, while the same text sent as an attribute of tagEvent
  // would arrive as "Top_Hits".
  EventTracker::tagScreen("Top Hits");
  EXPECT_EQ(lastEvent().name, "screen_view");
  EXPECT_EQ(lastEvent().parameters, (EventAttributes{{"screen_name", "Top Hits"}}));

  // The third argument is checked through the log: 1.239 times 100 is 123.9, and the fraction is
  // dropped, since rounding would log 124.
  EventTracker::tagEvent("Clicked", {{"button name", "save"}}, 1.239);
  EXPECT_EQ(lastEvent().name, "Clicked");
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Customer value increase: 123"), logLines.end());
}

// The cases sit on both sides of the bucket edges. An edge falls one minute after the upper figure
// of the label: 359 seconds are 5 whole minutes and still "0~5 Min", 360 seconds are 6 and move
// on; in the same way 1859 is still "10~30 Min" and 1860 is "30+ Min". Infinity lands in the top
// bucket and a negative length in the lowest, but NaN differs: empty text for video, the lowest
// bucket for music.
TEST_F(Analytics, DurationBuckets) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double seconds;
    const char* video;
    const char* music;
  } cases[] = {
      {0, "0~5 Min", "0~2 Min"},      {179, "0~5 Min", "0~2 Min"},   {180, "0~5 Min", "2~5 Min"},
      {359, "0~5 Min", "2~5 Min"},    {360, "5~10 Min", "5~10 Min"}, {660, "10~30 Min", "10+ Min"},
      {1859, "10~30 Min", "10+ Min"}, {1860, "30+ Min", "10+ Min"},  {nan, "", "0~2 Min"},
      {inf, "30+ Min", "10+ Min"},    {-30, "0~5 Min", "0~2 Min"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MRWBaseAnalytics::getVideoDurationAsString(c.seconds), c.video) << c.seconds;
    EXPECT_EQ(MRWBaseAnalytics::getMusicDurationAsString(c.seconds), c.music) << c.seconds;
  }
  EXPECT_EQ(MRWBaseAnalytics::getIntNumberAsString(-42), "-42");
}

// An absent argument drops its key altogether instead of sending an empty value, so the whole map
// is compared and an extra key would fail the test.
TEST_F(Analytics, FeatureEventLeavesOutMissingArguments) {
  SNVLFeatureEvents::fireEventForScreenName(std::string(events::screen::kAudioEdit), std::string("a b"));
  EXPECT_EQ(lastEvent().name, "Feature_used");
  EXPECT_EQ(lastEvent().parameters, (EventAttributes{{"screen_name", "audio_edit"}, {"feature_name", "a_b"}}));

  SNVLFeatureEvents::fireEventForScreenName(std::nullopt, std::string(events::feature::kTrimmed));
  EXPECT_EQ(lastEvent().parameters, (EventAttributes{{"feature_name", "trimmed"}}));
}

// Puts a fake in place of the source that the save events read. The test and SNVLSaveEvents share
// the same object, so a field changed through `source` between two events shows up in the next
// one.
class SaveEvents : public Analytics {
protected:
  void SetUp() override {
    Analytics::SetUp();
    source = std::make_shared<FakeSaveEventsSource>();
    SNVLSaveEvents::setSource(source);
  }
  void TearDown() override {
    // Null brings back the default source, so tests that run later don't read this fixture's fake.
    SNVLSaveEvents::setSource(nullptr);
    Analytics::TearDown();
  }
  std::shared_ptr<FakeSaveEventsSource> source;
};

// The 400 second composition is 6 whole minutes, so its bucket is "5~10 Min", sent with an
// underscore like other attribute values. The clip's asset lasts 500 seconds against those 400,
// which makes "trimmed" yes.
TEST_F(SaveEvents, SavedAndSharedCarryTheirValuesAndCounters) {
  source->musicCount = 2;
  source->renderSize = {1280.0, 720.0};
  source->composition = 400;
  source->clip = SaveEventsSource::ActiveClip{500.0, 1};

  SNVLSaveEvents::fireSavedEvent();
  EXPECT_EQ(lastEvent().name, "Saved");
  EXPECT_EQ(lastEvent().parameters, (EventAttributes{{"duration", "5~10_Min"},
                                                     {"total_music_used", "2"},
                                                     {"save_count", "1"},
                                                     {"resolution", "1280x720"},
                                                     {"filter_used", "yes"},
                                                     {"trimmed", "yes"}}));
  // The counter is raised before it is sent: the first save already carries 1, and the stored
  // total agrees with it.
  EXPECT_EQ(core::UserDefaults::standard().integerForKey("TOTAL_VIDEO_SAVED"), 1);

  // Now the asset is exactly as long as the composition, and the clip's second number falls from 1
  // to 0, which turns "filter_used" to no.
  source->clip = SaveEventsSource::ActiveClip{400.0, 0};
  SNVLSaveEvents::fireShareEventForDestination(events::kDestinationInstagram);
  EXPECT_EQ(lastEvent().name, "Shared");
  EXPECT_EQ(lastEvent().parameters->at("share_count"), "1");
  EXPECT_EQ(lastEvent().parameters->at("destination"), "instagram");
  EXPECT_EQ(lastEvent().parameters->at("filter_used"), "no");
  EXPECT_EQ(lastEvent().parameters->at("trimmed"), "no");  // the asset is not longer

  // Saves and shares are counted apart. The share in between doesn't move the save count, which
  // goes from 1 to 2, and this save leaves the share total at 1.
  SNVLSaveEvents::fireSavedEvent();
  EXPECT_EQ(lastEvent().parameters->at("save_count"), "2");
  EXPECT_EQ(core::UserDefaults::standard().integerForKey("TOTAL_VIDEO_SHARED"), 1);
}

// Each value has its own fallback: no composition gives an empty duration, an asset of unknown
// length can't count as trimmed, a NaN width becomes 0 and a height of 720.9 is cut to 720, not
// rounded to 721.
TEST_F(SaveEvents, WithoutCompositionOrClipTheValuesFallBack) {
  source->renderSize = {std::numeric_limits<double>::quiet_NaN(), 720.9};
  source->clip = SaveEventsSource::ActiveClip{std::nullopt, 3};
  SNVLSaveEvents::fireSavedEvent();
  EXPECT_EQ(lastEvent().parameters->at("duration"), "");
  EXPECT_EQ(lastEvent().parameters->at("trimmed"), "no");
  EXPECT_EQ(lastEvent().parameters->at("resolution"), "0x720");

  source->clip.reset();
  SNVLSaveEvents::fireSavedEvent();
  EXPECT_EQ(lastEvent().parameters->at("filter_used"), "no");
  EXPECT_EQ(lastEvent().parameters->at("total_music_used"), "0");
}

// The data controller's state outlives a single test, so it is reset before the event, to drop
// what an earlier test left, and again at the end.
TEST_F(SaveEvents, TheAppFacadeWithoutAProjectGivesTheEmptyValues) {
  SNVLDataController::resetForTesting();
  SNVLSaveEvents::setSource(nullptr);  // back to SNVLDataController
  SNVLSaveEvents::fireSavedEvent();
  EXPECT_EQ(lastEvent().parameters->at("duration"), "");
  EXPECT_EQ(lastEvent().parameters->at("trimmed"), "no");
  EXPECT_EQ(lastEvent().parameters->at("filter_used"), "no");
  EXPECT_EQ(lastEvent().parameters->at("total_music_used"), "0");
  SNVLDataController::resetForTesting();
}

// Albums and smart albums are added up: 3 and 1 give a total of "4". The fake's status is left at
// its starting value for this first call, which therefore has to stand for full access.
TEST_F(Analytics, PickerInformationOnlyWithFullAccess) {
  auto library = std::make_shared<FakePickerPhotoLibrary>();
  library->images = 120;
  library->videos = 7;
  library->albums = 3;
  library->smartAlbums = 1;
  PickerAnalytics(library).sendPickerEvents();
  ASSERT_EQ(analytics->events.size(), 1u);
  EXPECT_EQ(lastEvent().name, "Picker_information");
  EXPECT_EQ(lastEvent().parameters,
            (EventAttributes{{"total_photos", "120"}, {"total_videos", "7"}, {"total_albums", "4"}}));

  // The list leaves out 3, the photo library's number for full access. Limited access counts as no
  // access here, although some photos could be read.
  for (int status : {0, 1, 2, 4}) {  // not determined, restricted, denied, limited
    library->status = status;
    PickerAnalytics(library).sendPickerEvents();
  }
  PickerAnalytics(nullptr).sendPickerEvents();
  // The count is still 1, so neither the refused statuses nor the null library sent an event.
  EXPECT_EQ(analytics->events.size(), 1u);
}

// Answers from its two fields before requestAttributionDetails returns, so a test can check the
// result right after the call without waiting. The fields are read on each request and can be
// changed between calls.
class ScriptedAttribution : public AttributionClient {
public:
  void requestAttributionDetails(
      std::function<void(std::optional<core::Value>, std::optional<core::Error>)> done) override {
    done(details, error);
  }
  std::optional<core::Value> details;
  std::optional<core::Error> error;
};

TEST_F(Analytics, SearchAdAttributesOnlyWhenAttributed) {
  // This is one shared object that keeps its client from test to test, hence the reset here and at
  // the end.
  auto& ads = SearchAdsEvents::sharedInstance();
  ads.resetForTesting();
  ads.trackSearchAdAttributes();  // no attribution service here: stops at once
  EXPECT_TRUE(analytics->events.empty());

  auto client = std::make_shared<ScriptedAttribution>();
  ads.setAttributionClient(client);
  // The attributes sit one level down, under a version key. The hyphens in their keys become
  // underscores on the way out, and so does the blank in "Spring sale".
  core::Value attributes = core::Value::dictionary();
  attributes["iad-attribution"] = "true";
  attributes["iad-campaign-name"] = "Spring sale";
  core::Value details = core::Value::dictionary();
  details["Version3.1"] = attributes;
  client->details = details;
  ads.trackSearchAdAttributes();
  ASSERT_EQ(analytics->events.size(), 1u);
  EXPECT_EQ(lastEvent().name, "Search_ad");
  EXPECT_EQ(lastEvent().parameters,
            (EventAttributes{{"iad_attribution", "true"}, {"iad_campaign_name", "Spring_sale"}}));

  // Two replies that must send nothing: one has a campaign name but no attribution flag, the other
  // has no details and an error. The event count stays at 1 after both, and the error appears in
  // the log as domain, code and message.
  client->details->mutableDictionary()->at("Version3.1").erase("iad-attribution");
  ads.trackSearchAdAttributes();
  client->details.reset();
  client->error = core::Error{"Attribution", 1, "not available"};
  ads.trackSearchAdAttributes();
  EXPECT_EQ(analytics->events.size(), 1u);
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Attribution 1: not available"), logLines.end());
  ads.resetForTesting();
}

// After the reset the receipt path is empty, which counts as no test distribution and selects the
// Prod file. The options come through AppBundle, so the built resources must be in the bundle
// folder for PROJECT_ID to be found.
TEST_F(Analytics, ConfigurationFileFollowsTheReceipt) {
  AnalyticConfig::resetForTesting();
  AnalyticConfig::configureAnalytics();
  EXPECT_EQ(AnalyticConfig::configurationFileName(), "GoogleService-Info-Prod");
  ASSERT_EQ(analytics->configurations.size(), 1u);
  EXPECT_EQ(analytics->configurations[0]["PROJECT_ID"].stringValue(), "sonvelle-prod");
  EXPECT_TRUE(AnalyticConfig::isDatabasePersistenceEnabled());

  // Only the last part of the path decides, and it has to match exactly: the same folder with
  // "receipt" is not a test distribution.
  AnalyticConfig::setReceiptPathForTesting("/receipts/sandboxReceipt");
  EXPECT_EQ(AnalyticConfig::configurationFileName(), "GoogleService-Info-Dev");
  AnalyticConfig::setReceiptPathForTesting("/receipts/receipt");
  EXPECT_FALSE(AnalyticConfig::isTestFlightMode());

  EXPECT_TRUE(AnalyticConfig::openURL("sonvelle://open?campaign=x"));
  EXPECT_EQ(analytics->openedURLs, std::vector<std::string>{"sonvelle://open?campaign=x"});
  AnalyticConfig::resetForTesting();
}

// The app's own client hands every event, already normalised, to the platform's analytics.
TEST_F(Analytics, TheCloudClientPassesEventsToThePlatformAnalytics) {
  // The recorder takes the place of the platform's sink, so this test covers the whole way from
  // the tracker through CloudAnalyticsClient, which the recording client of the other tests leaves
  // out.
  auto recorder = std::make_shared<cloud::AnalyticsRecorder>();
  cloud::Analytics::setSinkForTesting(recorder);
  EventTracker::setClient(nullptr);  // back to the app's client
  EventTracker::tagEvent("Clicked", {{"screen name", "home"}, {"button name", "create new"}});
  EventTracker::tagEvent("MS OPENED");
  EventTracker::tagScreen("Top Hits");
  EXPECT_TRUE(AnalyticConfig::openURL("sonvelle://open"));  // the URL handler keeps nothing
  using Event = cloud::AnalyticsRecorder::Event;
  // Comparing the full list also proves that openURL added no event. "MS OPENED" was tagged
  // without parameters and arrives with an empty map, because the client fills in one.
  EXPECT_EQ(recorder->events(),
            (std::vector<Event>{{"Clicked", {{"screen_name", "home"}, {"button_name", "create_new"}}},
                                {"MS_OPENED", {}},
                                {"screen_view", {{"screen_name", "Top Hits"}}}}));
  // The sink belongs to the whole process, so it is put back before other tests log through it.
  cloud::Analytics::setSinkForTesting(nullptr);
}

}  // namespace
