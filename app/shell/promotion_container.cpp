/*
 * Reads the promotion node, turns its entries into cards and hands on those that may show. The
 * single read holds its completion until the first few background images have ended, then starts
 * the prefetch; the continuous read answers without waiting for images. The combined form chains
 * the two, so the change observer is registered after the first answer has been delivered.
 */
#include "app/shell/promotion_container.h"

#include <algorithm>

#include "platform/cloud/database.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/net/image_loader.h"

namespace sonvelle {

namespace {

constexpr size_t kAwaitedImages = 3;

// The entries of the node in order: a list as it is, a keyed record by its keys as text.
std::vector<core::Value> entriesOf(const core::Value& value) {
  if (value.isArray()) return value.arrayValue();
  std::vector<core::Value> entries;
  if (value.isDictionary())
    for (const auto& [key, entry] : value.dictionaryValue()) entries.push_back(entry);  // std::map: text order
  return entries;
}

}  // namespace

PromotionContainer& PromotionContainer::shared() {
  static PromotionContainer container;
  return container;
}

std::shared_ptr<cloud::Database> PromotionContainer::database() {
  return database_ ? database_ : cloud::Database::shared();
}

net::ImageLoader& PromotionContainer::imageFetchManager() { return loader_ ? *loader_ : net::ImageLoader::shared(); }

PromotionList PromotionContainer::promotionsFrom(const cloud::DataSnapshot& snapshot,
                                                 std::vector<core::URL>* prefetch) {
  PromotionList result;
  for (const auto& entry : entriesOf(snapshot.value())) {
    // Plain values such as "a" or 2 are skipped without affecting their neighbours.
    if (!entry.isDictionary()) continue;
    auto promotion = Promotion::initWithInfo(entry);
    if (!promotion->shouldAddPromotion()) continue;
    result.push_back(promotion);
    // Dereferencing bgContentLink relies on shouldAddPromotion having required it. An address that
    // does not parse keeps its card in the result but adds nothing here, so the two lists can
    // differ in length.
    if (prefetch)
      if (auto url = core::URL::fromString(*promotion->bgContentLink)) prefetch->push_back(*url);
  }
  return result;
}

void PromotionContainer::readOnce(Completion completion) {
  database()
      ->reference()
      .child(chieldPath())
      .observeSingleEvent([this, completion](const cloud::DataSnapshot& snapshot) {
        if (!snapshot.exists()) {
          if (completion) completion(std::nullopt);
          return;
        }
        std::vector<core::URL> prefetch;
        auto promotions = promotionsFrom(snapshot, &prefetch);
        // Captures copies because it may run after this callback has returned. The prefetch list
        // includes the awaited cards' addresses too.
        auto finish = [this, completion, promotions, prefetch] {
          core::log("all done");
          imageFetchManager().prefetch(prefetch);
          if (completion) completion(promotions);
        };
        size_t awaited = std::min(kAwaitedImages, promotions.size());
        // With no cards there is no image answer to trigger finish, so it is queued directly;
        // otherwise the caller would never hear back.
        if (awaited == 0) return core::Queue::main().async(finish);
        // Image completions arrive on the main thread, so a plain counter is enough.
        auto left = std::make_shared<size_t>(awaited);
        // The counter starts at the full number, so a fetch that answers at once inside this loop
        // cannot finish early. Failed images count as well: with five cards, three answers of
        // whatever outcome complete the read.
        for (size_t i = 0; i < awaited; ++i)
          promotions[i]->asynchFetch([left, finish](std::shared_ptr<ui::Image>) {
            if (--*left == 0) finish();
          });
      });
}

void PromotionContainer::read(Completion completion) {
  database()->reference().child(chieldPath()).observeValue([completion](const cloud::DataSnapshot& snapshot) {
    if (!completion) return;
    if (!snapshot.exists()) return completion(std::nullopt);
    completion(promotionsFrom(snapshot, nullptr));
  });
}

void PromotionContainer::readOnce(Completion once, Completion onChange) {
  readOnce([this, once, onChange](const std::optional<PromotionList>& promotions) {
    if (once) once(promotions);
    read(onChange);
  });
}

}  // namespace sonvelle
