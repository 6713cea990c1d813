#pragma once

#include <string>

#include "platform/core/value.h"

namespace sonvelle {

// One track found by the online search.
class SearchItemModel {
public:
  // Fills the record from one entry of the answer's "results"; missing keys stay empty.
  static SearchItemModel fromResult(const core::Value& entry);

  std::string albumThumb;  // artwork address, kept as received
  std::string trackName;
  std::string artistName;
  std::string collectionName;
  double trackPrice = 0;  // read as a single-precision number
  std::string strTrackViewUrl;
  std::string previewUrl;

  // The absolute price with two decimals ("1.29"); each read replaces a set value.
  const std::string& strTrackPrice();
  void setStrTrackPrice(std::string text) { strTrackPrice_ = std::move(text); }

private:
  std::string strTrackPrice_;
};

}  // namespace sonvelle
