/*
 * Passes the catalogue root to a callback, either from the shared database or from values pushed
 * by hand.
 */
#include "app/music/music_catalogue_source.h"

#include "platform/cloud/database.h"

namespace sonvelle {

void DatabaseCatalogueSource::observeRoot(std::function<void(const core::Value&)> callback) {
  auto database = cloud::Database::shared();
  // Without a shared database, the callback is never called.
  if (!database) return;
  // Never removed: the catalogue lives as long as the process.
  database->reference().observeValue(
      [callback = std::move(callback)](const cloud::DataSnapshot& snapshot) { callback(snapshot.value()); });
}

void FakeCatalogueSource::observeRoot(std::function<void(const core::Value&)> callback) {
  ++observers;
  // A later observer replaces the earlier one.
  callback_ = std::move(callback);
}

void FakeCatalogueSource::push(const core::Value& root) {
  if (callback_) callback_(root);
}

}  // namespace sonvelle
