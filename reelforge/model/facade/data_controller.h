#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/core/time.h"
#include "platform/core/url.h"
#include "platform/media/asset.h"
#include "platform/media/audio_mix.h"
#include "platform/media/composition.h"
#include "platform/media/image_generator.h"
#include "platform/media/video_composition.h"
#include "reelforge/effects/ai_effects_download_delegate.h"
#include "reelforge/model/facade/track_info.h"
#include "reelforge/model/facade/timeline_types.h"

namespace ui {
class View;
class Layer;
class Color;
}  // namespace ui

namespace reelforge {

class MRWVideoCompositionInstruction;

// The renderer of the current compositor as the facade sees it: it must draw at the render size
// the facade last gave it. The frame renderer implements this.
class CompositionRenderer {
public:
  virtual ~CompositionRenderer() = default;
  virtual void setCompositionRenderSize(core::Size size) = 0;
  virtual void cacheFilterTextures() {}
};

// The single facade of the editing model: timeline edits, filter choices, the composition build,
// thumbnails and the render size. Called on the main thread; reads out of range give nothing.
class DataController {
public:
  // The process-wide instance; the first call creates and initialises it.
  static std::shared_ptr<DataController> sharedInstance();
  // The system's allocate-then-initialise: the same instance, with init() run again.
  static std::shared_ptr<DataController> allocInit();
  // Re-links the timeline store and rescans the filter catalogue; returns the same instance.
  DataController& init();

  // ---- Filter catalogue ----
  // The bundle's "filters" folder, listed sorted: its folders sort in the system's numbering
  // (category c is "<c>-<name>"), and in each the first three entries are not filters.
  // Safe to call from any thread: a worker making a compositor reads it while the main thread
  // rescans.
  void storeAllFiltername();
  std::vector<std::vector<std::string>> getArrFilterCategory() const;
  std::vector<std::string> getArrFilterCategoryName() const;
  void setArrFilterCategory(std::vector<std::vector<std::string>> value);
  void setArrFilterCategoryName(std::vector<std::string> value);
  // "filters/<category>/<filter>/lookup.png", or nothing outside the catalogue.
  std::optional<std::string> lookupImagePathForFilterCategory(int64_t category, int64_t filter) const;
  // Main thread only: from another thread it logs the assertion text and does nothing.
  void compositionFilterCategory(int64_t category, int64_t filter);

  // ---- Filter choices on a clip (a lookup-table filter and a glitch exclude each other) ----
  void updateVideoPropertyWithAppliedFilterCategory(int64_t category, int64_t filter);
  void updateAllVideoPropertyWithAppliedFilterCategory(int64_t category, int64_t filter);
  void updateVideoPropertyWithAppliedGLitchFilter(int64_t glitch);
  void updateAllVideoPropertyWithAppliedGLitchFilter(int64_t glitch);

  // ---- Timeline ----
  int32_t getMediaPropertyCount() const;
  int32_t getMusicPropertyCount() const;
  MediaPropertyPtr getMediaPropertyByIndex(int32_t index) const;
  MusicPropertyPtr getMusicPropertyByIndex(int32_t index) const;
  MusicPropertyPtr getMusicPropertyOfIndex(int32_t index) const { return getMusicPropertyByIndex(index); }
  void addMediaProperty(const MediaPropertyPtr& record);
  void removeMediaPropertyByIndex(int32_t index);
  // Inserts a none transition and the record at index (0...count); false when refused.
  bool insertMediaProperty(const MediaPropertyPtr& record, int32_t index);
  bool swapMediaPropertyFirstIndex(int32_t first, int32_t second);
  bool swapMusicPropertyFirstIndex(int32_t first, int32_t second);
  void addVideoProperty(const core::URL& url, bool asSlowMoVideo);
  void addVideoPropertyWith(const VideoPropertyPtr& record);
  void addMusicProperty(const MusicPropertyPtr& record);  // and selects it
  void addMusicPropertyWithURL(const core::URL& url);
  void addMusicPropertyWithAsset(const std::shared_ptr<media::Asset>& asset);
  void addMusicPropertyWith(const MusicPropertyPtr& record);
  bool insertMusicProperty(const MusicPropertyPtr& record, int32_t index);
  void removeMusicPropertyByIndex(int32_t index);
  void addTransitionProperty(const TransitionPropertyPtr& record);
  bool insertTransitionProperty(const TransitionPropertyPtr& record, int32_t index);
  bool removeTransitionPropertyByIndex(int32_t index);
  std::vector<TransitionPropertyPtr> getAllTransitionProperty() const;
  void removeAllMediaProperty();
  std::shared_ptr<VideoCompositionProperty> getVideoCompositionProperty() const;
  int32_t getOrientationType() const;
  int32_t getOutputQualityType() const;
  void updateHumanMaskVideo(const core::URL& url);
  std::optional<core::URL> getHUmanMaskVideoUrl() const;
  VideoPropertyPtr getHumanMaskVideoProperty() const;
  void startFilterSelection(int64_t effect, int64_t category, core::Time time);
  void endFilterSelection(int64_t effect, int64_t category, core::Time time);
  std::vector<AIFilterTimeRange> getAIFilterTimeRanges() const;  // a copy
  void setAIFilterTimeRanges(const std::vector<AIFilterTimeRange>& ranges);
  void clearAllAIFilters();
  void addImagePropertyWithURL(const std::optional<core::URL>& url, const Image& image, bool withOwnVideo);
  void addImgVideoProperty(const Image& image, bool withOwnVideo);

