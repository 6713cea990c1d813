/*
 * Turns relative addresses inside a JSON value into absolute ones under the configured content
 * server, or under the local mirror when none is set. The walk is recursive and builds new lists
 * and dictionaries, leaving the input unchanged.
 */
#include "platform/cloud/content_addresses.h"

#include "platform/core/settings.h"
#include "platform/net/local_mirror.h"

namespace cloud {

core::URL contentBaseURL() {
  std::string server = core::Settings::shared().string(core::setting::kContentServerURL);
  if (!server.empty()) {
    if (server.back() != '/') server += '/';
    // A setting that does not parse as a URL falls through to the mirror.
    if (auto url = core::URL::fromString(server)) return *url;
  }
  return net::mirrorBaseURL();
}

core::Value resolveContentAddresses(const core::Value& value) {
  return resolveContentAddresses(value, contentBaseURL());
}

core::Value resolveContentAddresses(const core::Value& value, const core::URL& base) {
  if (value.isString()) {
    std::string text = value.stringValue();
    // Other strings, absolute addresses among them, pass through unchanged.
    if (!text.starts_with("./")) return value;
    std::string root = base.absoluteString();
    if (!root.ends_with("/")) root += '/';
    // "./fx/a.png" becomes the root, its slash, then "fx/a.png".
    return core::Value(root + core::percentEncodeFragment(text.substr(2)));
  }
  if (value.isArray()) {
    core::Value list = core::Value::array();
    for (const auto& item : value.arrayValue()) list.push_back(resolveContentAddresses(item, base));
    return list;
  }
  if (value.isDictionary()) {
    core::Value object = core::Value::dictionary();
    // Keys are kept as they are; only values are resolved.
    for (const auto& [key, child] : value.dictionaryValue()) object[key] = resolveContentAddresses(child, base);
    return object;
  }
  return value;
}

}  // namespace cloud
