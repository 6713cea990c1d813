#pragma once

#include <condition_variable>
#include <list>
#include <map>
#include <set>
#include <tuple>

#include "platform/photos/image_manager.h"

namespace photos {

// An image manager that prepares images ahead (grid preheating) and answers requests from an
// LRU cache keyed by asset, target size and content mode.
class CachingImageManager : public ImageManager {
public:
  static std::shared_ptr<CachingImageManager> create(std::shared_ptr<PhotoLibrary> library, size_t capacity = 300);

  void startCachingImagesForAssets(const std::vector<AssetPtr>& assets, core::Size targetSize,
                                   ImageContentMode contentMode, const ImageRequestOptions& options);
  void stopCachingImagesForAssets(const std::vector<AssetPtr>& assets, core::Size targetSize,
                                  ImageContentMode contentMode, const ImageRequestOptions& options);
  void stopCachingImagesForAllAssets();

  size_t cachedImageCount() const;
  // Waits until the images being prepared are in the cache (tests, benchmarks).
  void waitUntilCached();

protected:
  std::shared_ptr<ui::Image> cachedImage(const std::string& localIdentifier, core::Size targetSize,
                                         ImageContentMode contentMode) override;

private:
  CachingImageManager(std::shared_ptr<PhotoLibrary> library, size_t capacity);
  using Key = std::tuple<std::string, double, double, int>;
  static Key keyFor(const std::string& id, core::Size size, ImageContentMode mode);
  void insert(const Key& key, std::shared_ptr<ui::Image> image);

  size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  int pending_ = 0;
  std::set<Key> wanted_;
  std::list<std::pair<Key, std::shared_ptr<ui::Image>>> lru_;  // most recent first
  std::map<Key, decltype(lru_)::iterator> entries_;
};

}  // namespace photos
