/*
 * Builds the lists of effects and filters from database events and hands an effect's frames to the
 * renderer. An event enters at handleCatalogueValue, which rebuilds the effects from the built-ins
 * plus the entries, takes over the filter data and then runs the stored completions. The effect
 * list is replaced as a whole under listMutex_, so a reader on another thread keeps its own
 * snapshot while the next list is built. The remaining state has no lock and belongs to the main
 * thread. Once a "Filter" list has arrived the catalogue counts as loaded, and observeCatalogue
 * takes no more completions.
 */
#include "app/clip-editor/ai_effects_data_manager.h"

#include <cmath>

#include "app/clip-editor/effect_archive_address.h"
#include "app/clip-editor/theme_unzipper.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "reelforge/effects/effect_selector.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {

namespace {

// Guards only the gShared pointer, not the state of the manager behind it.
std::mutex gSharedMutex;
std::shared_ptr<AIEffectsDataManager> gShared;

using Description = AIEffectViewModel::Description;

// The fields not named here keep their defaults: not downloadable, no address and no second
// sequence.
Description builtIn(std::string name, reelforge::EffectType type, std::string seq1Name, int64_t seq1Count) {
  return Description{.name = std::move(name), .type = type, .seq1Name = std::move(seq1Name), .seq1Count = seq1Count};
}

std::optional<int64_t> integerOf(const core::Value* value) {
  if (!value) return std::nullopt;
  if (value->isInteger()) return value->intValue();
  // A number may arrive as a real: 36.0 is taken as 36, while 36.5 is refused. Below 1e15 a double
  // holds whole numbers exactly, and the bound also shuts out infinity, which equals its own
  // floor.
  if (value->isReal() && std::floor(value->doubleValue()) == value->doubleValue() &&
      std::abs(value->doubleValue()) < 1e15)
    return value->intValue();
  return std::nullopt;
}

std::optional<bool> flagOf(const core::Value* value) {
  if (!value) return std::nullopt;
  if (value->isBool()) return value->boolValue();
  auto number = integerOf(value);
  // An empty optional equals neither 0 nor 1, so text, fractions and numbers such as 2 all end in
  // nothing.
  if (number == 0 || number == 1) return *number == 1;
  return std::nullopt;
}

// One "AI_Effect_URL" entry; nothing for an entry the format does not allow.
std::optional<Description> effectEntry(const core::Value& entry) {
  if (!entry.isDictionary()) return std::nullopt;
  const core::Value* name = entry.find("Name");
  const core::Value* server = entry.find("ServerURL");
  const core::Value* seq1Name = entry.find("seq1Name");
  const auto hasSubdirectory = flagOf(entry.find("hasSubdirectory"));
  const auto seq1Count = integerOf(entry.find("seq1Count"));
  if (!name || !name->isString() || !server || !server->isString() || !seq1Name || !seq1Name->isString() ||
      !hasSubdirectory || !seq1Count || *seq1Count < 1)
    return std::nullopt;
  // The second sequence is optional, so a value of the wrong type counts as absent: a name of 7
  // becomes empty and a count of "many" becomes 1. A wrong type in a required field drops the
  // entry above.
  const core::Value* seq2NameValue = entry.find("seq2Name");
  std::string seq2Name = seq2NameValue && seq2NameValue->isString() ? seq2NameValue->stringValue() : "";
  // The prefixes come from the database and become part of frame file names, so one like "../x"
  // drops the whole entry.
  if (!isSafeSequencePrefix(seq1Name->stringValue()) || !isSafeSequencePrefix(seq2Name)) return std::nullopt;
  const auto seq2Count = integerOf(entry.find("seq2Count"));
  // An address that effectArchiveURL refuses does not drop the entry: the record is made with
  // downloadURL empty.
  return Description{.name = name->stringValue(),
                     .type = reelforge::EffectSelector::getTypeFromEffectName(name->stringValue()),
                     .isDownloadable = true,
                     .hasSubdirectory = *hasSubdirectory,
                     .downloadURL = effectArchiveURL(server->stringValue()),
                     .seq1Name = seq1Name->stringValue(),
                     .version = 1.0f,
                     .seq1Count = *seq1Count,
                     .seq2Name = std::move(seq2Name),
                     .seq2Count = seq2Count && *seq2Count >= 1 ? *seq2Count : 1};
}

}  // namespace

