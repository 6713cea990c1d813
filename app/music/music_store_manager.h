#pragma once

#include <memory>
#include <string>

#include "app/music/music_catalogue_source.h"
#include "platform/core/value.h"

namespace sonvelle {

inline constexpr const char* kMusicCategoryUpdatedNotification = "kMusicCategoryUpdatedNotification";

// The catalogue of downloadable tracks: the bundle's "DefaultMusics" list merged with the
// database's "Tracks", and the base address of track files. One per process, main thread only.
class MusicStoreManager : public std::enable_shared_from_this<MusicStoreManager> {
public:
  static std::shared_ptr<MusicStoreManager> sharedInstance();
  // Tests: forget the instance; the next one observes `source` (null: the realtime database).
  static void resetForTesting(std::shared_ptr<MusicCatalogueSource> source = nullptr);

  explicit MusicStoreManager(std::shared_ptr<MusicCatalogueSource> source);

  // {"Tracks": [category records], "BaseURL": {...}}; replaced by every rebuild.
  const core::Value& musicStoreDataModel() const { return musicStoreDataModel_; }
  // The catalogue's "Tracks" (an empty list when it has none).
  core::Value tracks() const;
  const core::Value& serverMusics() const { return serverMusics_; }
  // Rebuilds from the bundle list and the last database value.
  void updateDataModel();
  // The base address of track files, without trailing slash.
  std::string getSourceBaseUrl() const;

  void laodDefaultMusics();
  void loadFirebase();
  void loadDataFromFirebase(const core::Value& root);

private:
  void init();
  std::shared_ptr<MusicCatalogueSource> ref_;
  core::Value serverMusics_;
  core::Value musicStoreDataModel_ = core::Value::dictionary();
};

}  // namespace sonvelle
