#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/url.h"
#include "reelforge/model/image.h"
#include "reelforge/model/media_property.h"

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

}  // namespace reelforge
