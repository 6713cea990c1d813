#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/error.h"
#include "platform/core/value.h"

namespace sonvelle {

// The platform's install-attribution service, where there is one.
class AttributionClient {
public:
  virtual ~AttributionClient() = default;
  // Answers later, on a thread of its choosing, with the details dictionary or an error.
  virtual void requestAttributionDetails(
      std::function<void(std::optional<core::Value> details, std::optional<core::Error> error)> done) = 0;
};

// Install attribution, asked once on the very first launch and reported as "Search ad".
class SearchAdsEvents {
public:
  static SearchAdsEvents& sharedInstance();
  // Stops at once without an attribution service (none exists on this platform).
  void trackSearchAdAttributes();
  void shouldLogging(bool logging) { logging_ = logging; }
  bool isLogging() const { return logging_; }
  // The first value for key inside the dictionary's nested dictionaries, in key order.
  static std::optional<core::Value> getValueForKey(const core::Value& dictionary, const std::string& key);

  void setAttributionClient(std::shared_ptr<AttributionClient> client) { client_ = std::move(client); }
  void resetForTesting();

private:
  SearchAdsEvents() = default;
  void handleDetails(const core::Value& details);
  bool logging_ = true;
  std::shared_ptr<AttributionClient> client_;
};

}  // namespace sonvelle
