#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/music/online_search_request.h"
#include "app/music/search_item_model.h"

namespace sonvelle {

// Asks the music-search service for tracks matching a term. Made fresh for each request; the
// completion runs on the HTTP client's queue.
class MusicSearchManager {
public:
  using Completion =
      std::function<void(std::optional<std::vector<SearchItemModel>> list, std::optional<net::TaskError> error)>;

  explicit MusicSearchManager(std::shared_ptr<net::HTTPClient> client = nullptr) : client_(std::move(client)) {}

  // The list (in answer order) and no error, or no list and the transport error.
  void getTracks(const std::string& term, Completion completion);
  void getJsonResponse(const std::optional<core::URL>& address, JSONSuccess success, JSONFailure failure) {
    requestJSON(address, std::move(success), std::move(failure), client_);
  }
  // The answer's "results", one record each; anything else gives an empty list.
  static std::vector<SearchItemModel> parseDataFromTracks(const core::Value& json);

private:
  std::shared_ptr<net::HTTPClient> client_;
};

}  // namespace sonvelle
