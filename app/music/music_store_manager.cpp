/*
 * Keeps the music catalogue that screens read: tracks bundled with the app, joined by those a
 * catalogue source delivers. The shared instance loads the bundled list first, so there is
 * something to show before the source answers. Each answer then rebuilds the model from the
 * bundle, appends the cleaned server tracks, takes over the server's base address and posts a
 * notification telling listeners to read again.
 */
#include "app/music/music_store_manager.h"

#include <cstdio>
#include <mutex>

#include "app/music/mrw_fir_data_fetcher.h"
#include "app/music/track_address.h"
#include "platform/core/notification_center.h"
#include "platform/core/paths.h"
#include "platform/core/plist.h"

namespace sonvelle {

namespace {

std::mutex gSharedMutex;
std::shared_ptr<MusicStoreManager> gShared;
std::shared_ptr<MusicCatalogueSource> gTestSource;

void removeFirstEntry(core::Value& model) {
  core::Array* list = model["Tracks"].mutableArray();
  if (list && !list->empty()) list->erase(list->begin());
}

}  // namespace

// The lock covers only choosing the instance. A source answering inside init posts the
// notification, and a listener calling back here would otherwise lock the same non-recursive mutex
// twice.
std::shared_ptr<MusicStoreManager> MusicStoreManager::sharedInstance() {
  std::shared_ptr<MusicStoreManager> made;
  {
    std::lock_guard lock(gSharedMutex);
    if (gShared) return gShared;
    auto source = gTestSource ? gTestSource : std::make_shared<DatabaseCatalogueSource>();
    gShared = made = std::make_shared<MusicStoreManager>(source);
  }
  // Observation starts outside the lock: a source may answer at once.
  made->init();
  return made;
}

// Takes effect at the next sharedInstance call; existing holders keep their old manager.
void MusicStoreManager::resetForTesting(std::shared_ptr<MusicCatalogueSource> source) {
  std::lock_guard lock(gSharedMutex);
  gShared.reset();
  gTestSource = std::move(source);
}

MusicStoreManager::MusicStoreManager(std::shared_ptr<MusicCatalogueSource> source) : ref_(std::move(source)) {}

// Separate from the constructor because weak_from_this works only once a shared_ptr owns the
// object.
void MusicStoreManager::init() {
  musicStoreDataModel_ = core::Value::dictionary();
  laodDefaultMusics();
  loadFirebase();
}

core::Value MusicStoreManager::tracks() const {
  const core::Value& list = musicStoreDataModel_["Tracks"];
  return list.isArray() ? list : core::Value::array();
}

void MusicStoreManager::laodDefaultMusics() {
  musicStoreDataModel_ = core::Value::dictionary();
  core::Error error;
  auto list = core::readPlistFile(core::Paths::bundle() + "/sonvelle/DefaultMusics.plist", &error);
  core::Value model = list && list->isDictionary() ? *list : core::Value::dictionary();
  if (!list) std::fprintf(stderr, "DefaultMusics not readable: %s\n", error.message.c_str());
  if (!model["Tracks"].isArray()) model["Tracks"] = core::Value::array();
  removeFirstEntry(model);
  musicStoreDataModel_ = std::move(model);
}

void MusicStoreManager::loadFirebase() {
  if (!ref_) return;
  // Held weakly, so the source's callback neither keeps the manager alive nor touches one already
  // destroyed.
  std::weak_ptr<MusicStoreManager> weakSelf = weak_from_this();
  ref_->observeRoot([weakSelf](const core::Value& root) {
    if (auto self = weakSelf.lock()) self->loadDataFromFirebase(root);
  });
}

void MusicStoreManager::loadDataFromFirebase(const core::Value& root) {
  serverMusics_ = root;
  updateDataModel();
  core::NotificationCenter::defaultCenter().post(kMusicCategoryUpdatedNotification);
}

// Starting from the bundle keeps repeated answers from piling up. With bundled [A, B, C] and
// server [X, Y], loading leaves [B, C], appending gives [B, C, X, Y] and the last removal [C, X,
// Y].
void MusicStoreManager::updateDataModel() {
  laodDefaultMusics();
  core::Value serverTracks;
  if (serverMusics_.isDictionary()) serverTracks = serverMusics_["Tracks"];
  // Cleaned in place, as the database's own list would be.
  core::Value cleaned = MRWFIRDataFetcher::getCleanModelsFrom(serverTracks, "Tracks");
  if (serverMusics_.isDictionary() && serverMusics_.contains("Tracks")) serverMusics_["Tracks"] = serverTracks;
  core::Value& model = musicStoreDataModel_;
  if (cleaned.isArray())
    for (const core::Value& entry : cleaned.arrayValue())
      if (entry.isDictionary()) model["Tracks"].push_back(entry);
  // Drops the bundle list's second entry: its first two never reach the screens.
  removeFirstEntry(model);
  // Drops any address from the bundle, so after an answer only the server's counts.
  model.erase("BaseURL");
  if (serverMusics_.isDictionary() && serverMusics_["BaseURL"].isDictionary())
    model["BaseURL"] = serverMusics_["BaseURL"];
}

// A missing, non-string or empty address falls back to the default.
std::string MusicStoreManager::getSourceBaseUrl() const {
  const core::Value& tracks = musicStoreDataModel_["BaseURL"]["tracks"];
  if (tracks.isString() && !tracks.stringValue().empty()) return tracks.stringValue();
  return defaultTracksBaseURL();
}

}  // namespace sonvelle
