#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/value.h"
#include "platform/ui/color.h"
#include "platform/ui/image.h"

namespace sonvelle {

// The app's built resources: <bundle>/sonvelle, filled by resources/sonvelle at build time.
// Images are looked up in its "images" folder, colours in its one colour table.
class AppBundle {
public:
  static std::string folder();
  // <folder>/<name>.<type>, when that file exists.
  static std::optional<std::string> pathForResource(std::string_view name, std::string_view type);
  // A property-list or JSON resource read as a value; nullopt when missing or malformed.
  static std::optional<core::Value> plist(std::string_view name);
  static std::optional<core::Value> json(std::string_view name);
  // A named image of the image set; null when there is none.
  static std::shared_ptr<ui::Image> image(std::string_view name);
  // A named colour of the colour table (loaded on first use); nullopt when missing.
  static std::optional<ui::Color> color(std::string_view name);
  // Loads the colour table into the platform's named colours; false when it is missing.
  static bool loadColors();
};

}  // namespace sonvelle
