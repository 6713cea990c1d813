/*
 * Answers image requests from memory, then the disk folder, then the HTTP client. load stamps each
 * request with a new token and lets requests for one URL share a fetch through inFlight_. fetch
 * works off the main queue and posts its result back to it, where finish fills the memory cache or
 * records the failure and calls the waiters whose token is still current. The maps and the list
 * have no lock, so they may be touched on the main queue only. Queued work holds a bare this, so a
 * loader must outlive what it started.
 */
#include "platform/net/image_loader.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/net/curl_http_client.h"

namespace net {
namespace {

// FNV-1a of the address: the disk cache's file name.
std::string fileNameOf(const std::string& key) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  char name[32];
  // Padded to 16 hex digits, so a name has 20 characters; pruneDisk picks out cache files by the
  // .img ending.
  std::snprintf(name, sizeof(name), "%016llx.img", static_cast<unsigned long long>(hash));
  return name;
}

size_t sizeOf(const LoadedImage& image) { return image.rgba.size() + image.original.size(); }

}  // namespace

ImageLoader& ImageLoader::shared() {
  // Not deleted, so work still queued at exit finds the loader alive.
  static auto* loader = new ImageLoader({});
  return *loader;
}

ImageLoader::ImageLoader(Configuration configuration) : configuration_(std::move(configuration)) {
  if (!configuration_.client) configuration_.client = CurlHTTPClient::shared();
  if (configuration_.diskFolder.empty()) configuration_.diskFolder = core::Paths::caches() + "/images";
}

std::string ImageLoader::diskPath(const std::string& key) const {
  return configuration_.diskFolder + "/" + fileNameOf(key);
}

// Least recently used first: a read touches its file's time.
void ImageLoader::pruneDisk() const {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::tuple<fs::file_time_type, uintmax_t, fs::path>> files;
  uintmax_t total = 0;
  for (const auto& entry : fs::directory_iterator(configuration_.diskFolder, ec)) {
    if (!entry.is_regular_file(ec) || entry.path().extension() != ".img") continue;
    uintmax_t size = entry.file_size(ec);
    if (ec) continue;
    files.emplace_back(entry.last_write_time(ec), size, entry.path());
    total += size;
  }
  if (total <= configuration_.diskBytes) return;
  // Tuples compare by time first, so the oldest files come to the front.
  std::sort(files.begin(), files.end());
  for (const auto& [time, size, path] : files) {
    if (total <= configuration_.diskBytes) break;
    // A file that can't be removed still counts, and the next oldest is tried. With a limit of 10
    // and three files of 4, one removal brings 12 down to 8 and the loop stops.
    if (fs::remove(path, ec)) total -= size;
  }
}

std::shared_ptr<const LoadedImage> ImageLoader::cachedImage(const core::URL& url) {
  for (auto it = memory_.begin(); it != memory_.end(); ++it) {
    if (it->first != url.absoluteString()) continue;
    // A hit counts as use: splice moves the node to the front without copying it.
    memory_.splice(memory_.begin(), memory_, it);
    return memory_.front().second;
  }
  return nullptr;
}

void ImageLoader::remember(const std::string& key, std::shared_ptr<const LoadedImage> image) {
  // Adds without looking for an older entry. That holds because load and prefetch start a fetch
  // only after a memory miss and with none in flight for the key.
  memory_.emplace_front(key, image);
  memoryUsed_ += sizeOf(*image);
  // The newest picture stays even when it alone exceeds the budget.
  while (memoryUsed_ > configuration_.memoryBytes && memory_.size() > 1) {
    memoryUsed_ -= sizeOf(*memory_.back().second);
    memory_.pop_back();
  }
}

void ImageLoader::clearMemory() {
  memory_.clear();
  memoryUsed_ = 0;
}

// Only the delivery is dropped; a running fetch goes on and still fills the caches.
void ImageLoader::cancel(const void* target) { targets_.erase(target); }

