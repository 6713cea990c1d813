#pragma once

#include <optional>
#include <string_view>

#include "platform/core/error.h"

namespace core::detail {

// Checks how deeply the arrays and dictionaries of a property list nest, before any parser
// descends into it: a hostile file nested a few hundred thousand levels deep must not overflow
// the stack. Reads binary lists ("bplist00") through their object table, and XML as a stream of
// tags. An error for nesting past `maxDepth`, a reference cycle, or a binary list whose tables
// point outside the bytes; nothing for a list that is fine to hand to the parser.
std::optional<Error> checkPlistNesting(std::string_view bytes, int maxDepth);

}  // namespace core::detail
