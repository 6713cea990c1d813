// Remote configuration against a recording client, and the cloud-backed client against a
// loopback server.
#include <fstream>
#include <future>

#include "app/services/remote_config_manager.h"
#include "app/services/services_test_fixture.h"
#include "platform/core/notification_center.h"
#include "platform/core/user_defaults.h"
#include "testsupport/test_server.h"

namespace {

using namespace sonvelle;

// Gives each test the process-wide manager with a fresh recording client already in place, so
// tests need not call enableWithDevMode first.
class RemoteConfig : public sonvelle::testing::ServicesTest {
protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Reset first: it drops any client the manager holds, and run after setRemoteConfig it would
    // drop the recorder too.
    manager().resetForTesting();
    client = std::make_shared<RecordingRemoteConfigClient>();
    manager().setRemoteConfig(client);
  }
  void TearDown() override {
    // The manager outlives the test, so without this reset the next user would inherit this
    // recorder.
    manager().resetForTesting();
    ServicesTest::TearDown();
  }
  static RemoteConfigManager& manager() { return RemoteConfigManager::sharedInstance(); }
  std::shared_ptr<RecordingRemoteConfigClient> client;
};

TEST_F(RemoteConfig, EnableLoadsTheBundleDefaultsAndFetchesEveryTime) {
  // enableWithDevMode takes its client from the factory and not from setRemoteConfig, so the
  // factory has to hand out the same recorder for the calls to be seen.
  RemoteConfigManager::setClientFactory([c = client] { return c; });
  manager().enableWithDevMode(true);
  // The factory slot is process-wide and resetForTesting leaves it alone, so it is cleared by
  // hand.
  RemoteConfigManager::setClientFactory(nullptr);
  // The first call comes from dev mode, the last sets the interval to 0. In between, the defaults
  // must have been found in the bundle, or "setDefaults" would be absent.
  EXPECT_EQ(client->calls, (std::vector<std::string>{"setConfigSettings", "setDefaults", "setConfigSettings"}));
  EXPECT_EQ(client->settings.minimumFetchInterval, 0);
  EXPECT_EQ(manager().expirationDuration(), 0);
  for (const char* key : {"first_launch_picker_show", "review_position", "show_itunes_music_search"}) {
    EXPECT_TRUE(client->defaults.contains(key)) << key;
  }
  // No value is set in the recorder, so this read falls through to the defaults just loaded.
  EXPECT_TRUE(manager().showPickerOnFirstLaunch());  // the shipped default is 1

  manager().refreshConfig(nullptr);
  EXPECT_EQ(client->calls.back(), "fetch 0");
}

TEST_F(RemoteConfig, ASwitchIsOnWhenItsTruncatedNumberIsOne) {
  // Each row gives the stored value, the switch it means and the integer it reads as. For -1.5,
  // truncation goes towards zero, giving -1 and not -2.
  struct Case {
    core::Value value;
    bool on;
    int64_t integer;
  } cases[] = {
      {1, true, 1},      {0, false, 0},     {2, false, 2},
      {1.5, true, 1},    {0.99, false, 0},  {"1", true, 1},
      {"1.5", true, 1},  {"yes", false, 0}, {core::Value{}, false, 0},
      {-1.5, false, -1},
  };
  for (const auto& c : cases) {
    client->values["first_launch_picker_show"] = c.value;
    EXPECT_EQ(manager().showPickerOnFirstLaunch(), c.on) << core::Value(c.value).doubleValue();
    EXPECT_EQ(manager().getIntegerValueForKey("first_launch_picker_show"), c.integer);
  }
  client->values["review_position"] = 4;
  EXPECT_EQ(manager().getReviewPosition(), 4);
  // This key is in neither values nor defaults, so the client answers null, which reads as 0 and
  // therefore off.
  EXPECT_FALSE(manager().shouldShowItuneMusicSearch());
}

