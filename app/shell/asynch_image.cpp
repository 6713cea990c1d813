/*
 * Loads a picture from an absolute file path, the cache or a download, and keeps it in memory for
 * later calls. The fetch methods first look at the held image and otherwise pass on to
 * asynchFetchOnQueue, which reads files on the global queue and posts the completion to the
 * requested queue. One mutex guards the held image and the running download. Background work holds
 * a shared pointer to the record, so the record must itself be owned by a shared_ptr.
 */
#include "app/shell/asynch_image.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/url.h"
#include "platform/net/curl_http_client.h"
#include "platform/net/image_decoder.h"
#include "platform/ui/jpeg_representation.h"

namespace sonvelle {

namespace fs = std::filesystem;

namespace {

// For "dir.v2/pic.PNG?w=2" the steps leave "pic.PNG?w=2", then "pic.PNG", then "PNG". Cutting at
// the slash first keeps a dot in a folder name from counting. Letter case is kept, and a name
// without a dot gives an empty string.
std::string extensionOf(const std::string& link) {
  std::string last = link.substr(link.find_last_of('/') == std::string::npos ? 0 : link.find_last_of('/') + 1);
  last = last.substr(0, last.find_first_of("?#"));
  auto dot = last.find_last_of('.');
  return dot == std::string::npos ? "" : last.substr(dot + 1);
}

std::shared_ptr<ui::Image> decode(const std::string& bytes) {
  auto decoded = net::decodeImage(core::Data(bytes.begin(), bytes.end()));
  if (!decoded) return nullptr;
  return ui::Image::fromRGBA((*decoded)->width, (*decoded)->height, (*decoded)->rgba.data());
}

// Only a path from the root counts, so a web link falls through to the cache and the download.
// With the error_code overload a missing file gives false and does not throw.
bool readableFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && path.front() == '/' && fs::is_regular_file(path, error);
}

}  // namespace

std::shared_ptr<AsynchImage> AsynchImage::initWithLink(const std::string& link,
                                                       std::shared_ptr<net::HTTPClient> client) {
  auto image = std::make_shared<AsynchImage>();
  image->imageLink_ = link;
  image->client_ = std::move(client);
  return image;
}

std::shared_ptr<ui::Image> AsynchImage::image() const {
  std::lock_guard lock(mutex_);
  return image_;
}

void AsynchImage::updateContent(std::shared_ptr<ui::Image> image) {
  std::lock_guard lock(mutex_);
  image_ = std::move(image);
}

std::string AsynchImage::getUniqueName(const std::string& link) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : link) hash = (hash ^ c) * 1099511628211ull;
  // Unsigned overflow wraps, as the hash needs; the cast to signed can put a minus sign at the
  // start of the name.
  return std::to_string(int64_t(hash)) + "." + extensionOf(link);
}

std::string AsynchImage::getImagePath(const std::string& name) {
  return (fs::path(core::Paths::caches()) / name).string();
}

std::shared_ptr<ui::Image> AsynchImage::loadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  return decode(std::string(std::istreambuf_iterator<char>(in), {}));
}

void AsynchImage::asynchFetchOnQueue(core::Queue* queue, bool cache, Completion completion) {
  core::Queue* answer = queue ? queue : &core::Queue::main();  // queues live for the process
  auto self = shared_from_this();
  auto deliverFrom = [self, answer, completion](std::string path) {
    core::Queue::global().async([self, path, answer, completion] {
      self->updateContent(loadFile(path));
      answer->async([self, completion] {
        if (completion) completion(self->image());
      });
    });
  };
  if (readableFile(imageLink_)) return deliverFrom(imageLink_);
  const std::string name = getUniqueName(imageLink_);
  const std::string cached = getImagePath(name);
  std::error_code error;
  if (cache && fs::is_regular_file(cached, error)) return deliverFrom(cached);
  // The lock stays held from the check of download_ until it is set, so two calls cannot both
  // start a task.
  std::unique_lock lock(mutex_);
  if (download_) return;
  auto url = core::URL::fromString(core::percentEncodeFragment(imageLink_));
  if (!url) {
    lock.unlock();
    answer->async([self, completion] {
      if (completion) completion(self->image());
    });
    return;
  }
  auto client = client_ ? client_ : net::CurlHTTPClient::shared();
  download_ = client->dataTask(net::Request(*url), [self, cache, cached, name, answer, completion](
                                                       const net::Response& response, const std::string& body,
                                                       const std::optional<net::TaskError>& error) {
    auto image = !error && response.status / 100 == 2 ? decode(body) : nullptr;
    {
      std::lock_guard guard(self->mutex_);
      self->download_.reset();  // a failed download is forgotten, so the next call tries again
      if (image) self->image_ = image;
    }
    std::error_code exists;
    if (image && cache && !fs::exists(cached, exists)) {
      std::string ext = extensionOf(self->imageLink_);
      // Lower-cased for the comparison only: "PNG" is stored as PNG, and every other extension, or
      // none, as JPEG at full quality.
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      std::optional<std::string> bytes;
      if (ext == "png") {
        auto png = image->pngData();
        bytes = std::string(png.begin(), png.end());
      } else {
        bytes = ui::imageJPEGRepresentation(*image, 1.0);
      }
      core::Error writeError;
      if (bytes && core::writeFileAtomically(cached, *bytes, &writeError)) core::log("Save Successfull {}", name);
    }
    answer->async([self, completion] {
      if (completion) completion(self->image());
    });
  });
  // The handler takes the same mutex, so resuming under the lock could deadlock if it ran on this
  // thread. The local copy keeps the task alive during resume(), even if the handler clears
  // download_ in the meantime.
  auto started = download_;
  lock.unlock();
  started->resume();
}

void AsynchImage::fetch(Completion completion) {
  // A held image is handed over before fetch returns, on the caller's thread; otherwise the answer
  // comes later on the main queue.
  if (auto held = image()) {
    if (completion) completion(held);
    return;
  }
  asynchFetchOnQueue(&core::Queue::main(), false, std::move(completion));
}

void AsynchImage::fetchWithSize(core::Size size, Completion completion) {
  auto held = image();
  if (held && held->size() == size) {
    if (completion) completion(held);
    return;
  }
  auto crop = [size, completion](std::shared_ptr<ui::Image> image) {
    core::Queue::global().async([size, completion, image] {
      auto cropped = image ? imageByScalingAndCropping(size, image) : nullptr;
      core::Queue::main().async([completion, cropped] {
        if (completion) completion(cropped);
      });
    });
  };
  if (held) return crop(held);
  asynchFetchOnQueue(&core::Queue::global(), false, crop);
}

std::shared_ptr<ui::Image> AsynchImage::imageByScalingAndCropping(core::Size size,
                                                                  const std::shared_ptr<ui::Image>& image) {
  if (!image || size.width <= 0 || size.height <= 0) return nullptr;
  const core::Size source = image->size();
  if (source.width <= 0 || source.height <= 0) return nullptr;
  // The larger ratio covers the target: 400 x 300 into 100 x 100 gives ratios 0.25 and 0.33, so
  // the image becomes about 133 x 100 and is drawn from x = -16.7, cutting equal strips left and
  // right.
  const double factor = std::max(size.width / source.width, size.height / source.height);
  const double w = source.width * factor, h = source.height * factor;
  ui::ImageContext context(size, false, 1);
  image->drawInRect(context.cg(), core::Rect::make((size.width - w) / 2, (size.height - h) / 2, w, h));
  return context.image();
}

}  // namespace sonvelle
