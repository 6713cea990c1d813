#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/clip-editor/ai_effects_data_manager.h"
#include "app/clip-editor/filter_catalogue.h"
#include "app/services/clip_editor_link.h"

namespace sonvelle {

// The clip editor's filter catalogue read from the process's effect catalogue: its filter
// categories' counts in order, its filter base address, and its "filter list rebuilt" call
// passed on to the listener. The catalogue is looked up on every call, so a catalogue replaced
// later (tests) is the one read.
class EffectFilterCatalogue : public FilterCatalogue,
                              public LoadFilterDataDelegate,
                              public std::enable_shared_from_this<EffectFilterCatalogue> {
public:
  bool isfirebaseDataLoaded() const override { return AIEffectsDataManager::shared()->isfirebaseDataLoaded(); }
  std::vector<int64_t> filterCounts() const override;
  std::optional<std::string> filterURL() const override { return AIEffectsDataManager::shared()->filterURL(); }
  // Becomes the catalogue's filter delegate (one at a time, as the catalogue holds one).
  void setLoadFilterDataListener(std::function<void()> listener) override;
  void loadFilterData() override;

private:
  std::function<void()> listener_;
};

// The store's and the facade's link to the clip editor: the lookup images' base address is the
// effect catalogue's.
class EffectCatalogueClipEditorLink : public ClipEditorLink {
public:
  std::optional<std::string> filterURL() override { return AIEffectsDataManager::shared()->filterURL(); }
};

// Registers both with the clip editor and the services.
void registerEffectFilterCatalogue();

}  // namespace sonvelle
