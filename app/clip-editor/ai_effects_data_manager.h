#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/clip-editor/ai_effect_view_model.h"
#include "app/clip-editor/filter_view_model.h"
#include "platform/cloud/database.h"
#include "platform/core/value.h"
#include "reelforge/effects/ai_effects_download_delegate.h"

namespace sonvelle {

// The app's one catalogue of AI effects and downloadable filters, fed by the realtime
// database's "AI_Effect_URL", "FilterURL" and "Filter", and the renderer's source of an effect's
// frames (getImageUrl). Main thread, except getImageUrl, which any thread may call: each rebuilt
// effect list is published as one immutable value.
class AIEffectsDataManager : public reelforge::AIEffectsDownloadDelegate,
                             public std::enable_shared_from_this<AIEffectsDataManager> {
public:
  using EffectList = std::vector<std::shared_ptr<AIEffectViewModel>>;

  // Created on first use with the process's database, and registered with the facade's
  // DataController as its AI-effect provider.
  static std::shared_ptr<AIEffectsDataManager> shared();
  static void setShared(std::shared_ptr<AIEffectsDataManager> manager);
  static void resetForTesting();
  // A manager on the given database root (tests); registered with the facade as well.
  static std::shared_ptr<AIEffectsDataManager> create(std::optional<cloud::DatabaseReference> ref);

  std::weak_ptr<LoadFilterDataDelegate> loadFilterDataDelegate;

  // Built-in effects (Polygon unpacked when its folder is missing), then the catalogue while it
  // is not loaded.
  void loadRequiredAIEffectsData();
  // While the catalogue is not loaded, the completion runs after every catalogue event (at once
  // too, when one has been handled already). One database subscription serves every caller.
  void observeCatalogue(std::function<void()> completion);
  // One catalogue event: the whole database value.
  void handleCatalogueValue(const core::Value& value);

  std::shared_ptr<reelforge::EffectModel> getImageUrl(const std::string& effectName) override;

  std::shared_ptr<const EffectList> arrEffectViewModels() const;
  const std::vector<FilterViewModel>& arrFilterViewModels() const { return arrFilterViewModels_; }
  const std::optional<std::string>& filterURL() const { return filterURL_; }
  bool isfirebaseDataLoaded() const { return isfirebaseDataLoaded_; }
  const std::shared_ptr<AIEffectViewModel>& dummyOnlineModel() const { return dummyOnlineModel_; }

private:
  explicit AIEffectsDataManager(std::optional<cloud::DatabaseReference> ref);
  void registerWithDataController();
  void loadBuiltInEffects();
  void parseEffectList(const core::Value& entries);
  void parseFilterList(const core::Value& entries);
  void subscribe(std::function<void()> completion);
  void publish(EffectList list);

  std::optional<cloud::DatabaseReference> ref_;
  mutable std::mutex listMutex_;
  std::shared_ptr<const EffectList> arrEffectViewModels_;
  std::vector<FilterViewModel> arrFilterViewModels_;
  std::optional<std::string> filterURL_;
  std::shared_ptr<AIEffectViewModel> dummyOnlineModel_;
  bool isfirebaseDataLoaded_ = false;
  bool subscribed_ = false;
  bool eventHandled_ = false;
  std::vector<std::function<void()>> completions_;
};

}  // namespace sonvelle
