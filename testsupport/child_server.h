#pragma once
// A server run as a child process for a test: it prints the port it listens on as the first
// line of its standard output, and is stopped with its whole process group.

#include <sys/types.h>

#include <expected>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class ChildServer {
public:
  // Starts args[0] (looked up on PATH) in a process group of its own and reads the port from its
  // first output line. Fails when it cannot start, exits, or prints no port within
  // `timeoutMs`.
  static std::expected<ChildServer, std::string> start(const std::vector<std::string>& args, int timeoutMs = 20000);

  ChildServer(ChildServer&& other) noexcept;
  ChildServer& operator=(ChildServer&& other) noexcept;
  ChildServer(const ChildServer&) = delete;
  ChildServer& operator=(const ChildServer&) = delete;
  ~ChildServer();

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // "http://127.0.0.1:<port>"
  std::string baseUrl() const;
  // Kills the process group and waits for the child. Safe to call twice.
  void stop();

private:
  ChildServer() = default;
  pid_t pid_ = -1;
  int port_ = 0;
  std::thread drain_;  // reads the rest of its output so it never blocks on a full pipe
};

}  // namespace testsupport
