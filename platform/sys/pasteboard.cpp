/*
 * Keeps copied text behind a replaceable store to which the board forwards reads and writes. The
 * store pointer is never null: the constructor, setStore and resetForTesting fall back to a new
 * memory store.
 */
#include "platform/sys/pasteboard.h"

namespace sys {

bool MemoryPasteboardStore::setText(const std::string& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
  ++writes;
  return true;
}

std::optional<std::string> MemoryPasteboardStore::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

Pasteboard::Pasteboard() : store_(std::make_shared<MemoryPasteboardStore>()) {}

Pasteboard& Pasteboard::generalPasteboard() {
  static Pasteboard board;
  return board;
}

void Pasteboard::setString(const std::string& text) { store_->setText(text); }
std::optional<std::string> Pasteboard::string() const { return store_->text(); }

void Pasteboard::setStore(std::shared_ptr<PasteboardStore> store) {
  // No text moves between stores: after a switch, string() returns whatever the new store holds,
  // which is nullopt for a new memory store.
  store_ = store ? std::move(store) : std::make_shared<MemoryPasteboardStore>();
}

void Pasteboard::resetForTesting() { store_ = std::make_shared<MemoryPasteboardStore>(); }

}  // namespace sys
