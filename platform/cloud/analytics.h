#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/queue.h"

namespace cloud {

using EventParameters = std::map<std::string, std::string>;

// Where analytics events go: one JSON line each in Library/Analytics/events.jsonl (the real
// sink), or a list in memory (the recorder of the tests).
class AnalyticsSink {
public:
  virtual ~AnalyticsSink() = default;
  virtual void logEvent(const std::string& name, const EventParameters& parameters) = 0;
};

// Appends {"time": seconds since 1970, "name": ..., "parameters": {...}} lines, off the main
// thread on a serial queue of its own.
class JsonLinesAnalytics : public AnalyticsSink {
public:
  explicit JsonLinesAnalytics(std::string path = "");  // empty: <Library>/Analytics/events.jsonl
  void logEvent(const std::string& name, const EventParameters& parameters) override;
  void flush();  // waits for the lines logged so far to be written
  const std::string& path() const { return path_; }

private:
  std::string path_;
  std::shared_ptr<core::Queue> queue_;
};

class AnalyticsRecorder : public AnalyticsSink {
public:
  struct Event {
    std::string name;
    EventParameters parameters;
    friend bool operator==(const Event&, const Event&) = default;
  };
  void logEvent(const std::string& name, const EventParameters& parameters) override;
  std::vector<Event> events() const;

private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// The process's analytics client.
class Analytics {
public:
  static void logEvent(const std::string& name, const EventParameters& parameters = {});
  static std::shared_ptr<AnalyticsSink> sink();
  static void setSinkForTesting(std::shared_ptr<AnalyticsSink> sink);  // null: the real one again
};

}  // namespace cloud
