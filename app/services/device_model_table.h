/*
 * Declares a fixed table of 143 rows pairing hardware identifiers with model names.
 */
#pragma once

#include <array>
#include <string_view>

namespace sonvelle {

struct DeviceModel {
  std::string_view identifier;
  std::string_view name;
};

const std::array<DeviceModel, 143>& deviceModelTable();

}  // namespace sonvelle
