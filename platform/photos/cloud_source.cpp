/*
 * Copies a file to a destination in chunks with progress, and computes file hashes. A download
 * opens its source before the destination, so an unreachable source leaves an existing destination
 * untouched. Its failures return as errors built by cloudError, whereas the hash reports an
 * unopenable file as an empty string.
 */
#include "platform/photos/cloud_source.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/media/asset.h"

namespace photos {

core::Error cloudError(int code, std::string message) {
  return core::Error{kCloudPhotoLibraryErrorDomain, code, std::move(message)};
}

std::expected<void, core::Error> FileCloudSource::download(const std::string& url, const std::string& destination,
                                                           const Progress& progress) {
  std::string path = media::pathFromURLString(url);
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(cloudError(kCloudErrorNetwork, "cannot reach " + url));
  in.seekg(0, std::ios::end);
  int64_t total = in.tellg();
  in.seekg(0);
  std::ofstream out(destination, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(cloudError(kCloudErrorStorage, "cannot write " + destination));
  // A zero chunk size would read nothing and end the loop with an empty file reported as success,
  // hence the minimum of one byte.
  std::vector<char> chunk(std::max<size_t>(1, chunkBytes_));
  int64_t received = 0;
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // A short last read fails the stream, yet its bytes still count: 102400 bytes in chunks of
    // 65536 arrive as 65536, then 36864.
    std::streamsize got = in.gcount();
    if (got <= 0) break;
    out.write(chunk.data(), got);
    received += got;
    // Stopping leaves the bytes written so far at the destination.
    if (progress && !progress(received, total)) return std::unexpected(cloudError(kCloudErrorCancelled, "stopped"));
  }
  if (!out) return std::unexpected(cloudError(kCloudErrorStorage, "cannot write " + destination));
  return {};
}

std::string sha256OfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  std::vector<char> chunk(64 * 1024);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (in.gcount() > 0) EVP_DigestUpdate(ctx, chunk.data(), static_cast<size_t>(in.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx, digest, &length);
  EVP_MD_CTX_free(ctx);
  std::string hex;
  char buf[3];
  for (unsigned i = 0; i < length; ++i) {
    // Zero padding keeps two digits per byte, so 10 becomes 0a.
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    hex += buf;
  }
  return hex;
}

}  // namespace photos
