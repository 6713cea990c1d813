/*
 * Sends typed text to the suggestion service and hands back either a list or a transport error,
 * never both.
 */
#include "app/music/search_suggestion_manager.h"

namespace sonvelle {

void SearchSuggestionManager::getSuggestions(const std::string& text, Completion completion) {
  auto address =
      onlineSearchAddress(kSearchSuggestionURLSetting, "complete/search?q=", text, "&client=firefox&hl=en&ds=yt");
  getJsonResponse(
      address,
      [completion](const core::Value& json) {
        // A body that is not JSON arrives here as null and ends as an empty list without an error.
        if (completion) completion(parseSuggestions(json), std::nullopt);
      },
      [completion](const net::TaskError& error) {
        if (completion) completion(std::nullopt, error);
      });
}

std::vector<std::string> SearchSuggestionManager::parseSuggestions(const core::Value& json) {
  std::vector<std::string> list;
  // For ["lo", ["love", 7, "low"]] the result is "love", "low"; the size test guards the index
  // below.
  if (!json.isArray() || json.size() < 2) return list;
  const core::Value& suggestions = json.arrayValue()[1];
  if (!suggestions.isArray()) return list;
  for (const auto& item : suggestions.arrayValue())
    if (item.isString()) list.push_back(item.stringValue());
  return list;
}

}  // namespace sonvelle
