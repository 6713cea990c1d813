/*
 * Converts one loosely typed search result into a plain record and formats its price on request.
 */
#include "app/music/search_item_model.h"

#include <cmath>
#include <cstdio>

namespace sonvelle {

namespace {

// A value of another type counts as missing, so a number or null under a text key gives an empty
// string.
std::string textAt(const core::Value& entry, std::string_view key) {
  const core::Value* value = entry.find(key);
  return value && value->isString() ? value->stringValue() : std::string();
}

}  // namespace

SearchItemModel SearchItemModel::fromResult(const core::Value& entry) {
  SearchItemModel item;
  item.albumThumb = textAt(entry, "artworkUrl100");
  item.trackName = textAt(entry, "trackName");
  item.artistName = textAt(entry, "artistName");
  item.collectionName = textAt(entry, "collectionName");
  if (const core::Value* price = entry.find("trackPrice"); price && price->isNumber())
    item.trackPrice = static_cast<double>(static_cast<float>(price->doubleValue()));
  item.strTrackViewUrl = textAt(entry, "trackViewUrl");
  item.previewUrl = textAt(entry, "previewUrl");
  return item;
}

const std::string& SearchItemModel::strTrackPrice() {
  char text[64];
  // The sign is dropped, so -1 reads "1.00"; snprintf cuts text that would overflow the buffer.
  std::snprintf(text, sizeof text, "%0.2f", std::fabs(trackPrice));
  strTrackPrice_ = text;
  // The reference points at the member, so the next read or set changes the text behind it.
  return strTrackPrice_;
}

}  // namespace sonvelle