std::shared_ptr<AIEffectsDataManager> AIEffectsDataManager::shared() {
  // Held while the manager is made and registered, so two first callers cannot create two. The
  // mutex is not recursive: nothing called under it may call shared().
  std::lock_guard lock(gSharedMutex);
  if (!gShared) {
    gShared = std::shared_ptr<AIEffectsDataManager>(new AIEffectsDataManager(cloud::Database::shared()->reference()));
    gShared->registerWithDataController();
  }
  return gShared;
}

void AIEffectsDataManager::setShared(std::shared_ptr<AIEffectsDataManager> manager) {
  std::lock_guard lock(gSharedMutex);
  gShared = std::move(manager);
}

void AIEffectsDataManager::resetForTesting() { setShared(nullptr); }

// Leaves the shared manager untouched; a test that wants this one to be shared must also call
// setShared.
std::shared_ptr<AIEffectsDataManager> AIEffectsDataManager::create(std::optional<cloud::DatabaseReference> ref) {
  auto manager = std::shared_ptr<AIEffectsDataManager>(new AIEffectsDataManager(std::move(ref)));
  manager->registerWithDataController();
  return manager;
}

// The list starts empty rather than null, so readers can dereference it before anything is loaded.
AIEffectsDataManager::AIEffectsDataManager(std::optional<cloud::DatabaseReference> ref)
    : ref_(std::move(ref)), arrEffectViewModels_(std::make_shared<const EffectList>()) {
  dummyOnlineModel_ = AIEffectViewModel::make(Description{.name = "Dummy Online Model",
                                                          .type = reelforge::EffectType::colorful,
                                                          .isDownloadable = true,
                                                          .seq1Name = "",
                                                          .seq1Count = 1});
}

// Kept out of the constructor because shared_from_this works only once a shared_ptr owns the
// manager.
void AIEffectsDataManager::registerWithDataController() {
  auto facade = SNVLDataController::sharedInstance();
  if (auto dataController = facade ? facade->getDataController() : nullptr)
    dataController->setAiEffectsDownloadDelegate(shared_from_this());
}

void AIEffectsDataManager::publish(EffectList list) {
  // The new list is allocated before the lock is taken, so a reader waits only for the pointer
  // swap.
  auto value = std::make_shared<const EffectList>(std::move(list));
  std::lock_guard lock(listMutex_);
  arrEffectViewModels_ = std::move(value);
}

// The returned pointer keeps its list alive even if a newer one is published while the caller is
// still looping over it.
std::shared_ptr<const AIEffectsDataManager::EffectList> AIEffectsDataManager::arrEffectViewModels() const {
  std::lock_guard lock(listMutex_);
  return arrEffectViewModels_;
}

void AIEffectsDataManager::loadBuiltInEffects() {
  // New records are made at each call, so an observer set on an earlier record does not carry over
  // to its successor.
  EffectList list;
  list.push_back(AIEffectViewModel::make(builtIn("Polygon", reelforge::EffectType::polygon, "poly", 30)));
  list.push_back(AIEffectViewModel::make(builtIn("Clone", reelforge::EffectType::clone, "", 1)));
  list.push_back(AIEffectViewModel::make(builtIn("Pink Echo", reelforge::EffectType::pinkEcho, "", 1)));
  // Unpacking comes before publishing, so this call does not announce Polygon before its frames
  // have been dealt with.
  ThemeUnzipper::unzip(list);
  publish(std::move(list));
}

void AIEffectsDataManager::loadRequiredAIEffectsData() {
  loadBuiltInEffects();
  if (isfirebaseDataLoaded_) return;
  subscribe([] { core::log("AIEffectsDataManager => database data arrived"); });
}

void AIEffectsDataManager::observeCatalogue(std::function<void()> completion) {
  if (isfirebaseDataLoaded_) return;
  subscribe(std::move(completion));
}

void AIEffectsDataManager::subscribe(std::function<void()> completion) {
  // Stored as a copy because the same function may be run just below. Stored completions are not
  // removed: they run again after each later event.
  if (completion) completions_.push_back(completion);
  // The catalogue already handled is the current one: the caller need not wait for a change.
  if (eventHandled_ && completion) completion();
  if (subscribed_ || !ref_) return;
  // Set before the call below, so a value delivered during that call cannot lead to a second
  // subscription.
  subscribed_ = true;
  // The subscription must not keep the manager alive; an event that arrives after its end is
  // dropped.
  std::weak_ptr<AIEffectsDataManager> weak = weak_from_this();
  ref_->observeValue([weak](const cloud::DataSnapshot& snapshot) {
    if (auto self = weak.lock()) self->handleCatalogueValue(snapshot.value());
  });
}