TEST_F(RemoteConfig, ReportNamesEveryKeyWithAPrefixCutAt39) {
  // With the three characters of "RC_" these names come to 40 and 41, one on each side of the
  // limit.
  const std::string key37(37, 'k'), key38(38, 'm');
  client->values[key37] = "a value";
  client->values[key38] = 3;
  manager().tagEvent();
  EXPECT_EQ(lastEvent().name, "Remote_config");
  // The manager passes "a value" on unchanged; the underscore is put in on the way through the
  // event tracker, as in the event's name.
  EXPECT_EQ(lastEvent().parameters,
            (EventAttributes{{"RC_" + key37, "a_value"}, {("RC_" + key38).substr(0, 39), "3"}}));

  // An empty configuration still sends the event.
  client->values.clear();
  manager().tagEvent();
  EXPECT_EQ(lastEvent().parameters, EventAttributes{});
}

TEST_F(RemoteConfig, FetchOutcomeReachesTheCompletionAfterItsLogLines) {
  std::vector<std::string> seen;
  // Takes the last log line at the moment the completion runs, which proves that the line was
  // written before the call and not after it.
  auto record = [&](bool ok) {
    seen.push_back(ok ? "YES" : "NO");
    seen.push_back(logLines.empty() ? "" : logLines.back());
  };
  manager().refreshConfig(record);
  client->answerFetch(RemoteConfigFetchStatus::Failure, core::Error{"RemoteConfig", 8, "offline"});
  EXPECT_EQ(seen, (std::vector<std::string>{"NO", "RemoteConfig 8: offline"}));
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Config not fetched"), logLines.end());
  // A failed fetch must not activate, since there is nothing new to make current.
  EXPECT_EQ(std::count(client->calls.begin(), client->calls.end(), "activate"), 0);

  seen.clear();
  manager().refreshConfig(record);
  client->answerFetch(RemoteConfigFetchStatus::Success);
  EXPECT_EQ(seen, (std::vector<std::string>{"YES", "Config fetched!"}));
  EXPECT_EQ(client->calls.back(), "activate");
  EXPECT_TRUE(client->pendingActivation == nullptr);  // nobody waits for the activation

  // The list is not cleared this time, so the two entries of the successful round come first and
  // this outcome is at index 2.
  manager().refreshConfig(record);
  client->answerFetch(RemoteConfigFetchStatus::Throttled);
  EXPECT_EQ(seen[2], "NO");
}

TEST_F(RemoteConfig, AFetchNeverAnsweredDoesNotKeepItsClient) {
  manager().refreshConfig([](bool) {});
  // Makes sure the recorder really holds the completion; otherwise the expiry below would prove
  // nothing about a cycle.
  ASSERT_TRUE(client->pendingFetch);
  std::weak_ptr<RecordingRemoteConfigClient> held = client;
  // Drops the test's reference, and the reset drops the manager's. A strong client captured in the
  // pending completion would be the one owner left, with the client and its own callback keeping
  // each other alive.
  client.reset();
  manager().resetForTesting();
  EXPECT_TRUE(held.expired());
}

