#include "app/services/analytics_client.h"

#include <cstdio>

#include "platform/core/json.h"
#include "platform/core/log.h"

namespace sonvelle {

JsonLinesAnalyticsClient::JsonLinesAnalyticsClient(std::string path) : path_(std::move(path)) {}

void JsonLinesAnalyticsClient::configure(const core::Value&) {}

void JsonLinesAnalyticsClient::logEvent(const std::string& name, const std::optional<EventAttributes>& parameters) {
  core::Value line = core::Value::dictionary();
  line["event"] = name;
  if (parameters) {
    core::Value attributes = core::Value::dictionary();
    for (const auto& [key, value] : *parameters) attributes[key] = value;
    line["parameters"] = attributes;
  }
  // Delivery is best effort: a lost event must never disturb the screen that sent it.
  if (FILE* file = std::fopen(path_.c_str(), "a")) {
    std::string text = core::serializeJSON(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

void JsonLinesAnalyticsClient::handleOpenURL(const std::string&) {}

}  // namespace sonvelle
