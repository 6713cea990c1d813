#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/error.h"

namespace core {

std::optional<std::string> readFile(const std::string& path, Error* error = nullptr);
// Writes to a temporary file beside `path`, flushes it and renames it over `path`, so a
// reader sees the old or the new content, never a half-written file. Creates parent folders.
bool writeFileAtomically(const std::string& path, std::string_view bytes, Error* error = nullptr);

}  // namespace core
