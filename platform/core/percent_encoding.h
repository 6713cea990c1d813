#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace core {

// Percent-encodes every byte for which `keep` answers false (non-ASCII bytes always).
std::string percentEncode(std::string_view text, const std::function<bool(unsigned char)>& keep);

}  // namespace core
