/*
 * Prepares a log path and handlers while the process is healthy, then writes a short text log when
 * a fatal signal or std::terminate arrives. start takes effect once: it fills the path buffer,
 * warms up backtrace, and installs onSignal and onTerminate. Both hand a cause to writeCrashLog,
 * where the writing flag lets the first cause win, and both then let the process die. The state
 * sits at file scope because the handlers can't be passed any of their own.
 */
#include "platform/cloud/crash_log.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace cloud {
namespace {

constexpr std::array kSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr const char* kVersion = "0.1.0";

// Everything the handler needs is prepared here, so it allocates nothing.
char logPath[4096];
std::atomic<bool> started{false};
std::atomic<bool> writing{false};
std::terminate_handler previousTerminate = nullptr;

// write may accept only part of the text, so the loop advances by what was taken; an error or a
// zero result drops the rest.
void writeText(int fd, const char* text) {
  size_t length = std::strlen(text);
  while (length > 0) {
    ssize_t written = ::write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= size_t(written);
  }
}

// Digits are filled in from the end of the buffer, since the lowest comes out first: 11 puts '1'
// at index 22, then '1' at 21, and the text starts there. The do loop gives 0 its one digit.
void writeNumber(int fd, long value) {
  char digits[24];
  int at = sizeof(digits) - 1;
  digits[at] = '\0';
  bool negative = value < 0;
  unsigned long magnitude = negative ? 0ul - unsigned(value) : unsigned(value);
  do {
    digits[--at] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude && at > 1);
  if (negative) digits[--at] = '-';
  writeText(fd, digits + at);
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

void writeCrashLog(const char* cause, int signal) {
  if (writing.exchange(true)) return;  // a crash inside the handler writes nothing more
  int fd = ::open(logPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  writeText(fd, "crash: ");
  writeText(fd, cause);
  if (signal) {
    writeText(fd, " (signal ");
    writeNumber(fd, signal);
    writeText(fd, ")");
  }
  writeText(fd, "\nversion: ");
  writeText(fd, kVersion);
  writeText(fd, "\npid: ");
  writeNumber(fd, ::getpid());
  writeText(fd, "\nbacktrace:\n");
  void* frames[64];
  int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, fd);
  ::close(fd);
}

void onSignal(int signal) {
  writeCrashLog(signalName(signal), signal);
  // Die of the same signal, so the parent sees what happened.
  struct sigaction fallback {};
  // The signal is blocked while its handler runs, so the raise below takes effect once onSignal
  // returns, with the default action in place.
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// Aborting raises SIGABRT and enters onSignal, but writing is already set by then, so the log
// keeps std::terminate as its cause.
void onTerminate() {
  writeCrashLog("std::terminate", 0);
  if (previousTerminate) previousTerminate();
  std::abort();
}

}  // namespace

void CrashLog::start(const std::string& dsn, bool debug) {
  if (started.exchange(true)) return;
  std::string folder = logFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string path = folder + "/crash-" + std::to_string(::getpid()) + ".log";
  // The buffer starts zeroed and its last byte is not written, so even a cut path stays
  // terminated.
  std::strncpy(logPath, path.c_str(), sizeof(logPath) - 1);
  // backtrace() loads libgcc on first use; do it now, not inside a signal handler.
  void* warmUp[1];
  ::backtrace(warmUp, 1);
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
  previousTerminate = std::set_terminate(onTerminate);
  if (debug)
    core::log("Crash log: writing to {} ({})", folder,
              dsn.empty() ? "no reporting address" : "reporting address set, nothing is sent");
}

std::string CrashLog::logFolder() { return core::Paths::library() + "/Logs"; }

bool CrashLog::isStarted() { return started.load(); }

}  // namespace cloud
