// Track downloads into Documents against the loopback server.
#include "app/music/content_downloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "app/music/track_address.h"
#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/ui/application.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_server.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

// Held by shared_ptr in both callbacks, so one that arrives after start has returned still writes
// to live memory.
struct Outcome {
  std::optional<core::URL> location;
  std::optional<core::Error> error;
  std::vector<float> fractions;
  // Each callback ANDs its own check into this, so a single call off the main thread leaves it
  // false.
  bool onMainThread = true;
  int completions = 0;
};

class TrackDownload : public ::testing::Test {
protected:
  // The order matters: the server must run before its address can go into settings.json, and the
  // home folder must be switched before that file is written. The settings and the shared
  // downloader are reset last, so neither carries state over from an earlier test.
  void SetUp() override {
    core::Clock::useReal();
    previousHome = core::Paths::home();
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(3);
    payload.resize(512 * 1024);
    for (auto& c : payload) c = static_cast<char>(random());
    fs::create_directories(root.path() / "contents/tracks/Happy Songs");
    ASSERT_TRUE(core::writeFileAtomically(root.file("contents/tracks/Happy Songs/Sunny Day.mp3"), payload));
    server = testsupport::TestServer::start(root.str());
    ASSERT_TRUE(server);
    core::Paths::setHome(home.str());
    ASSERT_TRUE(core::writeFileAtomically(home.file("settings.json"),
                                          R"({"content_server_url": ")" + server->url("/") + R"("})"));
    core::Settings::resetForTesting();
    ContentDownloader::resetForTesting();
    downloader = ContentDownloader::sharedInstance();
  }
  void TearDown() override {
    // Drops the shared downloader while the test home is still set, then puts back the home that
    // SetUp saved.
    ContentDownloader::resetForTesting();
    core::Paths::setHome(previousHome);
    core::Settings::resetForTesting();
  }

  // Turns the asynchronous download into a blocking call: it runs the main loop until the first
  // completion, for at most 20 seconds. On a timeout the expectation fails but an outcome without
  // result is still returned, so tests assert on its fields before reading them.
  std::shared_ptr<Outcome> start(const std::string& address, std::function<void()> onFirstProgress = {}) {
    auto outcome = std::make_shared<Outcome>();
    downloader->startDownloadContent(
        address,
        [outcome, onFirstProgress](float f) {
          outcome->onMainThread = outcome->onMainThread && core::Queue::isMain();
          // Runs before the fraction is stored. The empty list is what marks the first progress
          // call, so the hook fires once.
          if (outcome->fractions.empty() && onFirstProgress) onFirstProgress();
          outcome->fractions.push_back(f);
        },
        [outcome](const std::optional<core::URL>& location, const std::optional<core::Error>& error) {
          outcome->onMainThread = outcome->onMainThread && core::Queue::isMain();
          outcome->location = location;
          outcome->error = error;
          ++outcome->completions;
        });
    EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return outcome->completions > 0; }, 20));
    return outcome;
  }
  // Every file below Documents (partial ones included).
  std::vector<std::string> documentsFiles() const {
    // Paths are relative to Documents. A missing Documents folder sets ec and gives an empty list
    // instead of an exception.
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(core::Paths::documents(), ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) files.push_back(fs::relative(it->path(), core::Paths::documents()).string());
    return files;
  }
  std::string sunnyDay() const { return trackAddress(defaultTracksBaseURL(), "Happy Songs", "Sunny Day.mp3"); }

  // Members are destroyed in reverse order, so the server goes before the folder it serves.
  testsupport::TempDir root{"tracks-server"};
  testsupport::TempDir home{"tracks-home"};
  std::string previousHome;
  std::string payload;
  std::optional<testsupport::TestServer> server;
  std::shared_ptr<ContentDownloader> downloader;
};

TEST_F(TrackDownload, LandsBelowDocumentsAtThePathBelowTheContentPrefix) {
  ASSERT_EQ(sunnyDay(), server->url("/contents/tracks/Happy%20Songs/Sunny%20Day.mp3"));
  // The encoded address and one written with literal blanks land at the same place.
  for (const std::string& address : {sunnyDay(), server->url("/contents/tracks/Happy Songs/Sunny Day.mp3")}) {
    SCOPED_TRACE(address);
    // Clears the first pass's file, so the second address can't pass on a leftover.
    fs::remove_all(core::Paths::documents());
    auto outcome = start(address);
    ASSERT_FALSE(outcome->error) << outcome->error->message;
    const std::string expected = core::Paths::documents() + "/tracks/Happy Songs/Sunny Day.mp3";
    ASSERT_TRUE(outcome->location);
    EXPECT_EQ(outcome->location->path(), expected);
    EXPECT_EQ(core::readFile(expected), payload);
    // Comparing the whole list also shows that no partial file stayed beside the track.
    EXPECT_EQ(documentsFiles(), (std::vector<std::string>{"tracks/Happy Songs/Sunny Day.mp3"}));
    ASSERT_FALSE(outcome->fractions.empty());
    EXPECT_FLOAT_EQ(outcome->fractions.back(), 1.0f);
    EXPECT_TRUE(outcome->onMainThread);
    EXPECT_TRUE(downloader->isFileAlreadyExistAtPath("tracks/Happy Songs/Sunny Day.mp3"));
    // Already invalid here, because the background task ends before the completion that start
    // waits for.
    EXPECT_EQ(downloader->bgDownload(), ui::BackgroundTaskInvalid);
  }
  // Both requests asked for "%20" (the query of the hit counter is decoded once, hence "%2520").
  EXPECT_EQ(server->hits("/contents/tracks/Happy%2520Songs/Sunny%2520Day.mp3"), 2);
}

