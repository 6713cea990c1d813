/*
 * Copies filter counts out of the shared effect catalogue on each call, and relays its rebuild
 * calls to one listener.
 */
#include "app/clip-editor/effect_filter_catalogue.h"

namespace sonvelle {

std::vector<int64_t> EffectFilterCatalogue::filterCounts() const {
  std::vector<int64_t> counts;
  for (const auto& category : AIEffectsDataManager::shared()->arrFilterViewModels())
    counts.push_back(category.numberOfElement);
  return counts;
}

void EffectFilterCatalogue::setLoadFilterDataListener(std::function<void()> listener) {
  listener_ = std::move(listener);
  // weak_from_this() is empty unless a shared_ptr owns this object, as make_shared in
  // registerEffectFilterCatalogue() arranges.
  AIEffectsDataManager::shared()->loadFilterDataDelegate = weak_from_this();
}

void EffectFilterCatalogue::loadFilterData() {
  if (listener_) listener_();
}

void registerEffectFilterCatalogue() {
  FilterCatalogue::setShared(std::make_shared<EffectFilterCatalogue>());
  ClipEditorLink::setShared(std::make_shared<EffectCatalogueClipEditorLink>());
}

}  // namespace sonvelle
