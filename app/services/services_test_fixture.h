#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/event_tracker.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/ui/test_support.h"
#include "testsupport/temp_dir.h"

namespace sonvelle::testing {

// A fresh home folder per test (user defaults start empty), the virtual clock, a phone
// profile, a recording analytics client and captured log lines.
class ServicesTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    home = dir.path();
    core::Paths::setHome(home.string());
    analytics = std::make_shared<RecordingAnalyticsClient>();
    EventTracker::setClient(analytics);
    // Workers (downloads, exports, the mask) log too: the capture runs on any thread.
    core::setLogCapture([this](std::string_view line) {
      std::lock_guard lock(logMutex);
      logLines.emplace_back(line);
    });
  }
  void TearDown() override {
    core::setLogCapture(nullptr);
    EventTracker::setClient(nullptr);
    UITest::TearDown();
  }
  const RecordingAnalyticsClient::Event& lastEvent() const { return analytics->events.back(); }

  testsupport::TempDir dir{"sonvelle-services"};
  std::filesystem::path home;
  std::shared_ptr<RecordingAnalyticsClient> analytics;
  std::mutex logMutex;
  std::vector<std::string> logLines;  // read it once the workers are done
};

}  // namespace sonvelle::testing
