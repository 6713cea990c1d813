/*
 * SetUp clears the process-wide singletons and then installs fresh recorders, which stay reachable
 * as members so a test can read what the shell sent. TearDown first lets queued work finish and
 * releases the window, then clears the same singletons so that nothing leaks into the next test.
 * The base fixture is set up first and torn down last, because the home folder and the analytics
 * recorder used here come from it.
 */
#pragma once

// A fresh home per test on the virtual clock, with every outside service of the shell replaced
// by its recording fake and the shell's scenes registered.
#include <fstream>

#include "app/services/analytic_config.h"
#include "app/services/app_storyboard.h"
#include "app/services/project_manager.h"
#include "app/services/remote_config_manager.h"
#include "app/services/search_ads_events.h"
#include "app/services/services_test_fixture.h"
#include "app/services/shell_neighbours.h"
#include "app/shell/all_project_view_controller.h"
#include "app/shell/app_delegate.h"
#include "app/shell/shell_scenes.h"
#include "platform/core/date.h"
#include "platform/core/settings.h"
#include "platform/core/user_defaults.h"
#include "platform/media/shared_audio_output.h"
#include "platform/photos/authorization.h"
#include "platform/sys/audio_session.h"
#include "platform/sys/mail_composer.h"
#include "platform/sys/store_review.h"
#include "platform/sys/url_opener.h"
#include "wickbase/internet_connection.h"
#include "wickbase/mr_core_object.h"

namespace sonvelle::testing {

// Keeps the arguments of each start in call order. ShellTest does not install it, so a test that
// needs it has to do so itself.
class RecordingCrashReporter : public CrashReporter {
public:
  void start(const std::string& dsn, bool debug) override { starts.push_back({dsn, debug}); }
  std::vector<std::pair<std::string, bool>> starts;
};

// Counts requests and drops the callback, so the requester never gets an answer, neither details
// nor an error.
class RecordingAttribution : public AttributionClient {
public:
  void requestAttributionDetails(std::function<void(std::optional<core::Value>, std::optional<core::Error>)>) override {
    ++requests;
  }
  int requests = 0;
};

class ShellTest : public ServicesTest {
protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Forgets values already read, so that this test's home folder is consulted.
    core::Settings::resetForTesting();
    // The provider reads the member on each call, so a test moves the date by assigning to it. It
    // captures the fixture, which is why TearDown must replace it.
    core::Date::setNowProvider([this] { return now; });
    media::SharedAudioOutput::shared().resetForTesting();
    // Follows the reset so the silent output is the one left in place, and no test depends on a
    // sound device.
    media::SharedAudioOutput::shared().setOutput(std::make_shared<media::NullAudioOutput>());
    AllProjectViewController::resetForTesting();
    AppDelegate::resetForTesting();
    AppStoryboard::resetForTesting();
    registerShellScenes();
    neighbours = std::make_shared<RecordingShellNeighbours>();
    ShellNeighbours::setShared(neighbours);
    // Has to come after registerShellScenes(), which installs the carousel source and would
    // otherwise overwrite this recorder.
    promotions = std::make_shared<RecordingPromotionSource>();
    PromotionSource::setShared(promotions);
    flows.clear();
    // Makes one recorder for each flow requested and keeps it, so flows[0] is the first one the
    // shell created. The lambda captures the fixture, so TearDown clears the factory.
    HomeProjectFlow::setFactory([this] {
      auto flow = std::make_shared<RecordingHomeProjectFlow>();
      flows.push_back(flow);
      return flow;
    });
    config = std::make_shared<RecordingRemoteConfigClient>();
    // Reset comes before the new client, so the state of an earlier test is gone when the client
    // is attached.
    RemoteConfigManager::sharedInstance().resetForTesting();
    RemoteConfigManager::sharedInstance().setRemoteConfig(config);
    attribution = std::make_shared<RecordingAttribution>();
    SearchAdsEvents::sharedInstance().resetForTesting();
    SearchAdsEvents::sharedInstance().setAttributionClient(attribution);
    audio = std::make_shared<sys::RecordingAudioSessionBackend>();
    sys::AudioSession::sharedInstance().setBackend(audio);
    opener = std::make_shared<sys::RecordingURLOpener>();
    ui::Application::shared().setURLOpener(opener);
    mail = std::make_shared<sys::RecordingMailComposer>();
    sys::MailComposer::setShared(mail);
    review = std::make_shared<sys::RecordingStoreReview>();
    sys::StoreReview::setShared(review);
    wickbase::MRWInternetConnection::sharedInstance().resetForTesting();
    photos::Authorization::resetForTesting();
  }
  void TearDown() override {
    // Pending blocks may still use the window or the recorders, so they run before anything is
    // taken away.
    idle();
    // Releases the window's hold on its screens while the services they might call on destruction
    // are still installed.
    window.reset();
    ui::Application::shared().resetForTesting();
    AppDelegate::resetForTesting();
    HomeProjectFlow::setFactory(nullptr);
    ShellNeighbours::setShared(nullptr);
    PromotionSource::setShared(nullptr);
    sys::MailComposer::setShared(nullptr);
    sys::StoreReview::setShared(nullptr);
    sys::AudioSession::sharedInstance().resetForTesting();
    SearchAdsEvents::sharedInstance().resetForTesting();
    RemoteConfigManager::sharedInstance().resetForTesting();
    ProjectManager::resetForTesting();
    wickbase::MRKeyedContext::sharedInstance().removeAllContexts();
    photos::Authorization::resetForTesting();
    core::Date::setNowProvider({});
    core::Settings::resetForTesting();
    ServicesTest::TearDown();
  }

  // Replaces the whole file, so keys from an earlier call are lost. The temporary stream closes at
  // the end of its statement, so the text is on disk before the cached settings are dropped and
  // the next read finds it.
  void writeSettings(const std::string& json) {
    std::ofstream(home / "settings.json") << json;
    core::Settings::resetForTesting();
  }
  size_t eventCount(const std::string& name) const {
    size_t n = 0;
    // The comparison adds 1 for an exact name match and 0 otherwise.
    for (const auto& e : analytics->events) n += e.name == name;
    return n;
  }
  // Searches from the back, so the latest event of that name wins; null means there was none. The
  // pointer refers into the recorder's list and may dangle after another event is recorded.
  const RecordingAnalyticsClient::Event* findEvent(const std::string& name) const {
    for (auto it = analytics->events.rbegin(); it != analytics->events.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }

  // A fixed starting date makes results repeatable. It stays put until a test assigns a new value.
  double now = 1'800'000'000;
  std::shared_ptr<RecordingShellNeighbours> neighbours;
  std::shared_ptr<RecordingPromotionSource> promotions;
  std::vector<std::shared_ptr<RecordingHomeProjectFlow>> flows;
  std::shared_ptr<RecordingRemoteConfigClient> config;
  std::shared_ptr<RecordingAttribution> attribution;
  std::shared_ptr<sys::RecordingAudioSessionBackend> audio;
  std::shared_ptr<sys::RecordingURLOpener> opener;
  std::shared_ptr<sys::RecordingMailComposer> mail;
  std::shared_ptr<sys::RecordingStoreReview> review;
};

}  // namespace sonvelle::testing
