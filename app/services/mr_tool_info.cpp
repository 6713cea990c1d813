/*
 * Turns a bundled JSON array into shared tool records, kept in file order. A file that is missing,
 * unreadable or not an array gives an empty list, and elements that are not dictionaries are
 * skipped, so one bad entry does not lose the rest.
 */
#include "app/services/mr_tool_info.h"

#include <cmath>
#include <limits>

#include "app/services/app_bundle.h"
#include "app/services/file.h"
#include "platform/core/json.h"

namespace sonvelle {
namespace {

// Drops the fraction, so 2.9 gives 2. Values beyond int are clamped before the cast, which would
// otherwise be undefined; non-numbers, NaN and infinities give 0.
int orderNumber(const core::Value& value) {
  if (!value.isNumber()) return 0;
  double number = std::trunc(value.doubleValue());
  if (!std::isfinite(number)) return 0;
  if (number > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (number < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return int(number);
}

}  // namespace

MRToolInfo MRToolInfo::fromJSON(const core::Value& object) {
  MRToolInfo info;
  info.title = object["title"].stringValue();
  info.image_default = object["image_default"].stringValue();
  info.image_selected = object["image_selected"].stringValue();
  info.order = orderNumber(object["order"]);
  return info;
}

std::vector<std::shared_ptr<MRToolInfo>> MRToolInfo::getAllToolsInfoFromJsonFile(const std::string& fileName) {
  std::vector<std::shared_ptr<MRToolInfo>> tools;
  auto path = AppBundle::pathForResource(fileName, "json");
  if (!path) return tools;
  auto bytes = File(*path).read();
  if (!bytes) return tools;
  auto array = core::parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!array || !array->isArray()) return tools;
  for (const auto& element : array->arrayValue()) {
    if (element.isDictionary()) tools.push_back(std::make_shared<MRToolInfo>(fromJSON(element)));
  }
  return tools;
}

}  // namespace sonvelle
