/*
 * Passes analytics events to one process-wide sink, by default a file of JSON lines. The file sink
 * builds each line on the caller's thread and appends it on a serial queue, which keeps the lines
 * in the order they were queued.
 */
#include "platform/cloud/analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/date.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace cloud {
namespace {

std::mutex sinkMutex;
// The pointer is never freed, so no static destructor takes the sink away from code still running
// at exit.
std::shared_ptr<AnalyticsSink>& sinkSlot() {
  static auto* slot = new std::shared_ptr<AnalyticsSink>;
  return *slot;
}

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::string path)
    : path_(path.empty() ? core::Paths::library() + "/Analytics/events.jsonl" : std::move(path)),
      queue_(core::Queue::serial("analytics")) {}

void JsonLinesAnalytics::logEvent(const std::string& name, const EventParameters& parameters) {
  core::Value line = core::Value::dictionary();
  // Taken here and not in the queued task, so a busy queue does not shift the time.
  line["time"] = core::Date::now().timeIntervalSince1970;
  line["name"] = name;
  core::Value values = core::Value::dictionary();
  for (const auto& [key, value] : parameters) values[key] = value;
  line["parameters"] = values;
  std::string text = core::serializeJSON(line) + "\n";
  // Path and text are copied, so the task does not depend on the sink still existing.
  queue_->async([path = path_, text] {
    std::error_code ec;
    // An error here is ignored because open() then fails and is logged.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // One write per line, so a line is never interleaved with another.
    if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size()))
      core::log("Analytics: cannot write {}", path);
    if (fd >= 0) ::close(fd);
  });
}

void JsonLinesAnalytics::flush() {
  // The queue is serial, so this empty task runs after the lines queued before it.
  queue_->sync([] {});
}

void AnalyticsRecorder::logEvent(const std::string& name, const EventParameters& parameters) {
  std::lock_guard lock(mutex_);
  events_.push_back({name, parameters});
}

std::vector<AnalyticsRecorder::Event> AnalyticsRecorder::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::shared_ptr<AnalyticsSink> Analytics::sink() {
  std::lock_guard lock(sinkMutex);
  auto& slot = sinkSlot();
  // Made on first use, and again after setSinkForTesting(nullptr).
  if (!slot) slot = std::make_shared<JsonLinesAnalytics>();
  return slot;
}

void Analytics::setSinkForTesting(std::shared_ptr<AnalyticsSink> sink) {
  std::lock_guard lock(sinkMutex);
  sinkSlot() = std::move(sink);
}

void Analytics::logEvent(const std::string& name, const EventParameters& parameters) {
  // The returned pointer keeps the sink alive during the call, which runs outside the lock.
  sink()->logEvent(name, parameters);
}

}  // namespace cloud
