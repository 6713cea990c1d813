#pragma once

#include <memory>

#include "platform/net/http_client.h"
#include "platform/photos/cloud_source.h"

namespace photos {

// Cloud originals over HTTP(S) through platform/net; file: URLs and plain paths are read as
// FileCloudSource reads them.
class NetCloudSource : public CloudSource {
public:
  explicit NetCloudSource(std::shared_ptr<net::HTTPClient> client = nullptr);  // null: the shared client
  std::expected<void, core::Error> download(const std::string& url, const std::string& destination,
                                            const Progress& progress) override;

private:
  std::shared_ptr<net::HTTPClient> client_;
  FileCloudSource files_;
};

}  // namespace photos
