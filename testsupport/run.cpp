/*
 * Starts a child with posix_spawnp, optionally collects its standard output through a pipe, and
 * then reaps it. Output is read to its end before waitpid, because a child that fills the pipe
 * would block and never exit.
 */
#include "testsupport/run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace testsupport {

int run(const std::vector<std::string>& args, std::string* out) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  // These pointers borrow from `args`, which outlives the spawn.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pipefd[2] = {-1, -1};
  if (out && ::pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out)
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go first, or read() would never see the end of the output.
  if (out) {
    ::close(pipefd[1]);
    if (spawned == 0) {
      char buffer[65536];
      for (;;) {
        const ssize_t n = ::read(pipefd[0], buffer, sizeof buffer);
        if (n > 0)
          out->append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
          break;
      }
    }
    ::close(pipefd[0]);
  }
  if (spawned != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child killed by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