  // ---- Themes (nothing in the system fills them) ----
  void addThemeWithID(int32_t themeID) { data->addThemeWithID(themeID); }
  void selectTheme(int32_t index) { data->selectTheme(index); }
  void addThemeProperty(const ThemePropertyPtr& record);
  int32_t getThemePropertyCount() const { return data->getThemePropertyCount(); }
  ThemePropertyPtr getThemePropertyByIndex(int32_t index) const { return data->getThemePropertyByIndex(index); }
  bool insertThemeProperty(const ThemePropertyPtr& record, int32_t index);
  void removeThemePropertyByIndex(int32_t index);
  void resetAllThemePropertyVolume() { data->resetAllThemePropertyVolume(); }

  // ---- Kind tests and typed getters ----
  bool isVideoPropertyOfIndex(int32_t index) const;
  bool isImagePropertyOfIndex(int32_t index) const;
  bool isTransitionPropertyOfIndex(int32_t index) const;
  VideoPropertyPtr getVideoPropertyOfIndex(int32_t index) const;
  VideoPropertyPtr getVideoPropertyByIndex(int32_t index) const { return getVideoPropertyOfIndex(index); }
  VideoPropertyPtr getVideoPropertyForMediaIndex(int64_t index) const;
  ImagePropertyPtr getImagePropertyOfIndex(int32_t index) const;
  TransitionPropertyPtr getTransitionPropertyOfIndex(int32_t index) const;
  int32_t getVideoPropertyCount() const;

  // ---- Selection and editing ----
  void setSelectedMediaCellIndex(int32_t index) { intSelectedMediaIndex = index; }
  int32_t getSelectedMediaCellIndex() const { return intSelectedMediaIndex; }
  void setSelectedMusicCellIndex(int32_t index) { intSelectedMusicIndex = index; }
  int32_t getSelectedMusicCellIndex() const { return intSelectedMusicIndex; }
  void setSelectedThemeCellIndex(int32_t index) { intSelectedThemeIndex = index; }
  int32_t getSelectedThemeCellIndex() const { return intSelectedThemeIndex; }
  VideoPropertyPtr getSelectedMediaProperty() const;
  MusicPropertyPtr getSelectedMusicProperty() const;
  ThemePropertyPtr getSelectedThemeProperty() const;
  void copySelectedMusic();
  void copySelectedMedia();
  // Splits the clip at source time t: the first half goes in before it, at the selected index.
  bool splitVideo(const VideoPropertyPtr& clip, core::Time splitTime);
  void setSelectedProjectGuid(std::optional<std::string> guid) { selectedProjectGuid = std::move(guid); }
  std::optional<std::string> getSelectedProjectGuid() const { return selectedProjectGuid; }
  void removeProjectInformation();

  // ---- Values kept for the app ----
  void setTopBarHeight(int64_t height) { intTopBarHeight = height; }
  int64_t getTopBarHeight() const { return intTopBarHeight; }
  void setPlayerViewSize(core::Size size) { sizeSetLayer = size; }
  core::Size getPlayerViewSize() const { return sizeSetLayer; }
  double getCompositionDuration() const { return flCompositionDuration; }
  bool isAnimationAdded() const { return boolAnimationAdded; }
  std::optional<std::string> applicationCacheDirectory() const;
  std::string getDDPathToStoreOutputVideo() const;
  void deleteAllStoredOutputVideos();
  // YES when the first video track is turned by a quarter.
  bool getAssetInformation(const std::shared_ptr<media::Asset>& asset) const;

  // ---- The app's AI-effect provider (held weakly) ----
  void setAiEffectsDownloadDelegate(const std::shared_ptr<AIEffectsDownloadDelegate>& delegate);
  std::shared_ptr<AIEffectsDownloadDelegate> aiEffectsDownloadDelegate() const;