// Runs four failures against one home: missing file, cancel, cut body, stopped server. Stopping
// comes last because the others need the server.
TEST_F(TrackDownload, FailuresCarryTheSystemCodeAndLeaveNoFile) {
  auto missing = start(trackAddress(defaultTracksBaseURL(), "Happy Songs", "Missing.mp3"));
  ASSERT_TRUE(missing->error);
  EXPECT_EQ(missing->error->code, 404);
  EXPECT_FALSE(missing->location);

  // The control query is decoded once, hence "%2520" for the path's "%20".
  server->control("/_control/set?path=/contents/tracks/Happy%2520Songs/Sunny%2520Day.mp3&throttle=65536");
  // Cancels from inside the first progress call. The throttle slows the 524288-byte body, so the
  // cancel lands while bytes are still due.
  auto cancelled = start(sunnyDay(), [this] { downloader->cancelDownloadContent(); });
  ASSERT_TRUE(cancelled->error);
  EXPECT_EQ(cancelled->error->code, -999);
  EXPECT_EQ(downloader->bgDownload(), ui::BackgroundTaskInvalid);

  // A body cut short is a lost connection, and the bytes that came are not kept as a track.
  server->control("/_control/reset");
  // The cut at 100000 falls well inside the 524288-byte payload, and times=1 limits it to the next
  // request.
  server->control("/_control/set?path=/contents/tracks/Happy%2520Songs/Sunny%2520Day.mp3&drop=100000&times=1");
  auto truncated = start(sunnyDay());
  ASSERT_TRUE(truncated->error);
  EXPECT_EQ(truncated->error->code, -1005);
  EXPECT_FALSE(truncated->location);
  // Nothing clears Documents during this test, so the empty list also covers the missing and
  // cancelled downloads before it.
  EXPECT_TRUE(documentsFiles().empty());

  server->stop();
  auto gone = start(sunnyDay());
  ASSERT_TRUE(gone->error);
  // How a stopped server shows up can vary, so any of three connection codes is accepted.
  EXPECT_TRUE(gone->error->code == -1004 || gone->error->code == -1005 || gone->error->code == -1009)
      << gone->error->code;
  EXPECT_TRUE(documentsFiles().empty());
}

TEST_F(TrackDownload, HostileAddressesAreRefusedBeforeAnythingIsWritten) {
  const std::string prefix = contentPrefix();
  ASSERT_EQ(prefix, server->url("/contents/"));
  // Covers dots in the category, dots in the file name, another host, the bare prefix, and a
  // doubled slash. The prefix ends in "/", so the last one leaves "/tmp/x.mp3" below it, which
  // looks like an absolute path.
  for (const std::string& address :
       {trackAddress(defaultTracksBaseURL(), "../../..", "x.mp3"),
        trackAddress(defaultTracksBaseURL(), "Happy Songs", "../../../x.mp3"),
        std::string("http://elsewhere.test/contents/tracks/a/b.mp3"), prefix, prefix + "/tmp/x.mp3"}) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(localRelativePath(address));
    auto outcome = start(address);
    EXPECT_TRUE(outcome->error);
    EXPECT_FALSE(outcome->location);
  }
  // The folder is made only after the address is accepted, so its absence shows the refusal came
  // first.
  EXPECT_FALSE(fs::exists(core::Paths::documents() + "/tracks"));
  EXPECT_EQ(downloader->bgDownload(), ui::BackgroundTaskInvalid);
  // Only "%20" is decoded: an encoded ".." stays a literal name inside Documents.
  EXPECT_EQ(localRelativePath(prefix + "tracks/%2e%2e/x%20y.mp3"), "tracks/%2e%2e/x y.mp3");
}

TEST_F(TrackDownload, FreeSpaceComesFromTheFileSystemAndIsZeroWhenUnreadable) {
  EXPECT_GT(downloader->availableDeviceSpaceInBytes(), 0u);
  downloader->setSpaceReader([](const std::string&) -> std::expected<ContentDownloader::FileSystemSpace, core::Error> {
    // Total and free differ on purpose: the expected 41943040 bytes can only come from the free
    // field.
    return ContentDownloader::FileSystemSpace{100ull << 20, 40ull << 20};
  });
  EXPECT_EQ(downloader->availableDeviceSpaceInBytes(), 40ull << 20);
  downloader->setSpaceReader([](const std::string&) -> std::expected<ContentDownloader::FileSystemSpace, core::Error> {
    return std::unexpected(core::Error{"NSCocoaErrorDomain", 260, "unreadable"});
  });
  EXPECT_EQ(downloader->availableDeviceSpaceInBytes(), 0u);
  // Calls the statvfs reader directly, since the downloader above now uses the replaced one.
  EXPECT_FALSE(readFileSystemSpace("/no/such/folder/anywhere"));
}

}  // namespace
}  // namespace sonvelle
