#pragma once

#include <optional>
#include <string>

#include "platform/core/value.h"

namespace sonvelle {

// The layout numbers of a tool bar, read from a JSON object by member name, with "_iPad"
// twins for tablets. A missing number reads as 0.
class MRToolBarSettingInfo {
public:
  std::optional<double> toolBarWidth, toolBarHeight, toolBarRows, maxVisibleTools, freeSpace, minleftInset, mintopInset,
      spaceBetweenTools, toolWidth, toolHeight;
  std::optional<double> toolBarWidth_iPad, toolBarHeight_iPad, toolBarRows_iPad, maxVisibleTools_iPad, freeSpace_iPad,
      minleftInset_iPad, mintopInset_iPad, spaceBetweenTools_iPad, toolWidth_iPad, toolHeight_iPad;

  static MRToolBarSettingInfo fromJSON(const core::Value& object);
  // The app bundle's JSON resource of that name; on a tablet the "_iPad" values replace
  // their phone twins. A missing or malformed file gives a record of zeros.
  static MRToolBarSettingInfo getToolBarSettingInfoFromJsonFile(const std::string& fileName);
  void useTabletValues();

  static double number(const std::optional<double>& value) { return value.value_or(0); }
};

}  // namespace sonvelle
