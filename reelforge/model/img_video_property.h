#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "reelforge/model/image.h"
#include "reelforge/model/video_property.h"

namespace reelforge {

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

}  // namespace reelforge