  // ---- The renderer of the most recently created compositor (held weakly) ----
  void updateSharedRenderer(const std::shared_ptr<CompositionRenderer>& renderer);
  std::shared_ptr<CompositionRenderer> sharedRenderer() const;

  // The compositor every built video composition names: the app registers the system's own
  // compositor here; tests register a pass-through one.
  void setVideoCompositorFactory(media::VideoCompositorFactory factory) { videoCompositorFactory = std::move(factory); }
  const media::VideoCompositorFactory& getVideoCompositorFactory() const { return videoCompositorFactory; }
  // The factory a new facade starts with (the system's own compositor, once it registers).
  static void setDefaultVideoCompositorFactory(media::VideoCompositorFactory factory);
  static media::VideoCompositorFactory defaultVideoCompositorFactory();

  // ---- Services for the compositor and its renderer ----
  // Switches of the render resources, set by the compositor's module.
  struct RenderResourceHooks {
    std::function<void(const Image&)> setLookUpImage;
    std::function<void(bool)> shouldEnableHumanMask;
  };
  static void setRenderResourceHooks(RenderResourceHooks hooks);
  void setLookUpImage(const Image& image);
  void resetByDataController();
  void shouldEnableHumanMaskGeneration(bool enable);
  // Copies the clips' filter choices for the rendering queue (main thread).
  void publishRenderState();
  int64_t getFilterCategoryForTrackInfo(const TrackInfo& info) const;
  int64_t getFilterIndexForTrackInfo(const TrackInfo& info) const;
  bool isGlitchAppliedForTrackInfo(const TrackInfo& info) const;
  int64_t getGlitchFilterIndexForTrackInfo(const TrackInfo& info) const;
  bool isAIAppliedForTrackInfo(const TrackInfo& info) const;
  int64_t getAIEffectIndexForTrackInfo(const TrackInfo& info) const;
  AIFilterTimeRange getFilterInfoForTime(core::Time t) const;
  void cacheFilterTextures() const;

  // ---- Composition build ----
  std::shared_ptr<VideoCompositionProperty> createVideoComposition();
  void createSequenceCompositionWithCompositor(const std::shared_ptr<VideoCompositionProperty>& rec);
  static core::Time getCMTimeFromSeconds(double seconds);  // timescale 600
  std::shared_ptr<VideoCompositionProperty> getVideoCompositionForVideoProperty(const VideoPropertyPtr& clip);

  // ---- Instructions and track records ----
  TrackInfo getTrackInfoFromVideoProperty(const VideoPropertyPtr& clip,
                                          const std::shared_ptr<media::MutableCompositionTrack>& track) const;
  void updateKanbanDataIntoTrackInfo(TrackInfo& info, const VideoPropertyPtr& clip, bool isDuringTransition) const;
  static int64_t assetVideoTrackOrientation(const std::shared_ptr<media::AssetTrack>& track);
  static bool isAssetVideoTrackPortrait(const std::shared_ptr<media::AssetTrack>& track);

  // ---- Music and audio mix ----
  void addAudioTrackToComposition(const std::shared_ptr<media::MutableComposition>& composition);
  void creatAudioMixForComposition(const std::shared_ptr<media::MutableComposition>& composition,
                                   const std::shared_ptr<media::MutableAudioMix>& audioMix);
  std::shared_ptr<media::MutableAudioMix> getUpdatedAudioMix();

