/*
 * Turns the state of an interrupted download into JSON bytes and back, and deletes its partial
 * file when it is given up.
 */
#include "platform/net/resume_data.h"

#include <unistd.h>

#include "platform/core/json.h"

namespace net {

core::Data ResumeData::encode() const {
  core::Value value = core::Value::dictionary();
  value["url"] = url;
  value["partialPath"] = partialPath;
  value["bytes"] = bytes;
  // Left out when the size is unknown; decode() then leaves total unset, which keeps unknown apart
  // from 0.
  if (total) value["total"] = *total;
  value["etag"] = etag;
  value["lastModified"] = lastModified;
  std::string text = core::serializeJSON(value);
  return core::Data(text.begin(), text.end());
}

std::optional<ResumeData> ResumeData::decode(const core::Data& data) {
  auto value = core::parseJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!value || !value->isDictionary() || !(*value)["url"].isString() || !(*value)["partialPath"].isString())
    return std::nullopt;
  ResumeData resume;
  resume.url = (*value)["url"].stringValue();
  resume.partialPath = (*value)["partialPath"].stringValue();
  resume.bytes = uint64_t((*value)["bytes"].intValue());
  if ((*value)["total"].isNumber()) resume.total = uint64_t((*value)["total"].intValue());
  resume.etag = (*value)["etag"].stringValue();
  resume.lastModified = (*value)["lastModified"].stringValue();
  // Without a validator the server could not be asked whether the file is still the same, so such
  // data is refused as a whole.
  if (resume.validator().empty()) return std::nullopt;
  return resume;
}

void ResumeData::discard() const {
  if (!partialPath.empty()) ::unlink(partialPath.c_str());
}

}  // namespace net
