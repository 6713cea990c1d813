#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/geometry.h"
#include "platform/core/queue.h"
#include "platform/net/http_client.h"
#include "platform/ui/image.h"

namespace sonvelle {

// A picture by link or file path, with a file cache in Caches. Nothing in the app creates one
// yet; the promotion cards load through the image loader instead.
class AsynchImage : public std::enable_shared_from_this<AsynchImage> {
public:
  using Completion = std::function<void(std::shared_ptr<ui::Image>)>;

  static std::shared_ptr<AsynchImage> initWithLink(const std::string& link,
                                                   std::shared_ptr<net::HTTPClient> client = nullptr);
  const std::string& imageLink() const { return imageLink_; }
  std::shared_ptr<ui::Image> image() const;
  void updateContent(std::shared_ptr<ui::Image> image);

  // "<hash>.<extension>": a stable 64-bit FNV-1a of the link text (signed) and its extension.
  static std::string getUniqueName(const std::string& link);
  static std::string getImagePath(const std::string& name);  // inside Caches

  // File path, else the cache file (when caching), else a download (one at a time per
  // record: a second call while one runs gets no answer). The completion runs on `queue`
  // (null: the main queue) with the held image, null when none.
  void asynchFetchOnQueue(core::Queue* queue, bool cache, Completion completion);
  void fetch(Completion completion);  // the held image at once, else as above without caching
  // Scaled and cropped to `size` off the main thread; delivered on the main queue.
  void fetchWithSize(core::Size size, Completion completion);
  // Scaled by the larger ratio so that it covers `size`, centred, cropped, at scale 1.
  static std::shared_ptr<ui::Image> imageByScalingAndCropping(core::Size size, const std::shared_ptr<ui::Image>& image);

private:
  static std::shared_ptr<ui::Image> loadFile(const std::string& path);
  std::string imageLink_;
  std::shared_ptr<net::HTTPClient> client_;
  mutable std::mutex mutex_;
  std::shared_ptr<ui::Image> image_;
  std::shared_ptr<net::Task> download_;
};

}  // namespace sonvelle
