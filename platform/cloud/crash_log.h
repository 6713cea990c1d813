#pragma once

#include <string>

namespace cloud {

// Writes a crash log to Library/Logs when the process dies of a fatal signal (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT) or std::terminate: the signal, the program's version and a
// backtrace, using only async-signal-safe calls. Nothing is sent anywhere; the address (DSN)
// is kept only to say whether reporting is configured, and never logged.
class CrashLog {
public:
  static void start(const std::string& dsn, bool debug);
  static std::string logFolder();  // <Library>/Logs
  static bool isStarted();
};

}  // namespace cloud
