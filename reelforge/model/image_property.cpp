/*
 * Describes a still picture to the property framework and duplicates it. The property list adds
 * this class's fields to those of MediaProperty, and copy() repeats the same six fields by hand,
 * so a new field has to be entered in both places.
 */
#include "reelforge/model/image_property.h"

namespace reelforge {

using namespace wickbase;

ImageProperty::ImageProperty() {
  mediaPropertyType = kMediaPropertyTypeImage;
  // No ignore list at all, so every listed property is saved.
  setPropertiesToIgnore(std::nullopt);
}

const PropertyList& ImageProperty::propertyList() {
  using I = ImageProperty;
  // Built on the first call and shared by all instances afterwards.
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
  auto c = std::make_shared<ImageProperty>();
  c->url = url;
  // Image is a shared pointer, so the copy refers to the same pixels as the original.
  c->imgImage = imgImage;
  c->imgThumbnail = imgThumbnail;
  c->imgBlur = imgBlur;
  c->flDuration = flDuration;
  c->boolGetBlurImage = boolGetBlurImage;
  return c;
}

}  // namespace reelforge
