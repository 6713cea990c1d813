#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/core/time.h"
#include "platform/core/url.h"
#include "platform/media/asset.h"
#include "reelforge/model/image.h"
#include "reelforge/model/media_property.h"
#include "reelforge/model/music_property.h"
#include "reelforge/model/image_property.h"
#include "reelforge/model/img_video_property.h"
#include "reelforge/model/theme_property.h"
#include "reelforge/model/transition_property.h"
#include "reelforge/model/video_composition_property.h"
#include "reelforge/model/video_property.h"

namespace reelforge {

// One AI-effect range: effect k >= 1 is effect k - 1 of the catalogue, 0 is no effect.
struct AIFilterTimeRange {
  core::Time start;
  core::Time end;  // +infinity while open
  int32_t effect = 0;
  int32_t category = 0;
  friend bool operator==(const AIFilterTimeRange&, const AIFilterTimeRange&) = default;
};

// The single in-memory store of the open project's timeline: media records in play order with
// one transition each at the same index, music records, the person-mask clip, AI-effect ranges,
// the render size and the composition record.
class CoreData {
public:
  static std::shared_ptr<CoreData> sharedInstance();

  // Media and transitions
  int32_t getMediaPropertyCount() const;
  std::shared_ptr<MediaProperty> getMediaPropertyByIndex(int32_t index) const;
  void addMediaProperty(std::shared_ptr<MediaProperty> record);
  void insertMediaProperty(std::shared_ptr<MediaProperty> record, int32_t index);
  void removeMediaPropertyByIndex(int32_t index);
  bool swapMediaPropertyFirstIndex(int64_t a, int64_t b);  // a move, not an exchange
  const std::vector<std::shared_ptr<TransitionProperty>>& getAllTransitionProperty() const { return transitions_; }
  std::shared_ptr<TransitionProperty> getTransitionPropertyByIndex(int32_t index) const;
  void addTransitionProperty(std::shared_ptr<TransitionProperty> transition);
  void insertTransitionProperty(std::shared_ptr<TransitionProperty> transition, int32_t index);
  void removeTransitionPropertyByIndex(int32_t index);
  void swapTransitionPropertyFirstIndex(int64_t a, int64_t b);
  void removeAllMediaProperty();

  // New clips
  void addVideoProperty(const core::URL& url, bool asSlowMoVideo);
  std::shared_ptr<VideoProperty> insertVideoProperty(const core::URL& url, int32_t index, bool asSlowMoVideo);
  std::shared_ptr<VideoProperty> insertVideoProperty(std::shared_ptr<VideoProperty> record, int32_t index);
  static std::shared_ptr<TransitionProperty> getNoneTransitionProperty();
  std::shared_ptr<VideoProperty> getVideoPropertyForURL(const core::URL& url);
  void setVideoProperty(const std::shared_ptr<VideoProperty>& record, const core::URL& url);
  void setImgVideoProperty(const std::shared_ptr<ImgVideoProperty>& record, const core::URL& url);
  void addVideoPropertyWith(const std::shared_ptr<VideoProperty>& record);
  // The frame at the clip's timeStart, upright, at most 200 x 200 (the size does not change that).
  Image generateSecondThumbImageOfVideoProperty(const std::shared_ptr<VideoProperty>& record, core::Size size);
  void addImagePropertyWithURL(const std::optional<core::URL>& url, const Image& image, bool withOwnVideo);
  void addImgVideoProperty(const Image& image, bool withOwnVideo);
  static Image resizeImage(const Image& image, core::Size size);  // covers the size
  void setImgVideo(const std::shared_ptr<ImgVideoProperty>& record, bool withOwnVideo);
  void createBlankVideoProperty();
  std::shared_ptr<VideoProperty> getBlankVideoProperty() const { return blankVideo_; }
  static std::string blankMoviePath();  // the built-in "blank" "m4v" movie

