/*
 * Keeps the picking order in a vector and the records in a map, with the same identifiers in both,
 * so that values() can use at() without a check.
 */
#include "snapwell/picked_set.h"

#include <algorithm>
#include <cstdint>

namespace snapwell {

void PickedSet::insert(const std::string& identifier, MediaPtr record) {
  // Must come before the write to the map, after which each identifier would look known and never
  // enter order_.
  if (!index_.contains(identifier)) order_.push_back(identifier);
  index_[identifier] = std::move(record);
}

bool PickedSet::erase(const std::string& identifier) {
  // The map answers quickly whether there is anything to remove; the vector is searched only then.
  if (!index_.erase(identifier)) return false;
  std::erase(order_, identifier);
  return true;
}

MediaPtr PickedSet::find(const std::string& identifier) const {
  auto it = index_.find(identifier);
  return it == index_.end() ? nullptr : it->second;
}

void PickedSet::clear() {
  order_.clear();
  index_.clear();
}

std::vector<MediaPtr> PickedSet::values() const {
  std::vector<MediaPtr> records;
  records.reserve(order_.size());
  for (const auto& id : order_) records.push_back(index_.at(id));
  return records;
}

bool canSelectMedia(size_t pickedCount, long limit) {
  // Widened with its sign first, since long may have 32 bits: -1 becomes 2^64 - 1, above a real
  // count.
  return static_cast<uint64_t>(pickedCount) < static_cast<uint64_t>(static_cast<int64_t>(limit));
}

}  // namespace snapwell
