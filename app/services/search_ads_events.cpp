/*
 * Asks the client for search-ad attribution details and reports them as one event. The answer
 * arrives in a callback, which drops failures and passes good details on to be flattened into text
 * attributes. Without a client nothing is requested.
 */
#include "app/services/search_ads_events.h"

#include <algorithm>

#include "app/services/event_catalogue.h"
#include "app/services/event_tracker.h"
#include "platform/core/json.h"
#include "platform/core/log.h"

namespace sonvelle {

SearchAdsEvents& SearchAdsEvents::sharedInstance() {
  // Never deleted, so the pointer captured by a pending request stays valid.
  static SearchAdsEvents* instance = new SearchAdsEvents();
  return *instance;
}

void SearchAdsEvents::resetForTesting() {
  logging_ = true;
  client_.reset();
}

// Looks one level down: top-level names are not matched, and the first nested dictionary that has
// the key wins.
std::optional<core::Value> SearchAdsEvents::getValueForKey(const core::Value& dictionary, const std::string& key) {
  for (const auto& [name, value] : dictionary.dictionaryValue()) {
    if (!value.isDictionary()) continue;
    if (const core::Value* found = value.find(key)) return *found;
  }
  return std::nullopt;
}

void SearchAdsEvents::trackSearchAdAttributes() {
  auto client = client_;
  if (!client) return;
  client->requestAttributionDetails([this](std::optional<core::Value> details, std::optional<core::Error> error) {
    // An error counts as failure even when details came with it.
    if (error || !details) {
      if (logging_ && error) core::log("{}", error->describe());
      return;
    }
    handleDetails(*details);
  });
}

void SearchAdsEvents::handleDetails(const core::Value& details) {
  // The key's presence decides, not its value.
  bool attributed = getValueForKey(details, "iad-attribution").has_value();
  // The details hold one version key whose value is the attribute dictionary.
  EventAttributes attributes;
  const auto& top = details.dictionaryValue();
  if (!top.empty()) {
    for (const auto& [key, value] : top.begin()->second.dictionaryValue()) {
      std::string name = key;
      // For example, "iad-attribution" becomes "iad_attribution".
      std::replace(name.begin(), name.end(), '-', '_');
      // Strings skip the serializer, which would put quotes around them.
      attributes[name] = value.isString() ? value.stringValue() : core::serializeJSON(value);
    }
  }
  core::log("Search ad attributes: {} entries", attributes.size());
  if (attributed) EventTracker::tagEvent(events::kSearchAd, attributes);
  if (logging_) core::log("Attribution details: {}", core::serializeJSON(details));
}

}  // namespace sonvelle