  // Music
  int32_t getMusicPropertyCount() const;
  std::shared_ptr<MusicProperty> getMusicPropertyByIndex(int32_t index) const;
  void addMusicProperty(std::shared_ptr<MusicProperty> record);
  void insertMusicProperty(std::shared_ptr<MusicProperty> record, int32_t index);
  void removeMusicPropertyByIndex(int32_t index);
  bool swapMusicPropertyFirstIndex(int64_t a, int64_t b);
  void addMusicPropertyWithURL(const core::URL& url);
  void addMusicPropertyWithAsset(const std::shared_ptr<media::Asset>& asset);
  void addMusicPropertyWith(const std::shared_ptr<MusicProperty>& record);

  // Person-mask clip
  void updateHumanMaskVideo(const core::URL& url);
  std::optional<core::URL> getHUmanMaskVideoUrl() const;
  std::shared_ptr<VideoProperty> getHumanMaskVideoProperty() const;

  // Themes (nothing fills the catalogue)
  void addThemeWithID(int32_t) {}
  void selectTheme(int32_t index);
  std::shared_ptr<ThemeProperty> getSelectedTheme() const { return selectedTheme_; }
  int32_t getSelectedThemeID() const { return selectedThemeID_; }
  void addThemeProperty(std::shared_ptr<ThemeProperty> record);
  int32_t getThemePropertyCount() const;
  std::shared_ptr<ThemeProperty> getThemePropertyByIndex(int32_t index) const;
  void insertThemeProperty(std::shared_ptr<ThemeProperty> record, int32_t index);
  void removeThemePropertyByIndex(int32_t index);
  void resetAllThemePropertyVolume();

  // AI-effect ranges. The renderer reads them on its own queue while the app edits them on the
  // main thread, so every access takes the ranges' lock and readers get a snapshot.
  void startFilterSelection(int64_t effect, int64_t category, core::Time time);
  void endFilterSelection(int64_t effect, int64_t category, core::Time time);
  std::vector<AIFilterTimeRange> getAIFilterTimeRanges() const;
  void clearAllAIFilters();
  void setAIFilterTimeRanges(const std::vector<AIFilterTimeRange>& ranges);
  // The last range with start <= t < end; effect and category -1 when none covers t.
  AIFilterTimeRange getAIFilterTimeRangeForTime(core::Time time) const;

  // Render size and the composition record
  std::shared_ptr<VideoCompositionProperty> createVideoCompositionProperty();
  std::shared_ptr<VideoCompositionProperty> getVideoCompositionProperty() const { return composition_; }
  void setRenderSizeWithOrientation(int32_t orientation, int32_t resolution);
  void setDynamicRenderSize(core::Size size);
  // Also read by a compositor being made on an export or thumbnail worker, hence the lock.
  core::Size getRenderSize() const;
  int32_t getOrientationType() const { return orientationType_; }
  int32_t getOutputQualityType() const { return outputQualityType_; }

  double duration = 0;       // kept, not used
  double screenWidth = 375;  // points; sizes the still pictures' thumbnails

private:
  CoreData() = default;
  void resetPlacement();

  std::vector<std::shared_ptr<MediaProperty>> media_;
  std::vector<std::shared_ptr<TransitionProperty>> transitions_;
  std::vector<std::shared_ptr<MusicProperty>> music_;
  std::vector<std::shared_ptr<VideoProperty>> mask_;
  std::vector<std::shared_ptr<ThemeProperty>> themeCatalogue_;
  std::shared_ptr<ThemeProperty> selectedTheme_;
  int32_t selectedThemeID_ = 0;
  std::vector<std::shared_ptr<ThemeProperty>> themeRecords_;
  mutable std::mutex aiMutex_;
  std::vector<AIFilterTimeRange> aiRanges_;
  mutable std::mutex renderSizeMutex_;  // written on the main thread, read from workers
  core::Size renderSize_;
  int32_t orientationType_ = 0;
  int32_t outputQualityType_ = 0;
  std::shared_ptr<VideoCompositionProperty> composition_;
  std::shared_ptr<VideoProperty> blankVideo_;
};

}  // namespace reelforge
