/*
 * Exercises effect downloads end to end against a local test server. A test writes a zip into the
 * served folder, makes a record for its address, taps it, and runs the main loop until the answers
 * it expects have come. It then checks the unpacked folder, the user defaults and the server's hit
 * count. The tests hold the download code to a few rules: one address means one downloader and one
 * transfer however many records or taps ask for it, a failure leaves nothing behind, and a
 * transfer stopped in the background continues later.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <random>

#include "app/clip-editor/ai_effect_view_model.h"
#include "app/clip-editor/catalogue_test_fixture.h"
#include "platform/core/notification_center.h"
#include "platform/core/queue.h"
#include "platform/core/user_defaults.h"
#include "platform/net/network_monitor.h"
#include "platform/ui/application.h"
#include "testsupport/test_server.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

// Tap results as the tile hears them, on the main thread.
struct Tap {
  // One entry per completion call, so an empty list means that tap was not answered.
  std::vector<bool> completions;
  int updates = 0;
};

class EffectDownloadTest : public CatalogueFixture {
protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    // The server's root: a file written here as "glow.zip" is served at "/glow.zip". The folder
    // must exist before the server starts.
    fs::create_directories(dir_.file("server"));
    server_ = testsupport::TestServer::start(dir_.file("server"));
    ASSERT_TRUE(server_);
    manager_->handleCatalogueValue(json(R"({"Filter": []})"));  // downloads need a loaded catalogue
  }

  // glow.zip: the folder "glow" with two frames and `padding` incompressible bytes.
  void serveArchive(const std::string& name, size_t padding = 0, const std::string& folder = "glow",
                    std::string password = archive::archivePassword()) {
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with an
    // incomplete archive.
    auto zip = archive::ZipWriter::create(dir_.file("server/" + name));
    ASSERT_TRUE(zip);
    ASSERT_TRUE(zip->addFile(folder + "/glow_0000.png", "frame 0", {.password = password}));
    ASSERT_TRUE(zip->addFile(folder + "/glow_0001.png", "frame 1", {.password = password}));
    if (padding > 0) {
      // The fixed seed gives the same bytes on each run. Stored without deflate, they keep the
      // archive at least `padding` bytes long, which the throttled tests need to catch a transfer
      // midway.
      std::vector<uint8_t> noise(padding);
      std::mt19937 random(3);
      for (auto& byte : noise) byte = uint8_t(random());
      ASSERT_TRUE(zip->addFile(folder + "/noise.bin", noise, {.password = password, .deflate = false}));
    }
    ASSERT_TRUE(zip->close());
  }

  // Each call makes a new record, as a rebuilt catalogue does. What two of them share for one name
  // comes from the address alone.
  std::shared_ptr<AIEffectViewModel> record(const std::string& name) {
    return AIEffectViewModel::make({.name = "Glow",
                                    .type = reelforge::EffectType::pinkGlow,
                                    .isDownloadable = true,
                                    .downloadURL = core::URL::fromString(server_->url("/" + name)),
                                    .seq1Name = "glow_",
                                    .seq1Count = 2});
  }

  // Both closures share ownership of the Tap, so a late callback still has somewhere to write. The
  // observer goes in before download() so that updates sent during that call are counted too.
  static std::shared_ptr<Tap> tap(const std::shared_ptr<AIEffectViewModel>& effect) {
    auto result = std::make_shared<Tap>();
    effect->observeDownloadUpdate([result] { ++result->updates; });
    effect->download([result](bool ok) { result->completions.push_back(ok); });
    return result;
  }

  // The answers arrive on the main thread, so the wait has to run the main loop; blocking it would
  // hold them back. The limit is a ceiling, and a false result means it was reached.
  static bool waitFor(const std::function<bool()>& done) { return core::RunLoop::main().runUntil(done, 20); }

  static void post(const char* name) { core::NotificationCenter::defaultCenter().post(name); }

  std::string folder() const { return effectsRoot() + "/glow"; }

  std::optional<testsupport::TestServer> server_;
};

// Follows one tap from transfer to installed state, including what must be cleaned up: the
// archive, the resume data and the progress value.
TEST_F(EffectDownloadTest, TapDownloadsUnpacksAndMarksInstalled) {
  serveArchive("glow.zip", 64 * 1024);
  auto effect = record("glow.zip");
  auto result = tap(effect);
  auto twice = std::make_shared<Tap>();
  effect->download([twice](bool ok) { twice->completions.push_back(ok); });  // before the work has begun
  ASSERT_TRUE(waitFor([&] { return !result->completions.empty(); }));
  EXPECT_EQ(result->completions, std::vector<bool>{true});
  EXPECT_TRUE(twice->completions.empty()) << "the repeated tap neither fetched nor unpacked again";
  EXPECT_GE(result->updates, 2) << "progress, then the end";
  EXPECT_TRUE(fs::exists(folder() + "/glow_0001.png"));
  // The address itself is the user defaults key of the installed flag; the version and the resume
  // data add a suffix to it.
  const std::string key = server_->url("/glow.zip");
  auto& defaults = core::UserDefaults::standard();
  EXPECT_TRUE(defaults.boolForKey(key));
  EXPECT_EQ(defaults.floatForKey(key + "_version"), 1.0f);
  EXPECT_FALSE(defaults.hasKey(key + "_data"));
  EXPECT_FALSE(fs::exists(core::Paths::documents() + "/glow.zip")) << "the archive goes once unpacked";
  EXPECT_EQ(effect->currentDownloadProgress.load(), 0.0f);

  // Installed: answered at once, without the server.
  auto again = tap(record("glow.zip"));
  // There is no wait before this check: for an installed effect the completion has to run inside
  // download() itself.
  EXPECT_EQ(again->completions, std::vector<bool>{true});
  EXPECT_EQ(server_->hits("/glow.zip"), 1);
}

// Whatever goes wrong, in transfer or unpacking, the tap must be answered once with false and the
// disk must look as if it had not happened.
TEST_F(EffectDownloadTest, FailedDownloadsOrUnpacksInstallNothing) {
  struct Case {
    const char* label;
    std::function<void()> serve;
  };
  const std::vector<Case> cases = {
      {"missing (404)", [] {}},
      {"server error",
       [&] {
         serveArchive("glow.zip");
         // The archive is a good one, so only the status can make this case fail.
         server_->control("/_control/set?path=/glow.zip&status=500");
       }},
      {"wrong password", [&] { serveArchive("glow.zip", 0, "glow", "Wrong000000"); }},
      {"another folder", [&] { serveArchive("glow.zip", 0, "other"); }},
      {"hostile entry",
       [&] {
         auto zip = archive::ZipWriter::create(dir_.file("server/glow.zip"));
         ASSERT_TRUE(zip->addFile("glow/a.png", "a", {.password = archive::archivePassword()}));
         // Seen from the folder being unpacked into, "glow/../.." is its parent, so this entry
         // would land outside. The valid entry before it shows that the whole archive is refused,
         // not just the bad name skipped.
         ASSERT_TRUE(zip->addFile("glow/../../escape.png", "x", {.password = archive::archivePassword()}));
         ASSERT_TRUE(zip->close());
       }},
      {"truncated",
       [&] {
         serveArchive("glow.zip", 4096);
         // A zip keeps its central directory at the end, so the first half of the file has entries
         // but no directory.
         fs::resize_file(dir_.file("server/glow.zip"), fs::file_size(dir_.file("server/glow.zip")) / 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The reset comes before serve(), or it would wipe out the status the server error case has
    // just set. Removing the old archive keeps one case from being served the file of another.
    server_->control("/_control/reset");
    fs::remove(dir_.file("server/glow.zip"));
    c.serve();
    auto result = tap(record("glow.zip"));
    ASSERT_TRUE(waitFor([&] { return !result->completions.empty(); }));
    EXPECT_EQ(result->completions, std::vector<bool>{false});
    // A new record is asked, so the answer cannot rest on state kept in the tapped one.
    EXPECT_FALSE(record("glow.zip")->isInstalled());
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_FALSE(fs::exists(core::Paths::documents() + "/escape.png"));
    EXPECT_FALSE(fs::exists(core::Paths::documents() + "/glow.zip"));
    // The root may be absent when the failure came before any unpacking; if it exists it must be
    // empty.
    if (fs::exists(effectsRoot())) EXPECT_TRUE(fs::is_empty(effectsRoot())) << "no staging folder left";
  }
}

TEST_F(EffectDownloadTest, TwoRecordsOfOneAddressShareOneTransfer) {
  serveArchive("glow.zip", 300 * 1024);
  // Slows the transfer so that it is still running when the second record is made and tapped.
  server_->control("/_control/set?path=/glow.zip&throttle=200000");
  auto first = record("glow.zip");
  auto firstTap = tap(first);
  ASSERT_TRUE(waitFor([&] { return first->downloader->isDownloading(); }));
  // The catalogue rebuilds its records while the archive is on its way.
  auto second = record("glow.zip");
  // Compares pointers: the new record must get the very same downloader, not an equal one.
  EXPECT_EQ(second->downloader, first->downloader);
  EXPECT_TRUE(second->isDownloadRunning());
  auto secondTap = tap(second);
  auto more = tap(second);  // a second tap of the same tile starts nothing (and now observes the tile)
  ASSERT_TRUE(waitFor([&] { return !firstTap->completions.empty() && !secondTap->completions.empty(); }));
  EXPECT_EQ(firstTap->completions, std::vector<bool>{true});
  EXPECT_EQ(secondTap->completions, std::vector<bool>{true});
  // This says something only after the wait above, which has seen the transfer end for both
  // records.
  EXPECT_TRUE(more->completions.empty());
  EXPECT_GE(more->updates, 1);
  EXPECT_EQ(server_->hits("/glow.zip"), 1);
  EXPECT_TRUE(fs::exists(folder() + "/noise.bin"));
}

// Covers the gap in which the transfer is over but the effect is not yet installed, when a tap
// could wrongly start a second transfer.
TEST_F(EffectDownloadTest, TapsWhileTheArchiveUnpacksStartNoSecondTransfer) {
  serveArchive("glow.zip", 64 * 1024);
  auto effect = record("glow.zip");
  // An observer told before the record holds the end of the transfer open: the window after the
  // archive has arrived and before it is unpacked.
  struct Hold {
    // Atomic because the callback sets it on another thread while the main thread polls it.
    std::atomic<bool> entered{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool let = false;
    void go() {
      // set_value() throws on a second call, and both the test and the destructor call go(), so
      // only the first call may reach it.
      if (!std::exchange(let, true)) release.set_value();
    }
    ~Hold() { go(); }
  };
  auto hold = std::make_shared<Hold>();
  // This call starts the transfer, and the tap below joins it.
  effect->downloader->start(*effect->downloadURL, {}, [hold](bool) {
    hold->entered = true;
    // The callback blocks its thread here, so it must not be the main one, which has to keep
    // running. The closure owns a share of `hold`, so the destructor cannot end this wait; the
    // limit does if the test leaves before go().
    hold->released.wait_for(std::chrono::seconds(20));
  });
  auto first = tap(effect);
  ASSERT_TRUE(waitFor([&] { return hold->entered.load(); }));
  EXPECT_TRUE(effect->downloader->isFinishing());
  // The two taps in the gap differ: this one repeats on a record already waiting and gets no
  // answer of its own, while the rebuilt record's tap must be answered.
  auto again = tap(effect);
  auto rebuilt = record("glow.zip");  // the catalogue rebuilt its records meanwhile
  EXPECT_EQ(rebuilt->downloader, effect->downloader);
  auto other = tap(rebuilt);
  hold->go();
  ASSERT_TRUE(waitFor([&] { return !first->completions.empty() && !other->completions.empty(); }));
  EXPECT_EQ(first->completions, std::vector<bool>{true});
  EXPECT_EQ(other->completions, std::vector<bool>{true}) << "joined the ended transfer";
  EXPECT_TRUE(again->completions.empty());
  EXPECT_EQ(server_->hits("/glow.zip"), 1);
  EXPECT_TRUE(effect->isInstalled());
  EXPECT_TRUE(fs::exists(folder() + "/noise.bin"));
  EXPECT_FALSE(effect->downloader->isFinishing());
}

// Going to the background ends the tap with false but keeps the resume data; returning to the
// foreground picks the transfer up without another tap.
TEST_F(EffectDownloadTest, BackgroundStopsWithResumeDataAndForegroundContinues) {
  serveArchive("glow.zip", 400 * 1024);
  server_->control("/_control/set?path=/glow.zip&throttle=150000");
  auto effect = record("glow.zip");
  auto result = tap(effect);
  // Waits for some progress, so that there is a part to resume from when the stop comes.
  ASSERT_TRUE(waitFor([&] { return effect->currentDownloadProgress.load() > 0.1f; }));
  post(ui::ApplicationDidEnterBackgroundNotification);
  ASSERT_TRUE(waitFor([&] { return !result->completions.empty(); }));
  EXPECT_EQ(result->completions, std::vector<bool>{false});
  EXPECT_TRUE(effect->downloader->shouldResumeDownload());
  EXPECT_TRUE(core::UserDefaults::standard().hasKey(server_->url("/glow.zip") + "_data"));
  EXPECT_FALSE(effect->isInstalled());
  const float stoppedAt = effect->downloader->lastDownloadProgress();

  post(ui::ApplicationWillEnterForegroundNotification);
  EXPECT_EQ(effect->downloader->lastDownloadProgress(), stoppedAt) << "the last progress is reported first";
  // The same closure answers twice, false at the stop and true at the end, so the record must keep
  // it after the first answer.
  ASSERT_TRUE(waitFor([&] { return result->completions.size() == 2; }));
  EXPECT_EQ(result->completions, (std::vector<bool>{false, true}));
  // One hit for the stopped request and one for the request that continued it.
  EXPECT_EQ(server_->hits("/glow.zip"), 2);
  EXPECT_TRUE(effect->isInstalled());
  EXPECT_TRUE(fs::exists(folder() + "/noise.bin"));
  EXPECT_FALSE(core::UserDefaults::standard().hasKey(server_->url("/glow.zip") + "_data"));

  post(ui::ApplicationWillEnterForegroundNotification);  // nothing stopped: nothing happens
  EXPECT_FALSE(effect->downloader->isDownloading());
}

// Two taps that must not reach the server: one without a connection, answered at once with an
// alert, and one before the catalogue has loaded, not answered.
TEST_F(EffectDownloadTest, OfflineOrCatalogueNotLoaded) {
  serveArchive("glow.zip");
  std::ofstream(core::Paths::home() + "/settings.json") << R"({"content_server_url": "http://127.0.0.1:9/"})";
  // Drops the settings already held, so that the file just written is the one read.
  core::Settings::resetForTesting();
  auto reachability = std::make_shared<net::FakeReachability>(false);
  net::NetworkMonitor::resetForTesting(reachability);
  std::vector<std::string> alerts;
  wickbase::MRWInternetConnection::sharedInstance().setAlertHandler(
      [&](const std::string& message, int) { alerts.push_back(message); });

  auto offline = tap(record("glow.zip"));
  EXPECT_EQ(offline->completions, std::vector<bool>{false});
  EXPECT_EQ(alerts.size(), 1u);

  // Back online, so only the missing catalogue can hold the next tap back.
  reachability->set(true);
  AIEffectsDataManager::setShared(AIEffectsDataManager::create(std::nullopt));  // not loaded
  auto notLoaded = tap(record("glow.zip"));
  // An answer that must not come cannot be waited for, so the loop runs for a short fixed time to
  // let a stray one show up.
  core::RunLoop::main().runFor(0.2);
  EXPECT_TRUE(notLoaded->completions.empty());
  EXPECT_EQ(server_->hits("/glow.zip"), 0);

  // The handler refers to the local `alerts`, so it must go before the test returns. The settings
  // and the monitor outlive the test as well and are put back for the next one.
  wickbase::MRWInternetConnection::sharedInstance().setAlertHandler({});
  fs::remove(core::Paths::home() + "/settings.json");
  core::Settings::resetForTesting();
  net::NetworkMonitor::resetForTesting();
}

}  // namespace
}  // namespace sonvelle
