#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/value.h"

namespace sonvelle {

// One tool of a tool bar, read from a JSON object by member name.
class MRToolInfo {
public:
  std::string title;
  std::string image_default;
  std::string image_selected;
  int order = 0;

  static MRToolInfo fromJSON(const core::Value& object);
  // The app bundle's JSON array resource of that name, in file order; empty when missing or
  // malformed.
  static std::vector<std::shared_ptr<MRToolInfo>> getAllToolsInfoFromJsonFile(const std::string& fileName);
};

}  // namespace sonvelle
