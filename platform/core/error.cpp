/*
 * Builds the printable text of an error from its three fields.
 */
#include "platform/core/error.h"

namespace core {

std::string Error::describe() const { return domain + " " + std::to_string(code) + ": " + message; }

}  // namespace core
