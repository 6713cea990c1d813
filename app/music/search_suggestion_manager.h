#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/music/online_search_request.h"

namespace sonvelle {

// Asks the suggestion service for completions of typed text. Made fresh for each request; the
// completion runs on the HTTP client's queue.
class SearchSuggestionManager {
public:
  using Completion =
      std::function<void(std::optional<std::vector<std::string>> list, std::optional<net::TaskError> error)>;

  explicit SearchSuggestionManager(std::shared_ptr<net::HTTPClient> client = nullptr) : client_(std::move(client)) {}

  // The completions as they come (element 1 of the answer) and no error, or no list and the
  // transport error.
  void getSuggestions(const std::string& text, Completion completion);
  void getJsonResponse(const std::optional<core::URL>& address, JSONSuccess success, JSONFailure failure) {
    requestJSON(address, std::move(success), std::move(failure), client_);
  }
  // Element 1 of an array answer when it is an array (its strings); else an empty list.
  static std::vector<std::string> parseSuggestions(const core::Value& json);

private:
  std::shared_ptr<net::HTTPClient> client_;
};

}  // namespace sonvelle
