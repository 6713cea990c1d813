/*
 * Picks one of two configuration files by the file name of the receipt, hands its contents to the
 * tracker's current client and then raises the flag that isDatabasePersistenceEnabled reports. The
 * receipt path and the flag are process-wide, so a test that changes them has to call
 * resetForTesting.
 */
#include "app/services/analytic_config.h"

#include <atomic>
#include <filesystem>

#include "app/services/app_bundle.h"
#include "app/services/event_tracker.h"
#include "platform/core/log.h"

namespace sonvelle {
namespace {

std::string& receiptPath() {
  static std::string path;
  return path;
}
std::atomic<bool> persistenceEnabled{false};

}  // namespace

bool AnalyticConfig::isTestFlightMode() {
  if (receiptPath().empty()) return false;
  bool sandbox = std::filesystem::path(receiptPath()).filename() == "sandboxReceipt";
  if (sandbox) core::log("Running from a test-distribution receipt");
  return sandbox;
}

std::string AnalyticConfig::configurationFileName() {
  return isTestFlightMode() || isSimulatorMode() ? "GoogleService-Info-Dev" : "GoogleService-Info-Prod";
}

void AnalyticConfig::configureAnalytics() {
  std::string name = configurationFileName();
  auto options = AppBundle::plist(name);
  if (!options) core::log("Analytics configuration {} is missing", name);
  // A missing file reaches the client as an empty dictionary, so configure still runs; with no
  // client the options are dropped, yet the flag below is set all the same.
  if (auto client = EventTracker::client()) client->configure(options.value_or(core::Value::dictionary()));
  persistenceEnabled = true;
}

bool AnalyticConfig::openURL(const std::string& url) {
  if (auto client = EventTracker::client()) client->handleOpenURL(url);
  return true;
}

bool AnalyticConfig::isDatabasePersistenceEnabled() { return persistenceEnabled; }

void AnalyticConfig::setReceiptPathForTesting(std::string path) { receiptPath() = std::move(path); }

void AnalyticConfig::resetForTesting() {
  receiptPath().clear();
  persistenceEnabled = false;
}

}  // namespace sonvelle
