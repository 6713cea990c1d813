/*
 * Finds resources under the bundle's sonvelle folder and reads them as values, images or colours.
 * Property lists, JSON files and the colour table go through pathForResource, while images are
 * looked up by the platform in their own folder. Colours are loaded into the platform's named
 * table, and later lookups go there.
 */
#include "app/services/app_bundle.h"

#include <filesystem>
#include <mutex>

#include "platform/core/json.h"
#include "platform/core/paths.h"
#include "platform/core/plist.h"

namespace sonvelle {

std::string AppBundle::folder() { return core::Paths::bundle() + "/sonvelle"; }

std::optional<std::string> AppBundle::pathForResource(std::string_view name, std::string_view type) {
  std::string file(name);
  if (!type.empty()) file += "." + std::string(type);
  // The join can yield no path, so that is tested before it is used. With the error code, a failed
  // file check counts as "not there" instead of throwing.
  auto path = core::safeJoin(folder(), file);
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
  return path;
}

std::optional<core::Value> AppBundle::plist(std::string_view name) {
  auto path = pathForResource(name, "plist");
  if (!path) return std::nullopt;
  return core::readPlistFile(*path);
}

std::optional<core::Value> AppBundle::json(std::string_view name) {
  auto path = pathForResource(name, "json");
  if (!path) return std::nullopt;
  return core::readJSONFile(*path);
}

std::shared_ptr<ui::Image> AppBundle::image(std::string_view name) {
  if (name.empty()) return nullptr;
  return ui::Image::named(name, folder() + "/images");
}

bool AppBundle::loadColors() {
  auto path = pathForResource("colors", "json");
  return path && ui::Color::loadNamedTable(*path);
}

std::optional<ui::Color> AppBundle::color(std::string_view name) {
  static std::once_flag loaded;
  // The flag is used up even when loadColors returns false, so later lookups don't try the file
  // again.
  std::call_once(loaded, [] { loadColors(); });
  return ui::Color::named(name);
}

}  // namespace sonvelle