TEST_F(RemoteConfig, FetchedFlagIsStoredAndOnlyYesIsPosted) {
  int posts = 0;
  auto token = core::NotificationCenter::defaultCenter().addObserver(kRemoteConfigFetchedData, nullptr,
                                                                     [&](const core::Notification&) { ++posts; });
  manager().fetchedData(false);
  // False is written as a value, which is different from the key never having been set.
  EXPECT_TRUE(core::UserDefaults::standard().hasKey("Fetched"));
  EXPECT_FALSE(manager().isFetchedData());
  EXPECT_EQ(posts, 0);
  manager().fetchedData(true);
  EXPECT_TRUE(manager().isFetchedData());
  EXPECT_EQ(posts, 1);
  // The observer captures a local counter by reference, so it must be gone before the test
  // returns.
  core::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(RemoteConfig, CloudClientActivatesWhatItFetchedAndKeepsValuesOnFailure) {
  // The server serves the test's home directory, so writing a file there changes the next answer.
  auto server = testsupport::TestServer::start(home.string());
  ASSERT_TRUE(server);
  CloudRemoteConfigClient cloudClient(std::make_shared<cloud::RemoteConfig>(
      cloud::RemoteConfig::Configuration{.documentURL = server->url("/remote-config.json")}));
  // With the default of 43200 seconds, the repeated fetches below could be held back.
  cloudClient.setConfigSettings(RemoteConfigSettings{.minimumFetchInterval = 0});
  cloudClient.setDefaults({{"review_position", 2}});
  auto fetch = [&] {
    // std::function needs a copyable callable and a promise can't be copied, so it is shared. The
    // callback then also owns it if the wait ends early.
    auto done = std::make_shared<std::promise<bool>>();
    cloudClient.fetch(0, [done](RemoteConfigFetchStatus status, std::optional<core::Error> error) {
      done->set_value(status == RemoteConfigFetchStatus::Success && !error);
    });
    auto answer = done->get_future();
    return testsupport::await(answer) && answer.get();
  };
  EXPECT_FALSE(fetch());  // no document yet: 404

  std::ofstream(home / "remote-config.json") << R"({"review_position": 5, "first_launch_picker_show": "0"})";
  EXPECT_TRUE(fetch());
  EXPECT_EQ(cloudClient.configValue("review_position").intValue(), 2);  // not active yet
  cloudClient.activate(nullptr);
  EXPECT_EQ(cloudClient.configValue("review_position").intValue(), 5);
  // The list is sorted, and a key that has both a default and an active value appears once.
  EXPECT_EQ(cloudClient.allKeys(), (std::vector<std::string>{"first_launch_picker_show", "review_position"}));

  // Cut-off JSON makes the fetch fail, and activating after that failure must not disturb the
  // earlier values.
  std::ofstream(home / "remote-config.json") << "[1, 2";
  EXPECT_FALSE(fetch());
  cloudClient.activate(nullptr);
  EXPECT_EQ(cloudClient.configValue("review_position").intValue(), 5);  // the active values stay
}

TEST_F(RemoteConfig, SwitchReadsWhatThePeerServedOnceRefreshed) {
  auto server = testsupport::TestServer::start(home.string());
  ASSERT_TRUE(server);
  auto cloudClient = std::make_shared<CloudRemoteConfigClient>(std::make_shared<cloud::RemoteConfig>(
      cloud::RemoteConfig::Configuration{.documentURL = server->url("/remote-config.json")}));
  // Each case fetches straight after the one before, so the interval has to be 0.
  cloudClient->setConfigSettings(RemoteConfigSettings{.minimumFetchInterval = 0});
  manager().setRemoteConfig(cloudClient);
  auto refresh = [&] {
    auto done = std::make_shared<std::promise<bool>>();
    manager().refreshConfig([done](bool ok) { done->set_value(ok); });
    auto answer = done->get_future();
    return testsupport::await(answer) && answer.get();
  };
  // The text goes into the document as it stands, so the last case is a JSON string and the others
  // are numbers. That case is on, which the failure check after the loop relies on.
  struct Case {
    const char* served;
    bool on;
  } cases[] = {{"1", true}, {"0", false}, {"2", false}, {"1.5", true}, {"\"1\"", true}};
  for (const auto& c : cases) {
    std::ofstream(home / "remote-config.json") << R"({"first_launch_picker_show": )" << c.served << "}";
    ASSERT_TRUE(refresh()) << c.served;  // activated by the time the completion runs
    EXPECT_EQ(manager().showPickerOnFirstLaunch(), c.on) << c.served;
  }
  // The closing brace is left out on purpose. Were the 0 applied all the same, the switch would
  // turn off.
  std::ofstream(home / "remote-config.json") << R"({"first_launch_picker_show": 0)";
  EXPECT_FALSE(refresh());
  EXPECT_TRUE(manager().showPickerOnFirstLaunch());  // a failed fetch keeps the active value
}

}  // namespace
