#pragma once

#include <cstdint>
#include <string>

namespace sonvelle {

// One downloadable filter category of the catalogue.
struct FilterViewModel {
  std::string name;
  int64_t numberOfElement = 0;
};

// Told when the catalogue has (re)built its filter list.
class LoadFilterDataDelegate {
public:
  virtual ~LoadFilterDataDelegate() = default;
  virtual void loadFilterData() = 0;
};

}  // namespace sonvelle
