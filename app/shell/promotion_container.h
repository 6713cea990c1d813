#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/promotion.h"
#include "platform/core/url.h"

namespace cloud {
class Database;
class DataSnapshot;
}  // namespace cloud
namespace net {
class ImageLoader;
}

namespace sonvelle {

using PromotionList = std::vector<std::shared_ptr<Promotion>>;

// Reads the promotion cards from the realtime database, once and then on every change.
// Completions run on the main thread; nullopt when the node does not exist.
class PromotionContainer {
public:
  using Completion = std::function<void(const std::optional<PromotionList>& promotions)>;

  static PromotionContainer& shared();
  static std::string chieldPath() { return "Promotion/Promotions"; }

  // One read; waits for the first three cards' images, prefetches the rest, then completes.
  void readOnce(Completion completion);
  // The current list at once and after every change, for the life of the process.
  void read(Completion completion);
  // readOnce, then the once-completion, then read with the change-completion.
  void readOnce(Completion once, Completion onChange);

  net::ImageLoader& imageFetchManager();

  // The cards a snapshot holds that may show now, in order; each shown card's image address
  // goes to `prefetch` when given.
  static PromotionList promotionsFrom(const cloud::DataSnapshot& snapshot, std::vector<core::URL>* prefetch);

  // Tests: another database or loader (null: the process's own).
  void setDatabase(std::shared_ptr<cloud::Database> database) { database_ = std::move(database); }
  void setImageFetchManager(std::shared_ptr<net::ImageLoader> loader) { loader_ = std::move(loader); }

private:
  std::shared_ptr<cloud::Database> database();
  std::shared_ptr<cloud::Database> database_;
  std::shared_ptr<net::ImageLoader> loader_;
};

}  // namespace sonvelle
