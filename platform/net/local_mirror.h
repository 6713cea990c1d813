#pragma once

#include <expected>
#include <string>

#include "platform/core/url.h"
#include "platform/net/net_error.h"

namespace net {

// With no server addresses set, the bundle's content/ folder stands for the content server:
// beneath it lie the server's own paths. Only file: URLs beneath it are served.
std::string mirrorFolder();  // <bundle>/content
core::URL mirrorBaseURL();   // that folder as a file: URL, ending in "/"

// The real path of a file: URL that lies beneath the mirror. Refused (ErrorKind::Refused) when
// the URL is no file: URL or its path leaves the mirror, through ".." or a symbolic link; a
// missing file beneath the mirror answers ErrorKind::HTTPStatus with status 404.
std::expected<std::string, TaskError> mirrorPath(const core::URL& url);

}  // namespace net
