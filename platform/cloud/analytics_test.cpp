/*
 * Checks the file sink by parsing its lines back, and the process-wide client by putting a
 * recorder in its place.
 */
#include "platform/cloud/analytics.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/file_io.h"
#include "platform/core/json.h"
#include "testsupport/temp_dir.h"

namespace cloud {
namespace {

TEST(Analytics, EachEventIsOneJsonLine) {
  testsupport::TempDir dir;
  JsonLinesAnalytics sink(dir.file("Analytics/events.jsonl"));
  // The line break must come out escaped, or reading line by line would split this event in two.
  sink.logEvent("Saved", {{"duration", "0~5 Min"}, {"note", "line\nbreak \"quoted\""}});
  sink.logEvent("screen_view", {});
  // Lines are written on a queue, so the file is complete only after this.
  sink.flush();
  std::istringstream lines(*core::readFile(sink.path()));
  std::vector<core::Value> events;
  for (std::string line; std::getline(lines, line);) events.push_back(*core::parseJSON(line));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["name"].stringValue(), "Saved");
  EXPECT_EQ(events[0]["parameters"]["note"].stringValue(), "line\nbreak \"quoted\"");
  EXPECT_GT(events[0]["time"].doubleValue(), 0);
  EXPECT_EQ(events[1]["name"].stringValue(), "screen_view");
}

TEST(Analytics, TheRecorderStandsInForTheProcessClient) {
  auto recorder = std::make_shared<AnalyticsRecorder>();
  Analytics::setSinkForTesting(recorder);
  Analytics::logEvent("Feature used", {{"screen name", "Home"}});
  // The sink is shared by the whole process, so it is reset before the check; the local pointer
  // keeps the recorded events.
  Analytics::setSinkForTesting(nullptr);
  EXPECT_EQ(recorder->events(), (std::vector<AnalyticsRecorder::Event>{{"Feature used", {{"screen name", "Home"}}}}));
}

}  // namespace
}  // namespace cloud
