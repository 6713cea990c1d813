/*
 * Flips a fake reachability source twice and follows each change through the platform monitor up
 * to the picker's monitor and its notification.
 */
#include "snapwell/network_monitor.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/notification_center.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/net/network_monitor.h"
#include "testsupport/temp_dir.h"

namespace snapwell {
namespace {

// The picker's monitor answers what the process's platform monitor answers and posts its own
// notification when that changes.
TEST(NetworkMonitorTest, FollowsThePlatformMonitorAndPostsChanges) {
  core::Clock::useVirtual();
  testsupport::TempDir home;
  core::Paths::setHome(home.str());
  // The file is in place before the settings are reset, so that they are next read from the
  // temporary home.
  ASSERT_TRUE(core::writeFileAtomically(home.file("settings.json"), R"({"content_server_url": "https://cdn.test/"})"));
  core::Settings::resetForTesting();
  auto source = std::make_shared<net::FakeReachability>(true);
  net::NetworkMonitor::resetForTesting(source);
  // Done after the fake is installed, so that shared() below builds a new monitor that observes
  // the fake.
  NetworkMonitor::setSharedForTesting(nullptr);

  int posts = 0;
  // Only its address matters: it is the key for removing the observer.
  int owner = 0;
  core::NotificationCenter::defaultCenter().addObserver(
      kNetworkReachabilityDidChangeNotification, nullptr, [&](const core::Notification&) { ++posts; }, &owner);
  auto monitor = NetworkMonitor::shared();
  EXPECT_TRUE(monitor->isReachable());
  source->set(false);
  // The change is told on the main queue, so the count is right only after the queue has run.
  core::Clock::current().runUntilIdle();
  EXPECT_FALSE(monitor->isReachable());
  EXPECT_EQ(posts, 1);
  source->set(true);
  core::Clock::current().runUntilIdle();
  EXPECT_TRUE(monitor->isReachable());
  EXPECT_EQ(posts, 2);

  // The callback writes to the local posts, so it must be gone before the test returns.
  core::NotificationCenter::defaultCenter().removeObserversFor(&owner);
  NetworkMonitor::setSharedForTesting(nullptr);
  net::NetworkMonitor::resetForTesting();
  core::Settings::resetForTesting();
}

}  // namespace
}  // namespace snapwell
