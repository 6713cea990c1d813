/*
 * Checks the monitor with a fake source whose state the tests switch by hand, and the netlink
 * source against the real kernel. Posted reports wait until the test runs the clock until idle,
 * which lets a test look at the moment between a change and its delivery.
 */
#include "platform/net/network_monitor.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "testsupport/temp_dir.h"

namespace net {
namespace {

class NetworkMonitorTest : public ::testing::Test {
protected:
  void SetUp() override {
    core::Paths::setHome(home_.str());
    core::Settings::resetForTesting();
  }
  void TearDown() override { core::Settings::resetForTesting(); }
  testsupport::TempDir home_;
};

TEST_F(NetworkMonitorTest, WithAServerChangesArePostedOnTheMainQueueOnce) {
  // Without a server address the monitor counts as reachable whatever the source says, and no
  // change would be reported. The address is written before the monitor is built, since its
  // constructor already reads the setting.
  ASSERT_TRUE(core::writeFileAtomically(home_.file("settings.json"), R"({"content_server_url": "https://cdn.test/"})"));
  auto source = std::make_shared<FakeReachability>(true);
  NetworkMonitor::resetForTesting(source);
  auto& monitor = NetworkMonitor::shared();
  std::vector<bool> seen;
  monitor.addObserver([&](bool reachable) {
    EXPECT_TRUE(core::Queue::isMain());
    seen.push_back(reachable);
  });
  EXPECT_TRUE(monitor.isReachable());
  source->set(false);
  source->set(false);  // no change, no second report
  EXPECT_FALSE(monitor.isReachable());
  core::Clock::current().runUntilIdle();
  source->set(true);
  core::Clock::current().runUntilIdle();
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(NetworkMonitorTest, TheMirrorIsAlwaysReachable) {
  // The source says down, so a true answer can only come from the mirror rule.
  auto source = std::make_shared<FakeReachability>(false);
  NetworkMonitor::resetForTesting(source);
  EXPECT_TRUE(NetworkMonitor::shared().isReachable());
}

TEST_F(NetworkMonitorTest, AReplacedMonitorIsFreedAndItsPendingChangeDropped) {
  ASSERT_TRUE(core::writeFileAtomically(home_.file("settings.json"), R"({"content_server_url": "https://cdn.test/"})"));
  auto source = std::make_shared<FakeReachability>(true);
  NetworkMonitor::resetForTesting(source);
  int calls = 0;
  NetworkMonitor::shared().addObserver([&](bool) { ++calls; });
  source->set(false);  // posted, not yet delivered
  std::weak_ptr<FakeReachability> held = source;
  // Leaves the monitor as the source's last owner, so the expired pointer below proves that the
  // monitor itself was freed.
  source.reset();

  NetworkMonitor::resetForTesting(std::make_shared<FakeReachability>(true));
  EXPECT_TRUE(held.expired());  // the old monitor let go of its source
  core::Clock::current().runUntilIdle();
  EXPECT_EQ(calls, 0);
}

// The answer is ignored because it depends on the machine; the test passes if stop() can wake and
// join the watcher.
TEST(NetlinkReachability, AnswersAndStopsCleanly) {
  NetlinkReachability source;
  source.start([] {});
  (void)source.reachable();
  source.stop();
}

}  // namespace
}  // namespace net
