#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"

namespace sonvelle {

// An event's attributes: text keys to text values, enumerated in key order.
using EventAttributes = std::map<std::string, std::string>;

// The analytics service as the app sees it: configured once, then handed events.
class AnalyticsClient {
public:
  virtual ~AnalyticsClient() = default;
  // Options read from the chosen configuration file (a dictionary).
  virtual void configure(const core::Value& options) = 0;
  virtual void logEvent(const std::string& name, const std::optional<EventAttributes>& parameters) = 0;
  // URLs the app is opened with; the service may read campaign data from them.
  virtual void handleOpenURL(const std::string& url) = 0;
};

// The analytics service: platform/cloud's analytics client (one JSON line per event in the
// Library folder; no events leave the machine).
class CloudAnalyticsClient : public AnalyticsClient {
public:
  void configure(const core::Value& options) override;
  void logEvent(const std::string& name, const std::optional<EventAttributes>& parameters) override;
  void handleOpenURL(const std::string& url) override;
};

// Tests: keeps every call.
class RecordingAnalyticsClient : public AnalyticsClient {
public:
  struct Event {
    std::string name;
    std::optional<EventAttributes> parameters;
  };
  void configure(const core::Value& options) override { configurations.push_back(options); }
  void logEvent(const std::string& name, const std::optional<EventAttributes>& parameters) override {
    events.push_back({name, parameters});
  }
  void handleOpenURL(const std::string& url) override { openedURLs.push_back(url); }

  std::vector<Event> events;
  std::vector<core::Value> configurations;
  std::vector<std::string> openedURLs;
};

}  // namespace sonvelle