void ImageLoader::load(const void* target, const core::URL& url, const ImageLoadOptions& options,
                       Completion completion) {
  const std::string key = url.absoluteString();
  uint64_t token = nextToken_++;
  targets_[target] = token;  // replaces the target's earlier request
  if (auto image = cachedImage(url)) {
    core::Queue::main().async([this, target, token, image, completion] {
      // Checked again when the block runs, as a cancel or another load for the target may have
      // come in between.
      if (auto it = targets_.find(target); it != targets_.end() && it->second == token) {
        targets_.erase(it);
        completion(image, std::nullopt);
      }
    });
    return;
  }
  // Runs inside load itself, before a remembered failure is looked up, so such a request gets both
  // the placeholder and the error.
  if (options.placeholder) completion(options.placeholder, std::nullopt);
  if (auto failure = failed_.find(key); failure != failed_.end()) {
    if (!options.retryFailed) {
      core::Queue::main().async([this, target, token, error = failure->second, completion] {
        if (auto it = targets_.find(target); it != targets_.end() && it->second == token) {
          targets_.erase(it);
          completion(nullptr, error);
        }
      });
      return;
    }
    failed_.erase(failure);
  }
  // Must be read before the next line, where operator[] creates the entry.
  bool started = inFlight_.contains(key);
  inFlight_[key].push_back({target, token, std::move(completion)});
  if (!started) fetch(key, url, options.priority);
}

void ImageLoader::prefetch(const std::vector<core::URL>& urls) {
  for (const auto& url : urls) {
    const std::string key = url.absoluteString();
    if (cachedImage(url) || inFlight_.contains(key)) continue;
    // An entry without waiters marks the URL as in flight, so a later load joins this fetch
    // instead of starting another.
    inFlight_[key];
    fetch(key, url, 0.25f);
  }
}

// The disk cache first (off the main thread), then the network.
void ImageLoader::fetch(const std::string& key, const core::URL& url, float priority) {
  std::string path = diskPath(key);
  auto client = configuration_.client;
  core::Queue::global().async([this, key, url, priority, path, client] {
    if (auto bytes = core::readFile(path)) {
      auto image = decodeImage(core::Data(bytes->begin(), bytes->end()));
      if (image) {
        std::error_code touched;
        // pruneDisk orders by this time; if it can't be set, the image is delivered all the same.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), touched);
        core::Queue::main().async([this, key, image = *image] { finish(key, image, std::nullopt); });
        return;
      }
      std::error_code ec;
      std::filesystem::remove(path, ec);  // a damaged entry is fetched again
    }
    auto task = client->dataTask(Request(url), [this, key, path](const Response& response, const std::string& body,
                                                                 const std::optional<TaskError>& error) {
      std::shared_ptr<const LoadedImage> image;
      std::optional<TaskError> failure = error;
      // Status 0, the value a Response starts with, passes, leaving the body to be judged by
      // decoding.
      if (!failure && (response.status < 200 || response.status > 299) && response.status != 0)
        failure =
            makeTaskError(ErrorKind::HTTPStatus, "HTTP status " + std::to_string(response.status), response.status);
      if (!failure) {
        // Decoded before it is stored, so an error page sent with status 200 becomes a failure and
        // never reaches the disk.
        auto decoded = decodeImage(core::Data(body.begin(), body.end()));
        if (decoded) {
          image = *decoded;
          core::Error writeError;
          if (core::writeFileAtomically(path, body, &writeError))
            pruneDisk();
          else
            core::log("ImageLoader: not cached: {}", writeError.message);
        } else {
          failure = makeTaskError(ErrorKind::Other, decoded.error().message);
        }
      }
      core::Queue::main().async([this, key, image, failure] { finish(key, image, failure); });
    });
    task->setPriority(priority);
    task->resume();
  });
}

void ImageLoader::finish(const std::string& key, std::shared_ptr<const LoadedImage> image,
                         std::optional<TaskError> error) {
  // Taken out before any completion runs: one that loads the same URL again then starts a new
  // entry instead of changing the list being walked.
  auto waiters = std::move(inFlight_[key]);
  inFlight_.erase(key);
  if (image)
    remember(key, image);
  else if (error)
    failed_[key] = *error;
  for (auto& waiter : waiters) {
    auto it = targets_.find(waiter.target);
    if (it == targets_.end() || it->second != waiter.token) continue;  // reused or cancelled meanwhile
    // Erased before the call, so that a load made inside the completion keeps its own new token.
    targets_.erase(it);
    waiter.completion(image, error);
  }
}

}  // namespace net
