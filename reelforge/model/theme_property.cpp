/*
 * Sets a theme's media type and describes its fields in a property table that extends the base
 * class's own. The table holds member pointers, not values, so a single list serves all instances.
 */
#include "reelforge/model/theme_property.h"

namespace reelforge {

using namespace wickbase;

ThemeProperty::ThemeProperty() {
  // Runs after the base constructor, so it replaces any type set there.
  mediaPropertyType = kMediaPropertyTypeTransition;
  setPropertiesToIgnore(std::nullopt);
}

const PropertyList& ThemeProperty::propertyList() {
  using T = ThemeProperty;
  // Built on the first call and kept; C++ makes this initialisation thread-safe.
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
