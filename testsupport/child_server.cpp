/*
 * Launches a server program, learns its port from its first output line and ties its lifetime to
 * an object. start spawns the child with its standard output on a pipe, reads the port under a
 * deadline, then gives the pipe's read end to a thread that discards the rest. stop kills the
 * process group, which closes the pipe and lets that thread finish, so the kill has to come before
 * the join.
 */
#include "testsupport/child_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

extern char** environ;

namespace testsupport {

namespace {

// A negative pid addresses a whole group; this works because start makes the child's pid its group
// id. waitpid then reaps the child itself, retrying when a signal interrupts it.
void killGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The first line the child writes, or "" when it closes its output or the time runs out.
std::string readFirstLine(int fd, int timeoutMs) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Recomputed on each pass, so signals or a child that trickles out bytes cannot stretch the
    // total wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    char c = 0;
    // One byte at a time: poll has reported readiness, so this read does not block past the
    // deadline.
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // End of output before a newline drops the partial line.
    if (n <= 0) return {};
    if (c == '\n') return line;
    line.push_back(c);
  }
}

}  // namespace

std::expected<ChildServer, std::string> ChildServer::start(const std::vector<std::string>& args, int timeoutMs) {
  if (args.empty()) return std::unexpected("no program");
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pipefd[2];
  // Close-on-exec keeps both original descriptors out of the child, while the dup2 copy on
  // standard output survives. With the parent's write end closed too, the reader sees end of file
  // once the child's side is gone.
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return std::unexpected("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's own pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipefd[1]);
  if (spawned != 0) {
    ::close(pipefd[0]);
    return std::unexpected("cannot start " + args[0]);
  }

  const std::string line = readFirstLine(pipefd[0], timeoutMs);
  char* end = nullptr;
  // Parsing stops at the first non-digit, so "8080 ready" gives 8080, while "ready" leaves end at
  // the start and is rejected.
  const long port = std::strtol(line.c_str(), &end, 10);
  if (line.empty() || end == line.c_str() || port <= 0 || port > 65535) {
    ::close(pipefd[0]);
    killGroup(pid);
    return std::unexpected(args[0] + " printed no port (first line: \"" + line + "\")");
  }

  ChildServer server;
  server.pid_ = pid;
  server.port_ = static_cast<int>(port);
  const int fd = pipefd[0];
  // Captures the descriptor by value rather than the server, so the object can be moved while the
  // thread runs. The thread owns the descriptor and closes it.
  server.drain_ = std::thread([fd] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    ::close(fd);
  });
  return server;
}

// The source is left with pid -1 and no thread, so its destructor kills nothing.
ChildServer::ChildServer(ChildServer&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), port_(std::exchange(other.port_, 0)), drain_(std::move(other.drain_)) {}

ChildServer& ChildServer::operator=(ChildServer&& other) noexcept {
  if (this != &other) {
    // The current child must go first: assigning over a joinable std::thread terminates the
    // program.
    stop();
    pid_ = std::exchange(other.pid_, -1);
    port_ = std::exchange(other.port_, 0);
    drain_ = std::move(other.drain_);
  }
  return *this;
}

ChildServer::~ChildServer() { stop(); }

std::string ChildServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void ChildServer::stop() {
  if (pid_ > 0) killGroup(pid_);
  pid_ = -1;
  if (drain_.joinable()) drain_.join();
}

}  // namespace testsupport
