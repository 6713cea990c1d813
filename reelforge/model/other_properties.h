#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/time.h"
#include "platform/core/url.h"
#include "platform/core/value.h"
#include "reelforge/model/image.h"
#include "reelforge/model/media_property.h"
#include "reelforge/model/video_property.h"

namespace reelforge {

// A still picture on the timeline. Nothing is left out of its saved form.
class ImageProperty : public MediaProperty {
public:
  ImageProperty();

  std::optional<core::URL> url;
  Image imgImage;
  Image imgThumbnail;
  Image imgBlur;
  double flDuration = 0;  // seconds on screen
  bool boolGetBlurImage = false;

  std::shared_ptr<MediaProperty> copy() const override;
  std::string className() const override { return "ImageProperty"; }
  static const wickbase::PropertyList& propertyList();
  const wickbase::PropertyList& properties() const override { return propertyList(); }
};

// A still picture turned into a short movie, placed like a video clip.
class ImgVideoProperty : public VideoProperty {
public:
  ImgVideoProperty();

  Image imgImage;  // never saved
  bool isKanbanEnabled = false;
  bool isReverseVideo = false;

  std::string getUUIDString();          // made on first call, then always the same
  std::string getImgVideoSavingName();  // "ImageToVideo_<UUID>.mov"
  // Deletes the clip's movie. Only a movie in the converter's folder (Documents/ImgToVideo) is
  // ever deleted: a stored URL may name the built-in blank movie or a place outside the home folder.
  void removeSavedVideo();

  std::shared_ptr<MediaProperty> copy() const override;
  std::string className() const override { return "ImgVideoProperty"; }
  static const wickbase::PropertyList& propertyList();
  const wickbase::PropertyList& properties() const override { return propertyList(); }

protected:
  std::shared_ptr<VideoProperty> newRecord() const override { return std::make_shared<ImgVideoProperty>(); }

private:
  std::mutex uuidMutex_;
  std::string uuid_;
};

// The transition that belongs to each clip.
class TransitionProperty : public MediaProperty {
public:
  TransitionProperty();

  uint64_t transitionType = 0;  // 0 none
  double flDuration = 0.0;
  core::Time timeAppear = core::Time::zero();
  core::Time timeDuration = core::Time::zero();
  bool shouldIgnore = false;
  double flTransitionThumbnailPositionX = 0;

  std::shared_ptr<MediaProperty> copy() const override;
  std::string className() const override { return "TransitionProperty"; }
  static const wickbase::PropertyList& propertyList();
  const wickbase::PropertyList& properties() const override { return propertyList(); }
};

// A theme: a song, a mask movie and an overlay movie with their instructions.
class ThemeProperty : public MediaProperty {
public:
  ThemeProperty();

  std::optional<std::string> themeName;
  std::optional<core::URL> urlMP3;
  std::optional<core::URL> urlMaskVideo;
  std::optional<core::URL> urlOverlayVideo;
  Image imgThumb;
  core::Value themeInstructions;  // null when absent
  double volume = 0;

  std::string className() const override { return "ThemeProperty"; }
  static const wickbase::PropertyList& propertyList();
  const wickbase::PropertyList& properties() const override { return propertyList(); }
};

}  // namespace reelforge
