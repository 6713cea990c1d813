/*
 * Reads a bar's layout numbers from a bundled JSON file into optional fields, then picks the phone
 * or tablet set by device. One table pairs each JSON name with its two fields and drives both the
 * reading and the replacement. A file that can't be found, read or parsed leaves the fields empty,
 * which callers see as 0 through number().
 */
#include "app/services/mr_tool_bar_setting_info.h"

#include <array>
#include <utility>

#include "app/services/app_bundle.h"
#include "app/services/file.h"
#include "platform/core/json.h"
#include "platform/ui/application.h"

namespace sonvelle {
namespace {

using Member = std::optional<double> MRToolBarSettingInfo::*;
struct Twin {
  const char* name;
  Member phone;
  Member tablet;
};

// A new number needs a row here as well as its two fields, or it is neither read nor replaced on a
// tablet; the array size must grow with it.
const std::array<Twin, 10> kMembers{{
    {"toolBarWidth", &MRToolBarSettingInfo::toolBarWidth, &MRToolBarSettingInfo::toolBarWidth_iPad},
    {"toolBarHeight", &MRToolBarSettingInfo::toolBarHeight, &MRToolBarSettingInfo::toolBarHeight_iPad},
    {"toolBarRows", &MRToolBarSettingInfo::toolBarRows, &MRToolBarSettingInfo::toolBarRows_iPad},
    {"maxVisibleTools", &MRToolBarSettingInfo::maxVisibleTools, &MRToolBarSettingInfo::maxVisibleTools_iPad},
    {"freeSpace", &MRToolBarSettingInfo::freeSpace, &MRToolBarSettingInfo::freeSpace_iPad},
    {"minleftInset", &MRToolBarSettingInfo::minleftInset, &MRToolBarSettingInfo::minleftInset_iPad},
    {"mintopInset", &MRToolBarSettingInfo::mintopInset, &MRToolBarSettingInfo::mintopInset_iPad},
    {"spaceBetweenTools", &MRToolBarSettingInfo::spaceBetweenTools, &MRToolBarSettingInfo::spaceBetweenTools_iPad},
    {"toolWidth", &MRToolBarSettingInfo::toolWidth, &MRToolBarSettingInfo::toolWidth_iPad},
    {"toolHeight", &MRToolBarSettingInfo::toolHeight, &MRToolBarSettingInfo::toolHeight_iPad},
}};

// A value of another type, such as the string "60", counts as absent.
std::optional<double> numberMember(const core::Value& object, const std::string& name) {
  const core::Value* value = object.find(name);
  if (!value || !value->isNumber()) return std::nullopt;
  return value->doubleValue();
}

}  // namespace

MRToolBarSettingInfo MRToolBarSettingInfo::fromJSON(const core::Value& object) {
  MRToolBarSettingInfo info;
  for (const auto& member : kMembers) {
    info.*member.phone = numberMember(object, member.name);
    info.*member.tablet = numberMember(object, std::string(member.name) + "_iPad");
  }
  return info;
}

// Empty twins are copied too: a toolBarHeight of 60 without a toolBarHeight_iPad reads as 0 on a
// tablet, and the tool bar then adds no tools.
void MRToolBarSettingInfo::useTabletValues() {
  for (const auto& member : kMembers) this->*member.phone = this->*member.tablet;
}

MRToolBarSettingInfo MRToolBarSettingInfo::getToolBarSettingInfoFromJsonFile(const std::string& fileName) {
  MRToolBarSettingInfo info;
  if (auto path = AppBundle::pathForResource(fileName, "json")) {
    if (auto bytes = File(*path).read()) {
      // Only a view of the bytes, so it must be parsed while they are still in scope.
      std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      if (auto object = core::parseJSON(text); object && object->isDictionary()) info = fromJSON(*object);
    }
  }
  if (ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad) info.useTabletValues();
  return info;
}

}  // namespace sonvelle
