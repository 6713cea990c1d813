#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/core/time.h"
#include "platform/core/url.h"
#include "platform/media/asset.h"
#include "reelforge/model/image.h"
#include "reelforge/model/media_property.h"

namespace reelforge {

// One video clip of the timeline.
class VideoProperty : public MediaProperty {
public:
  VideoProperty();

  std::shared_ptr<media::Asset> avVideoAsset;  // never saved
  std::optional<std::string> PHAssetLocalIdentifier;
  std::optional<core::URL> url;
  Image imgThumbnail;  // never saved
  Image imgFilteredThumbnail;
  std::shared_ptr<void> imageView;  // never saved
  core::Time timeAppear = core::Time::zero();
  core::Time timeStart;
  core::Time timeEnd;
  core::Time timeDuration;
  core::Time timeSpeedDivisor;  // set through setTimeSpeedDivisor
  core::Time timeDurationSpeedAdjusted;
  bool shouldUseAudioTimePitchAlgorithm = false;
  bool isResized = false;
  core::Time timeStartWithTranx;
  core::Time timeDurationWithTranx;
  core::AffineTransform affLayerInstruction{0, 0, 0, 0, 0, 0};
  core::AffineTransform affTransform{0, 0, 0, 0, 0, 0};
  core::AffineTransform affImageInstruction{0, 0, 0, 0, 0, 0};
  int64_t intTransformNo = 0;
  bool isFlippedHorizontally = false;
  bool isFlippedVertically = false;
  double flOriginX = 0;
  double flOriginY = 0;
  double flScale = 1.0;
  double flVideoThumbnailPositionX = 0;
  double flRotationValue = 0;
  double flVolume = 0;
  double flLeftPosition = 0;
  double flRightPosition = 0;
  std::vector<float> arrVertexData;
  std::vector<float> arrTextureData;
  bool boolHasAudioTrack = false;
  bool boolPortrait = false;
  bool boolPortraitVideo = false;
  bool boolGetInstuction = false;
  bool boolGetTransform = false;
  bool boolTransformAdded = false;
  bool boolGetImage = false;
  bool boolGetThumbnails = false;
  bool boolTrimmed = false;
  bool boolIsPropertyChanged = false;
  bool bReverse = false;
  double flAffOriginX = 0;
  double flAffOriginY = 0;
  double flAffScale = 0;
  std::shared_ptr<void> viewThumbnailView;  // never saved
  int64_t intVideoOrentation = 0;           // 0 square, 1 landscape, 2 portrait
  core::Time actualTimeStart;
  core::Time actualTimeEnd;
  bool isFilterApplied = false;
  int64_t intFilter = 0;
  int64_t intFilterCategory = 0;
  bool isGlitchApplied = false;
  int64_t intGlitchFilter = 0;
  bool isAIApplied = false;
  int64_t intAIFilter = 0;
  int64_t intVideoNoInComposition = 0;
  int64_t rotationType = 0;  // odd: a quarter turn
  bool isMirrored = false;
  bool isCurrentVersion = false;
  bool boolIsVideoTypeSlowMo = false;
  double flSlowMoScale = 0;
  core::TimeRange timeRangeSlowMo;

  // Stores the divisor (1/1 when invalid), recomputes the adjusted lengths, marks the record changed.
  void setTimeSpeedDivisor(core::Time divisor);
  // Refills the quad for the render size, and the texture corners when `updateTextureCoord`.
  void updateOpenglCoordinatesForRenderSize(core::Size renderSize, bool updateTextureCoord);
  // Refills the quad and turns the texture corners one step.
  void updateRotatedOpenglCoordinatesForRenderSize(core::Size renderSize);
  void setVideoOrientation();  // intVideoOrentation from the first video track

  std::shared_ptr<MediaProperty> copy() const override;
  // Takes most values of another clip, not its asset; nothing when r is null.
  void copyFrom(const std::shared_ptr<const VideoProperty>& r);

  std::string className() const override { return "VideoProperty"; }
  static const wickbase::PropertyList& propertyList();
  const wickbase::PropertyList& properties() const override { return propertyList(); }

protected:
  // A new record of the receiver's own class, as its constructor leaves it.
  virtual std::shared_ptr<VideoProperty> newRecord() const { return std::make_shared<VideoProperty>(); }
  std::shared_ptr<media::AssetTrack> firstVideoTrack() const;
};

// A clip whose source holds a slow-motion section.
class SlowMoVideoProperty : public VideoProperty {
public:
  SlowMoVideoProperty();

  core::Time timeSlowMoRangeDivisor;      // a section slowed four times has 1/4
  core::TimeRange timeSlowMoRange;        // inside the trim, in source time
  core::TimeRange timeSlowMoRangeActual;  // of the whole source
  core::Time timeDurationSlowMo;

  void setTimeSlowMoRangeDivisor(core::Time divisor);
  void setTimeSlowMoRange(core::TimeRange range);  // ignored when not valid
  void setTimeSlowMoRangeActual(core::TimeRange range) { timeSlowMoRangeActual = range; }
  void setTimeDurationSlowMo(core::Time t) { timeDurationSlowMo = t; }
  void updateSlowMoRange();
  core::Time getActualThumbTimeFor(core::Time slowedTime) const;      // slowed -> source
  core::Time getTimeFromSlowMoToNormal(core::Time sourceTime) const;  // source -> slowed

  std::shared_ptr<MediaProperty> copy() const override;

  std::string className() const override { return "SlowMoVideoProperty"; }
  static const wickbase::PropertyList& propertyList();
  const wickbase::PropertyList& properties() const override { return propertyList(); }

protected:
  std::shared_ptr<VideoProperty> newRecord() const override { return std::make_shared<SlowMoVideoProperty>(); }
};

}  // namespace reelforge
