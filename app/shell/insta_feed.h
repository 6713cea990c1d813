#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "platform/net/http_client.h"

namespace sonvelle {

// The records of the photo-sharing service's recent-media answer. Keys of the wrong type are
// left unset.
struct InstaImage {
  std::optional<double> width, height;
  std::optional<std::string> url;
  static InstaImage initWithInfo(const core::Value& info);
};

struct FeedCaption {
  std::optional<std::string> capID, text;
  core::Value tags;
  std::optional<double> likes;  // "likes" -> "count"
  static FeedCaption initWithInfo(const core::Value& info);
};

struct InstaFeed {
  std::optional<std::string> insID;
  std::optional<InstaImage> thumbnail, low, standard;
  std::optional<FeedCaption> caption;  // only when "caption" is a record
  static InstaFeed initWithInfo(const core::Value& info);
};

struct InstaResponse {
  std::vector<InstaFeed> data;
  core::Value meta, pagination;
  static InstaResponse initWithInfo(const core::Value& info);
};

// Fetches the product account's recent posts; one request at a time.
class InstagramManager {
public:
  using Completion = std::function<void(std::optional<InstaResponse> response, std::optional<net::TaskError> error)>;

  static InstagramManager& shared();
  explicit InstagramManager(std::shared_ptr<net::HTTPClient> client = nullptr) : client_(std::move(client)) {}

  // Starts the request unless one is in flight (then nothing happens and the completion is
  // never called). The completion runs on the main queue; a response only for status 200.
  void fetch(Completion completion);
  bool isFetching() const;

private:
  std::shared_ptr<net::HTTPClient> client_;
  mutable std::mutex mutex_;
  std::shared_ptr<net::Task> task_;
};

}  // namespace sonvelle
