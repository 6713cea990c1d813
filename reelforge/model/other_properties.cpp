/*
 * Defines the still picture, picture-as-movie, transition and theme records. Each constructor sets
 * the record kind and the names left out of saving, and each property list extends its parent's,
 * so the inherited save and restore code covers the new fields. The picture-as-movie record builds
 * on the video clip and adds a UUID that names its movie file, plus a guarded delete of that file.
 * The delete goes by the stored url, not by the UUID name.
 */
#include "reelforge/model/other_properties.h"

#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/uuid.h"
#include "reelforge/model/image_to_video_converter.h"

namespace reelforge {

using namespace wickbase;

ImageProperty::ImageProperty() {
  mediaPropertyType = kMediaPropertyTypeImage;
  // No name is left out, so the pictures are offered for saving along with the rest.
  setPropertiesToIgnore(std::nullopt);
}

const PropertyList& ImageProperty::propertyList() {
  using I = ImageProperty;
  static const PropertyList list = extendPropertyList(MediaProperty::propertyList(),
                                                      {
                                                          property("url", kTypeURL, &I::url),
                                                          property("imgImage", kTypeImage, &I::imgImage),
                                                          property("imgThumbnail", kTypeImage, &I::imgThumbnail),
                                                          property("imgBlur", kTypeImage, &I::imgBlur),
                                                          property("flDuration", kTypeDouble, &I::flDuration),
                                                          property("boolGetBlurImage", kTypeBool, &I::boolGetBlurImage),
                                                      });
  return list;
}

std::shared_ptr<MediaProperty> ImageProperty::copy() const {
  // The new record gets its kind and ignore list from the constructor, so a list changed on the
  // source is not carried over.
  auto c = std::make_shared<ImageProperty>();
  c->url = url;
  c->imgImage = imgImage;
  c->imgThumbnail = imgThumbnail;
  c->imgBlur = imgBlur;
  c->flDuration = flDuration;
  c->boolGetBlurImage = boolGetBlurImage;
  return c;
}

ImgVideoProperty::ImgVideoProperty() {
  // The base constructor has already run, so its list is extended rather than replaced; replacing
  // it would let the names the video clip leaves out be saved. value_or covers a base that set
  // none.
  auto names = propertiesToIgnore().value_or(std::vector<std::string>{});
  names.push_back("imgImage");
  setPropertiesToIgnore(std::move(names));
  // Set after the base constructor, so this kind is the one that stays.
  mediaPropertyType = kMediaPropertyTypeImgVideo;
}

const PropertyList& ImgVideoProperty::propertyList() {
  using I = ImgVideoProperty;
  static const PropertyList list =
      extendPropertyList(VideoProperty::propertyList(), {
                                                            property("imgImage", kTypeImage, &I::imgImage),
                                                            property("isKanbanEnabled", kTypeBool, &I::isKanbanEnabled),
                                                            property("isReverseVideo", kTypeBool, &I::isReverseVideo),
                                                        });
  return list;
}

std::string ImgVideoProperty::getUUIDString() {
  // The lock makes two simultaneous first calls agree on one UUID. The UUID is not in the property
  // list, so it is not saved, and a restored record makes a new one on demand.
  std::lock_guard lock(uuidMutex_);
  if (uuid_.empty()) uuid_ = core::uuidString();
  return uuid_;
}

std::string ImgVideoProperty::getImgVideoSavingName() { return "ImageToVideo_" + getUUIDString() + ".mov"; }

void ImgVideoProperty::removeSavedVideo() {
  namespace fs = std::filesystem;
  // A record without a URL gives an empty path, which the check below turns away.
  std::string path = url ? url->path() : std::string();
  std::string folder = MRImageToVideoConverter::sharedInstance().getDocumentDirectoryPath();
  std::error_code ec;
  // The folder itself is refused as well, because fs::remove also deletes an empty directory. A
  // movie directly inside the folder passes; the built-in blank movie's path ends here with a log
  // line.
  if (path.empty() || !core::isInside(folder, path) || path == folder) {
    core::log("ImgVideo file remove failed - error: {}", "not a movie of " + folder + ": " + path);
    return;
  }
  // The error_code form does not throw. For a missing file it returns false with no error set,
  // which is why both results are checked and the message is supplied by hand.
  bool removed = fs::remove(path, ec);
  if (ec || !removed) {
    core::log("ImgVideo file remove failed - error: {}", ec ? ec.message() : "No such file or directory");
    return;
  }
  // url can be dereferenced here, since a non-empty path came from it.
  core::log("ImgVideo file remove Successfull : {}, success: {}", url->absoluteString(), "YES");
}

std::shared_ptr<MediaProperty> ImgVideoProperty::copy() const {
  // The cast is unchecked and relies on the base copy building its result through newRecord(),
  // which this class overrides to make an ImgVideoProperty. A subclass that adds fields must
  // override both.
  auto c = std::static_pointer_cast<ImgVideoProperty>(VideoProperty::copy());
  c->imgImage = imgImage;
  c->mediaPropertyType = kMediaPropertyTypeImgVideo;
  c->isKanbanEnabled = isKanbanEnabled;
  return c;
}

TransitionProperty::TransitionProperty() {
  mediaPropertyType = kMediaPropertyTypeTransition;
  flDuration = 0.0;
  timeDuration = core::Time::zero();
  timeAppear = core::Time::zero();
  transitionType = 0;
  // An empty list leaves nothing out, just as an absent one does, but it is reported as an empty
  // array instead of no value.
  setPropertiesToIgnore(std::vector<std::string>{});
}

const PropertyList& TransitionProperty::propertyList() {
  using T = TransitionProperty;
  // transitionType uses the unsigned 64-bit code and the two times use the time code, so
  // MediaProperty saves the first as a number and the others as text.
  static const PropertyList list = extendPropertyList(
      MediaProperty::propertyList(),
      {
          property("transitionType", kTypeUnsignedLongLong, &T::transitionType),
          property("flDuration", kTypeDouble, &T::flDuration),
          property("timeAppear", kTypeTime, &T::timeAppear),
          property("timeDuration", kTypeTime, &T::timeDuration),
          property("shouldIgnore", kTypeBool, &T::shouldIgnore),
          property("flTransitionThumbnailPositionX", kTypeDouble, &T::flTransitionThumbnailPositionX),
      });
  return list;
}

std::shared_ptr<MediaProperty> TransitionProperty::copy() const {
  // The kind and the empty ignore list come from the constructor; the values set there are then
  // overwritten by the source's.
  auto c = std::make_shared<TransitionProperty>();
  c->transitionType = transitionType;
  c->flDuration = flDuration;
  c->timeAppear = timeAppear;
  c->timeDuration = timeDuration;
  c->flTransitionThumbnailPositionX = flTransitionThumbnailPositionX;
  return c;
}

ThemeProperty::ThemeProperty() {
  // Themes share their kind with transitions, so mediaPropertyType cannot tell the two apart; use
  // the class name or a dynamic cast.
  mediaPropertyType = kMediaPropertyTypeTransition;
  setPropertiesToIgnore(std::nullopt);
}

const PropertyList& ThemeProperty::propertyList() {
  using T = ThemeProperty;
  // Only volume has a code that MediaProperty converts itself; the strings, URLs, picture and
  // dictionary go on to MRObject.
  static const PropertyList list = extendPropertyList(
      MediaProperty::propertyList(), {
                                         property("themeName", kTypeString, &T::themeName),
                                         property("urlMP3", kTypeURL, &T::urlMP3),
                                         property("urlMaskVideo", kTypeURL, &T::urlMaskVideo),
                                         property("urlOverlayVideo", kTypeURL, &T::urlOverlayVideo),
                                         property("imgThumb", kTypeImage, &T::imgThumb),
                                         property("themeInstructions", kTypeDictionary, &T::themeInstructions),
                                         property("volume", kTypeDouble, &T::volume),
                                     });
  return list;
}

}  // namespace reelforge
