/*
 * Drives the shared connection object with a fake reachability source and records what reaches its
 * alert handler.
 */
#include "wickbase/internet_connection.h"

#include <gtest/gtest.h>

#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/net/network_monitor.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace wickbase;

TEST(MRWInternetConnectionTest, AnswersFromTheMonitorAndAlertsOnlyWhenAskedAndOffline) {
  testsupport::TempDir home;
  core::Paths::setHome(home.str());
  ASSERT_TRUE(core::writeFileAtomically(home.file("settings.json"), R"({"content_server_url": "https://cdn.test/"})"));
  core::Settings::resetForTesting();
  // The test keeps this pointer so that it can switch the monitor's answer later; it starts
  // online.
  auto source = std::make_shared<net::FakeReachability>(true);
  net::NetworkMonitor::resetForTesting(source);

  auto& connection = MRWInternetConnection::sharedInstance();
  std::vector<std::pair<std::string, int>> shown;
  connection.setAlertHandler([&](const std::string& message, int type) { shown.emplace_back(message, type); });
  EXPECT_TRUE(connection.isInternetConnected());
  EXPECT_TRUE(connection.checkInternetConnectionWithNoInternetAlert(true));
  source->set(false);
  EXPECT_FALSE(connection.checkInternetConnectionWithNoInternetAlert(false));
  // Neither the online check that asked for an alert nor the offline one that did not has shown
  // anything.
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(connection.checkInternetConnectionWithNoInternetAlert(true));
  // Shown without a look at the connection state, with type 4 passed through unchanged.
  connection.showAlertMessage("Text input limit exceeded.", 4);
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, int>>{
                       {"No Internet Connection", MRWInternetConnection::kNoInternetMessageType},
                       {"Text input limit exceeded.", 4}}));
  // The handler refers to the local vector and the instance outlives this test, so it must be
  // removed before the vector goes.
  connection.setAlertHandler(nullptr);
  core::Settings::resetForTesting();
}

}  // namespace
