/*
 * Extends the video record with the still image its movie was made from, names that movie and
 * deletes it. The name is derived from an identifier created on first use, while deletion goes by
 * the stored url and is confined to the converter's movie folder.
 */
#include "reelforge/model/img_video_property.h"

#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/uuid.h"
#include "reelforge/model/image_to_video_converter.h"

namespace reelforge {

using namespace wickbase;

ImgVideoProperty::ImgVideoProperty() {
  // Adds to the list the base constructor left instead of replacing it, so the base's exclusions
  // stay. The image remains in the property list but is left out of the saved form.
  auto names = propertiesToIgnore().value_or(std::vector<std::string>{});
  names.push_back("imgImage");
  setPropertiesToIgnore(std::move(names));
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
  // The lock covers both test and creation, so two threads asking first get the same identifier,
  // and the file name stays stable for this object.
  std::lock_guard lock(uuidMutex_);
  if (uuid_.empty()) uuid_ = core::uuidString();
  return uuid_;
}

std::string ImgVideoProperty::getImgVideoSavingName() { return "ImageToVideo_" + getUUIDString() + ".mov"; }

void ImgVideoProperty::removeSavedVideo() {
  namespace fs = std::filesystem;
  std::string path = url ? url->path() : std::string();
  std::string folder = MRImageToVideoConverter::sharedInstance().getDocumentDirectoryPath();
  std::error_code ec;
  // A record without a url gives an empty path and is refused here. The folder itself is excluded
  // separately.
  if (path.empty() || !core::isInsideResolved(folder, path, false) || path == folder) {
    core::log("ImgVideo file remove failed - error: {}", "not a movie of " + folder + ": " + path);
    return;
  }
  bool removed = fs::remove(path, ec);
  // Unlike the converter's removal by name, a missing file counts as a failure here.
  if (ec || !removed) {
    core::log("ImgVideo file remove failed - error: {}", ec ? ec.message() : "No such file or directory");
    return;
  }
  core::log("ImgVideo file remove Successfull : {}, success: {}", url->absoluteString(), "YES");
}

std::shared_ptr<MediaProperty> ImgVideoProperty::copy() const {
  // The cast is unchecked, so it relies on the base copy producing an object of this class.
  auto c = std::static_pointer_cast<ImgVideoProperty>(VideoProperty::copy());
  c->imgImage = imgImage;
  c->mediaPropertyType = kMediaPropertyTypeImgVideo;
  c->isKanbanEnabled = isKanbanEnabled;
  return c;
}

}  // namespace reelforge
