#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/url.h"
#include "platform/net/http_client.h"
#include "platform/net/image_decoder.h"

namespace net {

struct ImageLoadOptions {
  float priority = 0.5f;
  bool retryFailed = false;                        // else a URL that failed once fails again at once
  std::shared_ptr<const LoadedImage> placeholder;  // handed over at once while loading
};

// Loads pictures by URL into targets (any object address, e.g. a cell's image view). Results
// arrive on the main queue; a target asked for again, or cancelled, never gets the answer of
// its earlier request. Decoded images stay in a memory cache, downloaded bytes in a disk cache.
class ImageLoader {
public:
  using Completion =
      std::function<void(std::shared_ptr<const LoadedImage> image, const std::optional<TaskError>& error)>;

  struct Configuration {
    std::shared_ptr<HTTPClient> client;  // null: the process's client
    std::string diskFolder;              // empty: <Caches>/images
    size_t memoryBytes = size_t(64) << 20;
    // The disk cache keeps the most recently used files within this many bytes.
    size_t diskBytes = size_t(256) << 20;
  };

  static ImageLoader& shared();
  explicit ImageLoader(Configuration configuration);

  // Main thread. The completion gets the placeholder at once (when given and the image is not
  // in memory), then the image, or nothing with the error.
  void load(const void* target, const core::URL& url, const ImageLoadOptions& options, Completion completion);
  void cancel(const void* target);
  // Fills the caches without a target.
  void prefetch(const std::vector<core::URL>& urls);
  std::shared_ptr<const LoadedImage> cachedImage(const core::URL& url);
  void clearMemory();

private:
  struct Waiter {
    const void* target;
    uint64_t token;
    Completion completion;
  };
  void fetch(const std::string& key, const core::URL& url, float priority);
  void finish(const std::string& key, std::shared_ptr<const LoadedImage> image, std::optional<TaskError> error);
  void remember(const std::string& key, std::shared_ptr<const LoadedImage> image);
  std::string diskPath(const std::string& key) const;
  void pruneDisk() const;

  Configuration configuration_;
  uint64_t nextToken_ = 1;
  std::map<const void*, uint64_t> targets_;              // the current request of each target
  std::map<std::string, std::vector<Waiter>> inFlight_;  // by URL
  std::map<std::string, TaskError> failed_;
  std::list<std::pair<std::string, std::shared_ptr<const LoadedImage>>> memory_;  // most recent first
  size_t memoryUsed_ = 0;
};

}  // namespace net
