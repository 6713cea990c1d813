#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/error.h"

namespace photos {

// Errors of cloud originals carry this domain.
inline constexpr const char* kCloudPhotoLibraryErrorDomain = "CloudPhotoLibraryErrorDomain";
enum CloudErrorCode : int {
  kCloudErrorNetwork = 1000,    // unreachable server, HTTP error page, broken transfer
  kCloudErrorSize = 1001,       // the original's size is not the recorded one
  kCloudErrorChecksum = 1002,   // sha256 differs
  kCloudErrorCancelled = 1003,  // stopped by the requester
  kCloudErrorStorage = 1004,    // cannot write into the library
};

// Where cloud originals come from. `progress` gets bytes received and expected (0 when the
// source does not know) and answers false to stop the transfer.
class CloudSource {
public:
  using Progress = std::function<bool(int64_t received, int64_t expected)>;
  virtual ~CloudSource() = default;
  // Writes the body at `url` to `destination`; any failure is an error of the cloud domain.
  virtual std::expected<void, core::Error> download(const std::string& url, const std::string& destination,
                                                    const Progress& progress) = 0;
};

// Reads file: URLs and plain paths (local mirrors, tests).
class FileCloudSource : public CloudSource {
public:
  explicit FileCloudSource(size_t chunkBytes = 64 * 1024) : chunkBytes_(chunkBytes) {}
  std::expected<void, core::Error> download(const std::string& url, const std::string& destination,
                                            const Progress& progress) override;

private:
  size_t chunkBytes_;
};

core::Error cloudError(int code, std::string message);

// Lower-case hex sha256 of a file; empty when it cannot be read.
std::string sha256OfFile(const std::string& path);

}  // namespace photos
