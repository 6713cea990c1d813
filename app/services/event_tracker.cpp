/*
 * Cleans event names and attribute texts and hands them to one shared, replaceable client. Both
 * tagEvent overloads with attributes end in the same path: the attributes are rebuilt, then send
 * passes them on, or drops them in simulator mode. tagScreen calls send directly and so skips the
 * cleaning. The client is looked up at each send, not held here.
 */
#include "app/services/event_tracker.h"

#include <algorithm>
#include <cmath>

#include "app/services/analytic_config.h"
#include "app/services/resettable_shared.h"
#include "app/services/utf16_text.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace sonvelle {
namespace {

// Values longer than this are cut to one unit less.
constexpr size_t kMaxValueUnits = 40;

ResettableShared<AnalyticsClient>& clientSlot() {
  static ResettableShared<AnalyticsClient> slot;
  return slot;
}

std::string describe(const EventAttributes& attributes) {
  std::string text = "{";
  for (const auto& [key, value] : attributes) {
    if (text.size() > 1) text += ", ";
    text += key + " = " + value;
  }
  return text + "}";
}

void send(const std::string& name, const std::optional<EventAttributes>& attributes) {
  // Checked before the client is asked for, so an event in simulator mode does not create one.
  if (AnalyticConfig::isSimulatorMode()) return;
  if (auto c = EventTracker::client()) c->logEvent(name, attributes);
}

}  // namespace

std::string EventTracker::normalisedName(const std::string& name) {
  std::string out = name;
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

EventAttributes EventTracker::getModifiedDictionaryForAttributes(const EventAttributes& attributes) {
  EventAttributes modified;
  for (const auto& [key, value] : attributes) {
    // The limit counts UTF-16 units, not bytes: 40 units pass whole, 41 come out as 39.
    std::string text = utf16Length(value) > kMaxValueUnits ? utf16Prefix(value, kMaxValueUnits - 1) : value;
    // Keys that differ only in blank and underscore, such as "a b" and "a_b", fall together, and
    // the one visited later wins.
    modified[normalisedName(key)] = normalisedName(text);
  }
  core::log("Modified attributes: {}", describe(modified));
  return modified;
}

void EventTracker::tagEvent(const std::string& name) { send(normalisedName(name), std::nullopt); }

void EventTracker::tagEvent(const std::string& name, const EventAttributes& attributes) {
  core::log("Event {} attributes: {}", name, describe(attributes));
  send(normalisedName(name), getModifiedDictionaryForAttributes(attributes));
}

void EventTracker::tagEvent(const std::string& name, const EventAttributes& attributes, double customerValueIncrease) {
  // Cut towards zero, so 1.999 logs 199. NaN and infinity log 0, because converting them to an
  // integer is undefined.
  double hundredths = std::trunc(customerValueIncrease * 100);
  core::log("Customer value increase: {}", static_cast<long long>(std::isfinite(hundredths) ? hundredths : 0));
  tagEvent(name, attributes);
}

void EventTracker::tagScreen(const std::string& screenName) {
  send("screen_view", EventAttributes{{"screen_name", screenName}});
}

std::shared_ptr<AnalyticsClient> EventTracker::client() {
  return clientSlot().get([] { return std::make_shared<CloudAnalyticsClient>(); });
}

void EventTracker::setClient(std::shared_ptr<AnalyticsClient> client) { clientSlot().set(std::move(client)); }

}  // namespace sonvelle