void AIEffectsDataManager::handleCatalogueValue(const core::Value& value) {
  static const core::Value kEmpty = core::Value::dictionary();
  // Anything but a dictionary is treated as an empty one: the lists stay as they were, yet the
  // event counts as handled and the completions run. The empty value is static because only a
  // reference is held.
  const core::Value& catalogue = value.isDictionary() ? value : kEmpty;
  core::log("Server Data {}", core::serializeJSON(catalogue));
  if (catalogue.size() > 0) {
    if (const core::Value* effects = catalogue.find("AI_Effect_URL"); effects && effects->isArray()) {
      core::log("{}", core::serializeJSON(*effects));
      parseEffectList(*effects);
    }
    if (const core::Value* filterURLs = catalogue.find("FilterURL")) {
      for (const auto& entry : filterURLs->arrayValue())
        if (const core::Value* url = entry.find("URL"); url && url->isString()) filterURL_ = url->stringValue();
    }
    if (const core::Value* filters = catalogue.find("Filter"); filters && filters->isArray()) {
      parseFilterList(*filters);
      // Only a "Filter" array, even an empty one, marks the catalogue as loaded; effects alone do
      // not. The delegate is called after the new filters are in place.
      isfirebaseDataLoaded_ = true;
      if (auto delegate = loadFilterDataDelegate.lock()) delegate->loadFilterData();
    }
  }
  // Set before the completions run, so one that subscribes again finds this event already handled.
  eventHandled_ = true;
  // A completion may subscribe again: run a copy.
  const auto completions = completions_;
  for (const auto& completion : completions) completion();
}

void AIEffectsDataManager::parseEffectList(const core::Value& entries) {
  // Each event starts again from the built-ins, so an effect no longer in the catalogue disappears
  // from the list.
  loadBuiltInEffects();
  // The published list is const, so the additions go into a copy; the records themselves are
  // shared.
  EffectList list = *arrEffectViewModels();
  EffectList toCheck;
  for (const auto& entry : entries.arrayValue()) {
    auto description = effectEntry(entry);
    if (!description) {
      core::log("AIEffectsDataManager => skipped a malformed effect entry {}", core::serializeJSON(entry));
      continue;
    }
    auto record = AIEffectViewModel::make(std::move(*description));
    record->printThemeInfo();
    list.push_back(record);
    // Records not yet installed are left out here, as their archives are unpacked by the record
    // itself when its download ends.
    if (record->isInstalled()) toCheck.push_back(record);
  }
  ThemeUnzipper::unzip(toCheck);
  core::log("Total themes {}", list.size());
  publish(std::move(list));
}

void AIEffectsDataManager::parseFilterList(const core::Value& entries) {
  std::vector<FilterViewModel> filters;
  for (const auto& entry : entries.arrayValue()) {
    const core::Value* name = entry.find("Name");
    const auto count = integerOf(entry.find("seqCount"));
    // A count of 0 is allowed for a filter, whereas an effect's first sequence needs at least 1.
    if (!name || !name->isString() || !count || *count < 0) {
      core::log("AIEffectsDataManager => skipped a malformed filter entry {}", core::serializeJSON(entry));
      continue;
    }
    filters.push_back({name->stringValue(), *count});
  }
  arrFilterViewModels_ = std::move(filters);
}

std::shared_ptr<reelforge::EffectModel> AIEffectsDataManager::getImageUrl(const std::string& effectName) {
  const auto list = arrEffectViewModels();
  // The first match wins and the built-ins stand first, so a catalogue entry named "Clone" cannot
  // replace the built-in one. The comparison is case sensitive.
  for (const auto& record : *list) {
    if (record->name != effectName) continue;
    return std::make_shared<reelforge::EffectModel>(record->name, record->resourceFolderURL(), record->hasSubdirectory,
                                                    record->seq1Name, record->seq1Count, record->seq2Name,
                                                    record->seq2Count);
  }
  return nullptr;
}

}  // namespace sonvelle
