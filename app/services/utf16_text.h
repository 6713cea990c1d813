#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sonvelle {

// Length of UTF-8 text in UTF-16 code units (a code point above U+FFFF counts two).
size_t utf16Length(std::string_view text);
// The longest prefix of at most maxUnits UTF-16 units. A surrogate pair that would be split
// by the limit is left out whole, so the result is always valid text.
std::string utf16Prefix(std::string_view text, size_t maxUnits);

}  // namespace sonvelle
