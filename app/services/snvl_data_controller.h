#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/lookup_thumbnail_filter.h"
#include "app/services/media.h"
#include "platform/core/geometry.h"
#include "platform/core/time.h"
#include "platform/core/url.h"
#include "platform/core/value.h"
#include "platform/media/asset.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {

// Status of a resume: 0 as stored, 1 a music track was left out, 2 the clip's video is missing.
enum ResumableStatus : int32_t { kResumable = 0, kResumableMusicMissing = 1, kResumableVideoMissing = 2 };

// One entry of the AI-effect list as the clip editor's effect timeline draws it: erasers already
// cut out of earlier ranges; tapIndex is the range's place among the effect ranges.
struct CalculatedAIEffect {
  core::Time startTime;
  core::Time endTime;
  int32_t filter = 0;
  int32_t category = 0;
  int64_t tapIndex = 0;
  friend bool operator==(const CalculatedAIEffect&, const CalculatedAIEffect&) = default;
};

// The app's single facade over the editing model: new projects, resume and save, music paths,
// sizes, recording names, thumbnails, filter images and AI-effect ranges. Main thread only.
class SNVLDataController {
public:
  static std::shared_ptr<SNVLDataController> sharedInstance();
  static void resetForTesting();

  // ---- Projects, music and sizes ----
  // The built-in tracks of the bundle folder "StoreTracks", read once.
  const std::vector<reelforge::MusicPropertyPtr>& getStoreMusic();
  void createNewProjectWith(const Media& media);
  reelforge::VideoPropertyPtr getActiveVideoProperty();
  std::shared_ptr<media::Asset> getActiveAVAsset();
  void setVideoProperty(const reelforge::VideoPropertyPtr& clip);  // untrimmed, unfiltered, silent
  void updateMusicProperties();
  void saveCurrentProject();
  int32_t getResumableStatusForSelectedProject();
  void setResumableProperties();
  int32_t updataResumableVideoProperties();
  int32_t updataResumableMusicProperties();
  // Points a stored record's URL at the file's place in this installation. False (and no URL)
  // when the stored path would lead out of Documents or the bundle.
  bool processMusicUrlForNewResourcePath(const reelforge::MusicPropertyPtr& music);
  std::optional<core::URL> getBundlePathForMusic(const std::string& urlString);
  core::URL getDocumentDirectoryURL();
  static core::Size getVideoActualSizeFromAsset(const std::shared_ptr<media::Asset>& asset);
  static core::Size getVideoSizeFromAsset(const std::shared_ptr<media::Asset>& asset, double maxSize);
  void updateRenderSizeForSave(bool forSave);
  core::Size getCurrentVideoSize();
  core::Size getRenderSize() { return dataCntl->getRenderSize(); }
  std::string getNameForRecordedMusic();
  void updateCurrentProjectPosition();
  void clearRequiredThings();
  void clearMemoryForMusicProperty(const reelforge::MusicPropertyPtr& music);  // recordings only
  std::shared_ptr<reelforge::VideoCompositionProperty> getVideoCompositionProperty() {
    return dataCntl->getVideoCompositionProperty();
  }
  int64_t getMusicPropertyCount() { return dataCntl->getMusicPropertyCount(); }
  std::shared_ptr<reelforge::DataController> getDataController() { return dataCntl; }
  void setVideoTime(double start, double end) {
    videoStartTime = start;
    videoEndTime = end;
  }
  double getVideoStartTime() const { return videoStartTime; }
  double getVideoEndTime() const { return videoEndTime; }
  void setActualStartTime(double seconds) { actualStartTime = seconds; }
  double getActulaStartTime() const { return actualStartTime; }

  // ---- Thumbnails and filter images ----
  void updateThumbImageFor(const reelforge::VideoPropertyPtr& clip);
  reelforge::Image getFilteredThumbnailFor(const reelforge::VideoPropertyPtr& clip);
  // The frame at the clip's start, a quarter of its size (an eighth above 1920), at the main
  // screen's scale; null when no frame can be made.
  reelforge::Image getThumbnailFrom(const reelforge::VideoPropertyPtr& clip, bool usingTolerance);
  // The image redrawn at `size` points, at the main screen's scale.
  static reelforge::Image imageResize(const reelforge::Image& image, core::Size size);
  // The image coloured through the lookup image; the image itself when the lookup cannot be used.
  reelforge::Image getFilteredImageShow(const reelforge::Image& image, const reelforge::Image& filterImage);
  // "<filterURL>Filters/<category>/filter<NN>/lookup.png"; none before the catalogue has loaded.
  std::optional<std::string> getPathForFilterImage(int64_t category, int64_t index);
  // <Documents>/Filters/<name>; none for a name that leads out of that folder.
  std::optional<std::string> documentsPathForFileName(const std::string& fileName);
  reelforge::Image getImage(const std::string& fileName);
  reelforge::Image getImageWithPath(const std::string& bundlePath);

  // ---- AI-effect ranges ----
  // Stored form: [{"startTime", "endTime": seconds as 32-bit floats, "filter", "category"}].
  void setAIEffectsInformation(const std::optional<core::Value>& list);
  core::Value getAIEffectsInformation();
  static std::vector<reelforge::AIFilterTimeRange> rangesFromStoredList(const core::Value& list);
  std::vector<CalculatedAIEffect> getCalculatedAIEffectsInformation();
  // 0 nothing of r is left, 1 one piece (r itself when they do not overlap), 2 two pieces.
  static int32_t splitRange(core::TimeRange r, core::TimeRange cut, core::TimeRange* range1, core::TimeRange* range2);
  void startFilterSelection(int64_t effect, int64_t category, core::Time time) {
    dataCntl->startFilterSelection(effect, category, time);
  }
  void endFilterSelection(int64_t effect, int64_t category, core::Time time) {
    dataCntl->endFilterSelection(effect, category, time);
  }
  void removeAllAIEffects() { dataCntl->clearAllAIFilters(); }
  void setMaskUrl(const core::URL& url) { dataCntl->updateHumanMaskVideo(url); }
  std::optional<std::string> getMaskUrl();  // the mask movie's file name

private:
  SNVLDataController() = default;
  void initialization();
  std::optional<core::URL> reRootedMusicURL(const reelforge::MusicProperty& music);
  void applyStoredAIList(const std::optional<core::Value>& list);

  std::shared_ptr<reelforge::DataController> dataCntl;
  std::optional<std::vector<reelforge::MusicPropertyPtr>> arrStoreMusic;
  LookupThumbnailFilter tempLookupFilter;
  reelforge::VideoPropertyPtr vpActive;
  double videoStartTime = 0;
  double videoEndTime = 0;
  double actualStartTime = 0;
};

}  // namespace sonvelle
