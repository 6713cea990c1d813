/*
 * Keeps a list of observers and delivers each posted notification to those whose name and sender
 * filters match. The mutex guards the list and the alive flags but is not held by post while a
 * block runs, so blocks may call back into the center.
 */
#include "platform/core/notification_center.h"

#include <algorithm>

namespace core {

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never deleted, so it stays usable while other static objects are being destroyed at exit.
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, const void* object, Block block,
                                                          const void* owner) {
  std::lock_guard lock(mutex_);
  Entry e;
  e.token = next_++;
  e.name = std::move(name);
  e.object = object;
  e.owner = owner;
  // Shared with the snapshots in post, so a block that removes its own entry is not destroyed
  // while it runs.
  e.block = std::make_shared<Block>(std::move(block));
  e.alive = std::make_shared<bool>(true);
  entries_.push_back(std::move(e));
  return entries_.back().token;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; });
  if (it == entries_.end()) return;
  *it->alive = false;
  entries_.erase(it);
}

void NotificationCenter::removeObserversFor(const void* owner) {
  // Null marks observers added without an owner; going on would remove all of those.
  if (!owner) return;
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) {
    if (e.owner != owner) return false;
    *e.alive = false;
    return true;
  });
}

void NotificationCenter::post(std::string name, const void* object, Value userInfo) {
  post(Notification{std::move(name), object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& n) {
  // Deliver to a snapshot; the alive flag skips observers removed while we deliver.
  std::vector<std::pair<std::shared_ptr<Block>, std::shared_ptr<bool>>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_) {
      // An empty name or a null object in the entry acts as a wildcard.
      if (!e.name.empty() && e.name != n.name) continue;
      if (e.object && e.object != n.object) continue;
      targets.emplace_back(e.block, e.alive);
    }
  }
  for (auto& [block, alive] : targets) {
    bool stillThere;
    {
      // Read again before each call, since an earlier block may have removed this observer.
      std::lock_guard lock(mutex_);
      stillThere = *alive;
    }
    if (stillThere && *block) (*block)(n);
  }
}

size_t NotificationCenter::observerCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace core