  // ---- Render size and pictures ----
  void setRenderSizeWithOrientation(int32_t orientation, int32_t resolution);
  void setDynamicRenderSize(core::Size size);
  core::Size getRenderSize() const;
  static bool isVideoTrackIsPortrait(const std::shared_ptr<media::AssetTrack>& track);
  static bool isVideoTrackPortraitBySize(const std::shared_ptr<media::AssetTrack>& track);
  // Pictures of a filmstrip: count n (0 chooses it from the length) and the time of each.
  static int64_t filmstripImageCount(core::Time duration, bool portrait, int64_t requested);
  // Largest picture size of a filmstrip on a view of `viewSize` points at `screenScale`.
  static core::Size filmstripMaximumSize(core::Size viewSize, int64_t count, double screenScale);
  static std::vector<core::Time> filmstripImageTimes(core::Time start, core::Time duration, int64_t count);
  // A generator that applies the video track's preferred transform.
  std::shared_ptr<media::AssetImageGenerator> getAssetImageGeneratorByAsset(
      const std::shared_ptr<media::Asset>& asset) const;
  // The frame at the clip's timeStart, at most 200 x 200.
  Image generateSecondThumbImageOfVideoProperty(const VideoPropertyPtr& clip, core::Size size);
  // Replaces the clip's thumbnail with a new one (400 x 400 asked).
  void updateColViewVideoCellImage(const VideoPropertyPtr& clip);
  // The frame at the clip's timeStart, at most twice `size`.
  Image generateThumbImageOfVideoProperty(const VideoPropertyPtr& clip, core::Size size);
  // A filmstrip of the span on the view: one layer per picture, side by side, fading in as the
  // pictures arrive (on the main thread). A count of 0 chooses it from the length. Always true.
  bool generateThumbnailOnView(const std::shared_ptr<ui::View>& view, const std::shared_ptr<media::Asset>& asset,
                               core::Time start, core::Time duration, int64_t imageCount);
  // Placement helpers of the older placement design; no screen calls them.
  void alignThumnail(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::View>& container,
                     core::Rect frame, int64_t alignNo, bool animated);
  core::AffineTransform composeInstructionsOfVideo(const VideoPropertyPtr& clip,
                                                   const std::shared_ptr<ui::View>& thumbnail,
                                                   const std::shared_ptr<ui::View>& playerView, core::Rect playerFrame);
  std::shared_ptr<ui::Layer> buildCALayerForPlaying(bool forPlaying);
  // A new two-colour gradient (top to bottom) over the view's bounds, behind everything on it.
  void setGradientColor(const ui::Color& from, const ui::Color& to, const std::shared_ptr<ui::View>& view);
  // The clip's preferred transform followed by an aspect fit into the record's render size.
  core::AffineTransform getTransformForVideoProperty(const VideoPropertyPtr& clip,
                                                     const std::shared_ptr<VideoCompositionProperty>& rec) const;

private:
  DataController() = default;

  std::shared_ptr<CoreData> data;
  int32_t intSelectedMediaIndex = 0;
  int32_t intSelectedMusicIndex = 0;
  int32_t intSelectedThemeIndex = 0;
  mutable std::mutex catalogueMutex_;
  std::vector<std::vector<std::string>> arrFilterCategory;
  std::vector<std::string> arrFilterCategoryName;
  core::Size sizeSetLayer{};
  double flCompositionDuration = 0.0;
  bool boolAnimationAdded = false;
  int64_t intTopBarHeight = 0;
  std::optional<std::string> selectedProjectGuid;
  mutable std::mutex rendererMutex_;  // a compositor is made on whatever thread starts a frame engine
  std::weak_ptr<CompositionRenderer> openglRenderer;
  std::weak_ptr<AIEffectsDownloadDelegate> aiEffectsDownloadDelegate_;
  media::VideoCompositorFactory videoCompositorFactory = defaultVideoCompositorFactory();

  struct RenderClipChoice {
    bool isVideo = false;
    int64_t filterCategory = 0, filter = 0, glitch = 0, aiEffect = 0;
    bool isGlitchApplied = false, isAIApplied = false, isFilterApplied = false;
  };
  RenderClipChoice renderChoiceFor(const TrackInfo& info) const;

  // The steps of the composition build.
  struct SequenceTracks {
    std::shared_ptr<media::MutableCompositionTrack> clips[2];  // alternating per clip
    std::shared_ptr<media::MutableCompositionTrack> humanMask;
    VideoPropertyPtr maskClip;                     // the person-mask movie's record
    std::shared_ptr<media::AssetTrack> maskTrack;  // and its video track
  };
  struct ClipPlacement {
    core::TimeRange range;          // of the source
    core::Time at;                  // in the composition
    core::TimeRange slowMoRange{};  // slow-motion section, in the composition
    core::Time slowMoLength{};      // its slowed length
  };
  void placeClips(const std::shared_ptr<VideoCompositionProperty>& rec, const SequenceTracks& tracks);
  ClipPlacement placeClipVideo(const VideoPropertyPtr& clip, const SequenceTracks& tracks, int track, core::Time at,
                               core::Size renderSize);
  void placeClipSound(const std::shared_ptr<media::MutableComposition>& composition, const VideoPropertyPtr& clip,
                      const ClipPlacement& at);
  core::Time applyTransitionRule(int32_t index, const VideoPropertyPtr& clip, core::Time at);
  std::vector<std::shared_ptr<MRWVideoCompositionInstruction>> buildInstructions(
      const std::shared_ptr<VideoCompositionProperty>& rec, const SequenceTracks& tracks);
  void addThemeOverlay(const std::shared_ptr<VideoCompositionProperty>& rec,
                       const std::vector<std::shared_ptr<MRWVideoCompositionInstruction>>& instructions);
  mutable std::mutex renderStateMutex_;
  std::vector<RenderClipChoice> renderState_;  // by media index
};

}  // namespace reelforge
