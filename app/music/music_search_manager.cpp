/*
 * A term becomes a request address, the JSON answer becomes a list of records, and the completion
 * gets either that list or the error.
 */
#include "app/music/music_search_manager.h"

#include "platform/core/json.h"
#include "platform/core/log.h"

namespace sonvelle {

void MusicSearchManager::getTracks(const std::string& term, Completion completion) {
  auto address = onlineSearchAddress(kMusicSearchURLSetting, "search?term=", term, "&entity=allTrack");
  getJsonResponse(
      address,
      [completion](const core::Value& json) {
        core::log("{}", core::serializeJSON(json));
        if (completion) completion(parseDataFromTracks(json), std::nullopt);
      },
      [completion](const net::TaskError& error) {
        // Only this path passes an error; an answer of an unexpected shape still arrives as an
        // empty list.
        if (completion) completion(std::nullopt, error);
      });
}

std::vector<SearchItemModel> MusicSearchManager::parseDataFromTracks(const core::Value& json) {
  std::vector<SearchItemModel> list;
  // find is called on a dictionary only, so an array or a plain value ends as an empty list.
  const core::Value* results = json.isDictionary() ? json.find("results") : nullptr;
  if (!results || !results->isArray()) return list;
  for (const auto& entry : results->arrayValue()) list.push_back(SearchItemModel::fromResult(entry));
  return list;
}

}  // namespace sonvelle
