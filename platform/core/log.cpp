/*
 * Hands a line to the installed capture, or else writes it to standard error under the same mutex
 * that guards the capture.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <mutex>

namespace core {
namespace {
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}
std::function<void(std::string_view)>& capture() {
  static std::function<void(std::string_view)> c;
  return c;
}
}  // namespace

void logLine(std::string_view line) {
  std::unique_lock lock(logMutex());
  if (capture()) {
    // The copy stays callable if setLogCapture replaces the original once the lock is released.
    auto c = capture();
    lock.unlock();  // the capture may log in turn
    c(line);
    return;
  }
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void setLogCapture(std::function<void(std::string_view)> c) {
  std::lock_guard lock(logMutex());
  capture() = std::move(c);
}

}  // namespace core
