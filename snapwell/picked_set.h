#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "snapwell/media.h"

namespace snapwell {

// The picker's picked items keyed by asset identifier, yielded in the order they were picked:
// a limit reached by select-all keeps the first picks, not an arbitrary subset.
class PickedSet {
public:
  // A new identifier goes to the end; a known one keeps its place and takes the new record.
  void insert(const std::string& identifier, MediaPtr record);
  bool erase(const std::string& identifier);
  bool contains(const std::string& identifier) const { return index_.contains(identifier); }
  MediaPtr find(const std::string& identifier) const;
  size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  void clear();
  std::vector<MediaPtr> values() const;
  const std::vector<std::string>& identifiers() const { return order_; }

private:
  std::vector<std::string> order_;
  std::unordered_map<std::string, MediaPtr> index_;
};

// Whether one more item may be picked: the count and the limit compare as unsigned 64-bit
// numbers, so a negative limit never blocks and 0 blocks everything.
bool canSelectMedia(size_t pickedCount, long limit);

}  // namespace snapwell
