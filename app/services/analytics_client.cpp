/*
 * Forwards events to the platform's analytics, turning absent parameters into an empty map;
 * configuration options and opened URLs are dropped.
 */
#include "app/services/analytics_client.h"

#include "platform/cloud/analytics.h"

namespace sonvelle {

void CloudAnalyticsClient::configure(const core::Value&) {}

void CloudAnalyticsClient::logEvent(const std::string& name, const std::optional<EventAttributes>& parameters) {
  cloud::Analytics::logEvent(name, parameters.value_or(EventAttributes{}));
}

void CloudAnalyticsClient::handleOpenURL(const std::string&) {}

}  // namespace sonvelle
