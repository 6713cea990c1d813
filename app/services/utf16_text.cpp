/*
 * Counts and cuts UTF-8 text by UTF-16 units, stepping from lead byte to lead byte.
 */
#include "app/services/utf16_text.h"

namespace sonvelle {
namespace {

// Byte length of the UTF-8 sequence starting with lead (1 for a stray byte).
size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    size_t len = sequenceLength(static_cast<unsigned char>(text[i]));
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

std::string utf16Prefix(std::string_view text, size_t maxUnits) {
  size_t units = 0, end = 0;
  while (end < text.size()) {
    size_t len = sequenceLength(static_cast<unsigned char>(text[end]));
    size_t cost = len == 4 ? 2 : 1;
    // With maxUnits 3 and two four-byte characters, the second would make 4, so one is kept.
    if (units + cost > maxUnits) break;
    units += cost;
    end += len;
  }
  // A sequence cut short at the end of the text carries end past its size.
  return std::string(text.substr(0, std::min(end, text.size())));
}

}  // namespace sonvelle
