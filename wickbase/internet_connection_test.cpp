#include "wickbase/internet_connection.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace wickbase;

TEST(MRWInternetConnectionTest, AnswersFromItsCheckAndAlertsOnlyWhenAskedAndOffline) {
  auto& connection = MRWInternetConnection::sharedInstance();
  auto fake = std::make_shared<FakeConnectivityCheck>(true);
  int alerts = 0;
  connection.setConnectivityCheck(fake);
  connection.setNoInternetAlertHandler([&] { ++alerts; });
  EXPECT_TRUE(connection.checkInternetConnectionWithNoInternetAlert(true));
  fake->online = false;
  EXPECT_FALSE(connection.checkInternetConnectionWithNoInternetAlert(false));
  EXPECT_EQ(alerts, 0);
  EXPECT_FALSE(connection.checkInternetConnectionWithNoInternetAlert(true));
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(fake->checks, 3);
  connection.setNoInternetAlertHandler(nullptr);
}

TEST(TcpConnectivityCheckTest, ConnectsToALoopbackListenerAndFailsWithoutOne) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  EXPECT_TRUE(TcpConnectivityCheck("127.0.0.1", port, 500).isOnline());
  close(fd);
  EXPECT_FALSE(TcpConnectivityCheck("127.0.0.1", port, 500).isOnline());
  EXPECT_FALSE(TcpConnectivityCheck("", 80).isOnline());
  EXPECT_FALSE(TcpConnectivityCheck("127.0.0.1", 0).isOnline());
}

}  // namespace
