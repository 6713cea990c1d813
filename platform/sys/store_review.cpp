/*
 * Hands out one shared review object from a mutex-guarded slot, with a default that only writes to
 * the log.
 */
#include "platform/sys/store_review.h"

#include <mutex>

#include "platform/core/log.h"

namespace sys {

namespace {
std::mutex sharedMutex;
std::shared_ptr<StoreReview>& sharedSlot() {
  static std::shared_ptr<StoreReview> review;
  return review;
}
}  // namespace

std::shared_ptr<StoreReview> StoreReview::shared() {
  std::lock_guard lock(sharedMutex);
  auto& slot = sharedSlot();
  // Filled on first use and again after setShared(nullptr). The returned reference keeps an object
  // alive even if it is replaced meanwhile.
  if (!slot) slot = std::make_shared<LoggingStoreReview>();
  return slot;
}

void StoreReview::setShared(std::shared_ptr<StoreReview> review) {
  std::lock_guard lock(sharedMutex);
  sharedSlot() = std::move(review);
}

void LoggingStoreReview::requestReview() { core::log("Store review requested: there is no store on this system"); }

}  // namespace sys
