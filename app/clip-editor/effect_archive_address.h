#pragma once

#include <optional>
#include <string_view>

#include "platform/core/url.h"

namespace sonvelle {

// Catalogue text turns into paths on the device (the archive lands in Documents under its file
// name, its frames in a folder named after it), so only plain names and known places pass.

// The address of an effect archive: http(s), or a file: URL beneath the local content mirror,
// whose last component is a plain archive name (letters, digits, ".", "_", "-"; ending in ".zip";
// not starting with "."). Nothing otherwise.
std::optional<core::URL> effectArchiveURL(std::string_view text);

// A frame-sequence prefix names files inside the effect's folder: no separators, no "..".
bool isSafeSequencePrefix(std::string_view prefix);

}  // namespace sonvelle
