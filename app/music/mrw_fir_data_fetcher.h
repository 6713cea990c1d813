#pragma once

#include <string>

#include "platform/cloud/database.h"
#include "platform/core/value.h"

namespace sonvelle {

// Turns database values into clean lists (class operations only).
class MRWFIRDataFetcher {
public:
  // The value as a list without null entries: null gives an empty list, a keyed record its
  // values. A list is cleaned in place, so the caller's stored list loses its nulls too; the
  // answer is that cleaned list. Any other value is answered as it is.
  static core::Value getCleanModelsFrom(core::Value& value, const std::string& root);
  // True only for a keyed record; logs which case it met.
  static bool isModelValid(const core::Value& value, const std::string& root);
  // The snapshot's value made into a list (a keyed record gives its values, anything else
  // is answered unchanged).
  static core::Value getModelsFrom(const cloud::DataSnapshot& snapshot, const std::string& root);
};

}  // namespace sonvelle
