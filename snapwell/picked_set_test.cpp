/*
 * Checks the set's order through inserting, replacing and erasing, and the limit rule at its
 * edges, using records made from bare assets.
 */
#include "snapwell/picked_set.h"

#include <gtest/gtest.h>

namespace snapwell {
namespace {

MediaPtr record(const std::string& id) {
  auto asset = std::make_shared<photos::Asset>();
  asset->localIdentifier = id;
  return Media::initMediaWithPHAsset(asset);
}

// Reads the identifiers back from the records, so a record stored under the wrong key would show.
std::vector<std::string> ids(const PickedSet& set) {
  std::vector<std::string> out;
  for (auto& m : set.values()) out.push_back(m->getMediaIdentifier());
  return out;
}

TEST(PickedSetTest, YieldsInPickingOrderAndKeepsPlaceOnReplace) {
  PickedSet set;
  for (auto id : {"Z", "A", "M"}) set.insert(id, record(id));
  EXPECT_EQ(ids(set), (std::vector<std::string>{"Z", "A", "M"}));
  auto again = record("A");
  set.insert("A", again);
  EXPECT_EQ(set.size(), 3u);
  EXPECT_EQ(set.find("A"), again);
  EXPECT_EQ(ids(set), (std::vector<std::string>{"Z", "A", "M"}));
  EXPECT_TRUE(set.erase("Z"));
  EXPECT_FALSE(set.erase("Z"));
  // Erasing forgets the place: Z was first and now goes to the end.
  set.insert("Z", record("Z"));
  EXPECT_EQ(ids(set), (std::vector<std::string>{"A", "M", "Z"}));
}

TEST(PickedSetTest, LimitComparesUnsigned) {
  // Covers the step at the limit (2 of 3 passes, 3 of 3 does not), a limit of 0 and negative
  // limits, which as unsigned numbers exceed the counts given.
  struct {
    size_t count;
    long limit;
    bool allowed;
  } cases[] = {{0, 1, true},  {1, 1, false}, {2, 3, true},        {3, 3, false},
               {0, 0, false}, {0, -1, true}, {1000000, -1, true}, {5, -2, true}};
  for (const auto& c : cases) EXPECT_EQ(canSelectMedia(c.count, c.limit), c.allowed) << c.count << " of " << c.limit;
}

}  // namespace
}  // namespace snapwell
