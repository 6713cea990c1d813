#pragma once

#include <optional>
#include <string>

#include "platform/core/url.h"
#include "platform/core/value.h"
#include "reelforge/model/image.h"
#include "reelforge/model/media_property.h"

namespace reelforge {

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
