#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/value.h"

namespace net {

// Where an interrupted download stands. Made only when the server takes ranges and gave a
// validator, so continuing it with Range and If-Range is safe.
struct ResumeData {
  std::string url;
  std::string partialPath;  // the bytes so far, beside the destination
  uint64_t bytes = 0;
  std::optional<uint64_t> total;
  std::string etag;  // one of the two validators is set
  std::string lastModified;

  core::Data encode() const;  // a small JSON document, stored by callers as data
  static std::optional<ResumeData> decode(const core::Data& data);
  // Deletes the partial file: resume data that will not be used must not leave it behind.
  void discard() const;
  std::string validator() const { return etag.empty() ? lastModified : etag; }
};

}  // namespace net
