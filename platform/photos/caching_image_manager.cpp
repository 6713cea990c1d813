/*
 * Prepares images on the global queue and keeps them in a bounded cache that drops the least
 * recently used first. A start call marks a key in wanted_ and queues a job; the job renders
 * without the lock and stores its image only if the key is still wanted, so a stop call also
 * discards work in progress. lru_ holds the images in order of use and entries_ maps each key to
 * its list node. The two must change together, under mutex_, which also guards wanted_ and
 * pending_.
 */
#include "platform/photos/caching_image_manager.h"

#include "platform/core/queue.h"
#include "platform/photos/image_decoder.h"

namespace photos {

std::shared_ptr<CachingImageManager> CachingImageManager::create(std::shared_ptr<PhotoLibrary> library,
                                                                 size_t capacity) {
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<CachingImageManager>(new CachingImageManager(std::move(library), capacity));
}

// A capacity of 0 becomes 1, so insert() never evicts the image it has just added.
CachingImageManager::CachingImageManager(std::shared_ptr<PhotoLibrary> library, size_t capacity)
    : ImageManager(std::move(library)), capacity_(std::max<size_t>(1, capacity)) {}

// Sizes are compared exactly, so a stop call or lookup must use the same size and mode as the
// start call.
CachingImageManager::Key CachingImageManager::keyFor(const std::string& id, core::Size size, ImageContentMode mode) {
  return {id, size.width, size.height, static_cast<int>(mode)};
}

// The caller holds mutex_. An older node for the key is removed first, otherwise the list would
// keep an image that entries_ no longer points to.
void CachingImageManager::insert(const Key& key, std::shared_ptr<ui::Image> image) {
  if (auto it = entries_.find(key); it != entries_.end()) lru_.erase(it->second);
  lru_.emplace_front(key, std::move(image));
  entries_[key] = lru_.begin();
  while (lru_.size() > capacity_) {
    // The map entry goes first because its key is read from the node that pop_back() destroys.
    entries_.erase(lru_.back().first);
    lru_.pop_back();
  }
}

void CachingImageManager::startCachingImagesForAssets(const std::vector<AssetPtr>& assets, core::Size targetSize,
                                                      ImageContentMode contentMode,
                                                      const ImageRequestOptions& options) {
  // Each job holds this pointer, so the manager outlives its queued work.
  auto self = std::static_pointer_cast<CachingImageManager>(shared_from_this());
  for (const auto& asset : assets) {
    if (!asset) continue;
    Key key = keyFor(asset->localIdentifier, targetSize, contentMode);
    {
      std::lock_guard lock(mutex_);
      // Skips images already cached or in preparation, including an asset listed twice in this
      // call.
      if (entries_.contains(key) || wanted_.contains(key)) continue;
      wanted_.insert(key);
      // Counted before the job is queued, so waitUntilCached() cannot miss it.
      ++pending_;
    }
    core::Queue::global().async([self, asset, key, targetSize, contentMode, options] {
      // The kept thumbnail serves when it is large enough (grid cells); else the full decode.
      std::shared_ptr<ui::Image> image;
      if (auto thumb = self->thumbnail(*asset)) {
        core::Size shown = displayedPixelSize(*thumb);
        bool fill = contentMode == ImageContentMode::AspectFill;
        double sx = targetSize.width / shown.width, sy = targetSize.height / shown.height;
        // The thumbnail serves if it need not be enlarged. For a 100x100 target and a 200x80
        // thumbnail the ratios are 0.5 and 1.25: fit takes 0.5 and uses it, fill takes 1.25 and
        // goes on to the full decode.
        if ((fill ? std::max(sx, sy) : std::min(sx, sy)) <= 1.0) image = scaledImage(thumb, targetSize, fill, false);
      }
      // An original that is only in the cloud is not rendered here, so without a large enough
      // thumbnail nothing is cached for it.
      if (!image && !asset->isInCloud()) image = self->renderImage(*asset, targetSize, contentMode, options, nullptr);
      std::lock_guard lock(self->mutex_);
      if (image && self->wanted_.contains(key)) self->insert(key, image);
      self->wanted_.erase(key);
      // Counted down even when no image was stored, or waiters would never wake.
      if (--self->pending_ == 0) self->idle_.notify_all();
    });
  }
}

void CachingImageManager::stopCachingImagesForAssets(const std::vector<AssetPtr>& assets, core::Size targetSize,
                                                     ImageContentMode contentMode, const ImageRequestOptions&) {
  std::lock_guard lock(mutex_);
  for (const auto& asset : assets) {
    if (!asset) continue;
    Key key = keyFor(asset->localIdentifier, targetSize, contentMode);
    // A job already queued still runs and lowers pending_ itself, but finds its key gone and drops
    // the image.
    wanted_.erase(key);
    if (auto it = entries_.find(key); it != entries_.end()) {
      lru_.erase(it->second);
      entries_.erase(it);
    }
  }
}

void CachingImageManager::stopCachingImagesForAllAssets() {
  std::lock_guard lock(mutex_);
  wanted_.clear();
  lru_.clear();
  entries_.clear();
}

size_t CachingImageManager::cachedImageCount() const {
  std::lock_guard lock(mutex_);
  return lru_.size();
}

// Jobs whose keys were stopped count too, so this can wait for images that will not be cached.
void CachingImageManager::waitUntilCached() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return pending_ == 0; });
}

std::shared_ptr<ui::Image> CachingImageManager::cachedImage(const std::string& localIdentifier, core::Size targetSize,
                                                            ImageContentMode contentMode) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(keyFor(localIdentifier, targetSize, contentMode));
  if (it == entries_.end()) return nullptr;
  // splice() relinks the node without invalidating iterators, so entries_ needs no update.
  lru_.splice(lru_.begin(), lru_, it->second);  // most recently used
  return it->second->second;
}

}  // namespace photos
