#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace core {

// Writes one plain line (no level, no prefix) to standard error.
void logLine(std::string_view line);

template <class... Args>
void log(fmt::format_string<Args...> format, Args&&... args) {
  logLine(fmt::format(format, std::forward<Args>(args)...));
}

// Tests: while a capture is set, lines go to it instead of standard error. Empty restores.
void setLogCapture(std::function<void(std::string_view)> capture);

}  // namespace core
