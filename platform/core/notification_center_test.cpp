/*
 * Checks which observers a post reaches and in what order, including when the list changes during
 * delivery. Each test makes its own center, so nothing registered here carries over to another
 * test.
 */
#include "platform/core/notification_center.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core {
namespace {

TEST(NotificationCenter, DeliversInRegistrationOrderWithObjectFilter) {
  NotificationCenter center;
  std::vector<std::string> seen;
  // Only the addresses matter: they serve as sender identities and the values are never read.
  int sender = 0, otherSender = 0;
  center.addObserver("Changed", nullptr,
                     [&](const Notification& n) { seen.push_back("any:" + n.userInfo["k"].stringValue()); });
  center.addObserver("Changed", &sender, [&](const Notification&) { seen.push_back("sender"); });
  center.addObserver("", nullptr, [&](const Notification& n) { seen.push_back("all:" + n.name); });
  center.addObserver("Other", nullptr, [&](const Notification&) { seen.push_back("other"); });

  Value info;
  info["k"] = "v";
  center.post("Changed", &sender, info);
  EXPECT_EQ(seen, (std::vector<std::string>{"any:v", "sender", "all:Changed"}));
  seen.clear();
  // A different sender skips the filtered observer, and without user info the key "k" reads as an
  // empty string.
  center.post("Changed", &otherSender);
  EXPECT_EQ(seen, (std::vector<std::string>{"any:", "all:Changed"}));
}

TEST(NotificationCenter, RemovalDuringDelivery) {
  NotificationCenter center;
  std::vector<int> seen;
  // Captured by reference, because both tokens are assigned only after the first block has been
  // created.
  NotificationCenter::Token self = 0, victim = 0;
  self = center.addObserver("N", nullptr, [&](const Notification&) {
    seen.push_back(1);
    center.removeObserver(self);    // removes itself
    center.removeObserver(victim);  // and one that has not had its turn
    center.addObserver("N", nullptr, [&](const Notification&) { seen.push_back(4); });  // from next post
  });
  victim = center.addObserver("N", nullptr, [&](const Notification&) { seen.push_back(2); });
  center.addObserver("N", nullptr, [&](const Notification&) { seen.push_back(3); });
  center.post("N");
  // The second observer was removed before its turn, and the one added during delivery is not in
  // the snapshot.
  EXPECT_EQ(seen, (std::vector<int>{1, 3}));
  seen.clear();
  center.post("N");
  // The first observer is gone, so nothing adds another 4; the one added earlier stands last in
  // the list.
  EXPECT_EQ(seen, (std::vector<int>{3, 4}));
}

TEST(NotificationCenter, WholesaleRemovalByOwner) {
  NotificationCenter center;
  int owner = 0, a = 0, b = 0;
  center.addObserver(
      "N", nullptr, [&](const Notification&) { ++a; }, &owner);
  center.addObserver(
      "M", nullptr, [&](const Notification&) { ++a; }, &owner);
  center.addObserver("N", nullptr, [&](const Notification&) { ++b; });
  // One call drops both of the owner's entries although their names differ, and leaves the
  // ownerless one.
  center.removeObserversFor(&owner);
  center.post("N");
  center.post("M");
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(center.observerCount(), 1u);
  center.removeObserver(12345);  // unknown token: nothing happens
  EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace
}  // namespace core
