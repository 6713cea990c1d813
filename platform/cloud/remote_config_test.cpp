/*
 * Checks the life of a configuration against a local test server and against the mirror folder:
 * defaults, fetch, activation, then failures that must change nothing. The first test is one story
 * whose later steps rely on the values activated earlier. Fetches are asynchronous, so fetchNow()
 * turns them into blocking calls.
 */
#include "platform/cloud/remote_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/net/local_mirror.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_server.h"

namespace cloud {
namespace {

namespace fs = std::filesystem;

// Blocks until the completion has delivered its status, which keeps the locals captured by
// reference alive for it. With an expiration of 0 and the default minimum interval of 0 no cached
// values are reused, so each call makes a request.
RemoteConfigFetchStatus fetchNow(RemoteConfig& config) {
  std::promise<RemoteConfigFetchStatus> done;
  auto status = done.get_future();
  config.fetch(0, [&](RemoteConfigFetchStatus s, const std::optional<core::Error>&) { done.set_value(s); });
  EXPECT_TRUE(testsupport::await(status));
  return status.get();
}

TEST(RemoteConfig, DefaultsThenFetchedValuesAfterActivateAndAFailedFetchKeepsThem) {
  testsupport::TempDir dir;
  fs::create_directories(dir.path() / "files");
  ASSERT_TRUE(core::writeFileAtomically(dir.file("files/config.json"),
                                        R"({"first_launch_picker_show": "1.5", "review_position": 4})"));
  auto server = testsupport::TestServer::start(dir.file("files"));
  ASSERT_TRUE(server);
  RemoteConfig config({.documentURL = server->url("/config.json")});
  // A number and a text are both used so that numberValue() is tried on its direct path and on its
  // parsing path.
  config.setDefaults({{"first_launch_picker_show", core::Value(0)}, {"show_itunes_music_search", core::Value("1")}});
  EXPECT_EQ(config.configValue("first_launch_picker_show").numberValue(), 0);
  EXPECT_EQ(config.configValue("show_itunes_music_search").numberValue(), 1);

  EXPECT_EQ(fetchNow(config), RemoteConfigFetchStatus::Success);
  EXPECT_EQ(config.configValue("first_launch_picker_show").numberValue(), 0);  // not active yet
  config.activate();
  EXPECT_EQ(config.configValue("first_launch_picker_show").numberValue(), 1.5);
  EXPECT_EQ(config.configValue("review_position").stringValue(), "4");
  EXPECT_EQ(config.allKeys(),
            (std::vector<std::string>{"first_launch_picker_show", "review_position", "show_itunes_music_search"}));

  // The first pass exercises the HTTP status check, the second the JSON parse of a body that is no
  // JSON.
  for (const char* failure : {"status=500", "malformed"}) {
    SCOPED_TRACE(failure);
    if (std::string_view(failure) == "malformed")
      ASSERT_TRUE(core::writeFileAtomically(dir.file("files/config.json"), "<html>error page</html>"));
    else
      server->control("/_control/set?path=/config.json&status=500&times=1");
    EXPECT_EQ(fetchNow(config), RemoteConfigFetchStatus::Failure);
    // After a failure fetched_ still equals active_, so this activation has nothing to apply and
    // 1.5 must remain.
    config.activate();
    EXPECT_EQ(config.configValue("first_launch_picker_show").numberValue(), 1.5);
  }
}

TEST(RemoteConfig, WithoutAnAddressTheMirrorDocumentIsFetched) {
  testsupport::TempDir dir;
  // documentURL() asks for the mirror folder at fetch time, so the bundle has to be in place by
  // then.
  core::Paths::setBundle(dir.file("bundle"));
  fs::create_directories(dir.path() / "bundle/content");
  ASSERT_TRUE(core::writeFileAtomically(dir.file("bundle/content/remote-config.json"),
                                        R"({"review_position": 2, "help": "./help/index.html"})"));
  RemoteConfig config({});
  EXPECT_EQ(fetchNow(config), RemoteConfigFetchStatus::Success);
  config.activate();
  EXPECT_EQ(config.configValue("review_position").numberValue(), 2);
  // The leading "./" is dropped and the rest is joined to the mirror's base address.
  EXPECT_EQ(config.configValue("help").stringValue(), net::mirrorBaseURL().absoluteString() + "help/index.html");
}

}  // namespace
}  // namespace cloud
