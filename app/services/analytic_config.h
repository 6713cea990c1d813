#pragma once

#include <string>

namespace sonvelle {

// Start-up configuration of the analytics and realtime-database clients.
class AnalyticConfig {
public:
  // Configures the analytics client from "GoogleService-Info-Dev" (test-distribution or
  // simulator builds) or "GoogleService-Info-Prod", then switches on the database's offline
  // persistence.
  static void configureAnalytics();
  static std::string configurationFileName();
  // There is no store receipt here, so this is never a test-distribution build.
  static bool isTestFlightMode();
  static bool isSimulatorMode() { return false; }
  static void applicationDidBecomeActive() {}
  // Hands the URL to the analytics client; always true.
  static bool openURL(const std::string& url);
  // Whether configureAnalytics asked for the realtime database's offline persistence.
  static bool isDatabasePersistenceEnabled();

  // The store receipt's location ("" when there is none).
  static void setReceiptPathForTesting(std::string path);
  static void resetForTesting();
};

}  // namespace sonvelle
