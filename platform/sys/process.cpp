/*
 * Starts other programs from an argument list and finds them on PATH. runAndWait reads the child's
 * output through a pipe until it ends and then collects the exit status, while spawnDetached
 * leaves the collecting to a thread. Both reap through waitFor, so finished children do not stay
 * behind as zombies.
 */
#include "platform/sys/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace sys {

namespace {

// The pointers borrow from argv's strings, so argv must stay alive and unchanged until the spawn
// call returns. The closing null marks the end of the list.
std::vector<char*> argvPointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const auto& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

std::optional<int> waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace

std::optional<int> runAndWait(const std::vector<std::string>& argv, std::string* output) {
  if (argv.empty()) return std::nullopt;
  int fds[2] = {-1, -1};
  // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 makes on
  // standard output does not inherit the flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output)
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  auto pointers = argvPointers(argv);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before reading, or read() would never report the end of the
  // output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  char buffer[4096];
  // Draining comes before waiting: a child that fills the pipe would block, and waiting for it
  // first would hang both sides.
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0 && output) output->append(buffer, size_t(n));
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  close(fds[0]);
  return waitFor(pid);
}

bool spawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  auto pointers = argvPointers(argv);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, pointers.data(), environ) != 0) return false;
  std::thread([pid] { waitFor(pid); }).detach();
  return true;
}

std::optional<std::string> findProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? std::optional(name) : std::nullopt;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // "<=" lets an empty last entry count. With "/bin:" (length 5) the first pass tries "/bin", the
  // second starts at 5 and tries ".", and the next start, 6, ends the loop.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace sys
