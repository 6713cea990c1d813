/*
 * Carries a failure as a plain value, compared field by field; a code has meaning only together
 * with its domain.
 */
#pragma once

#include <cstdint>
#include <string>

namespace core {

struct Error {
  std::string domain;
  int64_t code = 0;
  std::string message;

  std::string describe() const;  // "domain code: message"
  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace core
