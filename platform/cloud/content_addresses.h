#pragma once

#include "platform/core/url.h"
#include "platform/core/value.h"

namespace cloud {

// The content server's address: the setting "content_server_url", else the bundle's content
// mirror as a file: URL. Always ends in "/".
core::URL contentBaseURL();

// The content documents write addresses relative to the content base, as texts starting with
// "./". Every such text below value becomes the absolute address under the base, so callers
// see only http(s) addresses or file: URLs beneath the mirror.
core::Value resolveContentAddresses(const core::Value& value);
core::Value resolveContentAddresses(const core::Value& value, const core::URL& base);

}  // namespace cloud
