// The program as a user starts it: the command line, headless snapshots of home and a window
// under a virtual X server ended by SIGTERM.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testsupport/run.h"
#include "testsupport/temp_dir.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// The width and height stored in a PNG's header.
std::pair<int, int> pngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  // PNG stores numbers with the high byte first: 750 is the bytes 0, 0, 2, 238, since 2 x 256 +
  // 238 = 750. The width follows the 8-byte signature and the 8 bytes of the first chunk's length
  // and type; the height comes 4 bytes later. An unreadable file leaves zeros, hence a size of 0 x
  // 0.
  auto word = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  return {word(16), word(20)};
}

// The environment without a display.
std::vector<std::string> headlessEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    // The "=" in each prefix keeps variables whose names merely begin the same way.
    if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=")) env.push_back(entry);
  }
  return env;
}

// The caller closes `stderrFd` and waits for `pid`.
struct Child {
  pid_t pid = -1;
  int stderrFd = -1;
};

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // These arrays borrow the strings' memory, so `argv` and `env` must outlive the spawn call. Both
  // must end in a null pointer.
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  Child child;
  EXPECT_EQ(posix_spawnp(&child.pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its write end, or reading would never reach the end of the stream
  // after the child exits.
  close(fds[1]);
  child.stderrFd = fds[0];
  return child;
}

// Reads the child's standard error until a line contains `marker` (or it closes).
std::string readUntil(int fd, const std::string& marker) {
  std::string text;
  char buffer[4096];
  // Searches all the text so far, not just the new piece, because a marker may be split between
  // two reads.
  while (text.find(marker) == std::string::npos) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  return text;
}

int exitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A death by signal becomes a negative number, so SIGTERM (15) gives -15 and cannot be taken for
  // an exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The program started under xvfb-run: the child of that process whose name is "sonvelle".
pid_t programUnder(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    pid_t ppid = 0;
    // Skips entries of /proc that are not processes and processes that ended in the meantime.
    if (!(stat >> pid >> name >> state >> ppid)) continue;
    if (name == "(sonvelle)") {
      // xvfb-run may start the program from a sub-shell.
      for (pid_t up = ppid; up > 1;) {
        // Climbs from parent to parent until it meets `parent`, so a "sonvelle" started by someone
        // else is passed over.
        if (up == parent) return std::stoi(pid);
        std::ifstream upStat("/proc/" + std::to_string(up) + "/stat");
        std::string p, n, s;
        pid_t next = 0;
        if (!(upStat >> p >> n >> s >> next)) break;
        up = next;
      }
    }
  }
  return -1;
}

TEST(Program, HelpAndBadOptions) {
  std::string out;
  EXPECT_EQ(testsupport::run({SONVELLE_PROGRAM, "--help"}, &out), 0);
  EXPECT_NE(out.find("usage: sonvelle"), std::string::npos);
  EXPECT_NE(out.find("home:"), std::string::npos);
  // Usage errors exit with 2, apart from the 1 of a home that cannot be used.
  EXPECT_EQ(testsupport::run({SONVELLE_PROGRAM, "--frobnicate"}), 2);
  EXPECT_EQ(testsupport::run({SONVELLE_PROGRAM, "--device", "watch"}), 2);
}

TEST(Program, SnapshotOfHomeWithoutADisplay) {
  testsupport::TempDir dir("sonvelle-program");
  std::string png = dir.file("home.png");
  auto child = spawn({SONVELLE_PROGRAM, "--snapshot", png, "--home", dir.file("home")}, headlessEnvironment());
  // Reading to the end comes before waiting: a child blocked on a full pipe would never exit.
  std::string errors = readUntil(child.stderrFd, "\x04");  // everything, until it closes
  close(child.stderrFd);
  EXPECT_EQ(exitStatus(child.pid), 0) << errors;
  EXPECT_NE(errors.find("No display"), std::string::npos);
  EXPECT_NE(errors.find("--snapshot"), std::string::npos);
  // The remote configuration comes from the bundle's content mirror, as a server would answer.
  EXPECT_NE(errors.find("Config fetched!"), std::string::npos) << errors;
  ASSERT_TRUE(std::filesystem::exists(png)) << errors;
  EXPECT_EQ(pngSize(png), std::make_pair(750, 1334));  // the phone profile, 375 x 667 at 2x

  std::string padPng = dir.file("pad.png");
  EXPECT_EQ(testsupport::run(
                {SONVELLE_PROGRAM, "--headless", "--device", "pad", "--snapshot", padPng, "--home", dir.file("home")}),
            0);
  EXPECT_EQ(pngSize(padPng), std::make_pair(2048, 2732));
}

TEST(Program, UnusableHomeIsReported) {
  testsupport::TempDir dir("sonvelle-program");
  std::ofstream(dir.file("file")) << "x";
  std::string out;
  // "file" is a regular file, so no directory can be made beneath it.
  EXPECT_EQ(testsupport::run({SONVELLE_PROGRAM, "--headless", "--home", dir.file("file/home")}, &out), 1);
}

TEST(Program, WindowUnderAVirtualDisplayEndsOnSigterm) {
  if (testsupport::run({"sh", "-c", "command -v xvfb-run"}) != 0) GTEST_SKIP() << "xvfb-run is not installed";
  testsupport::TempDir dir("sonvelle-program");
  std::string home = dir.file("home");
  std::filesystem::create_directories(home + "/tmp");
  // A left-over for the program to clear: the last check expects the directory to be empty.
  std::ofstream(home + "/tmp/left-over.mov") << "x";
  auto child = spawn({"xvfb-run", "-a", SONVELLE_PROGRAM, "--home", home}, headlessEnvironment());
  // Waits for a sign in the log that the program is running before looking for its process.
  std::string errors = readUntil(child.stderrFd, "VideoLaunch");
  EXPECT_EQ(errors.find("No display"), std::string::npos) << errors;
  pid_t program = programUnder(child.pid);
  ASSERT_GT(program, 0) << errors;
  // The signal goes to the program itself, not to xvfb-run, which then ends with the program's own
  // status.
  kill(program, SIGTERM);
  errors += readUntil(child.stderrFd, "\x04");
  close(child.stderrFd);
  EXPECT_EQ(exitStatus(child.pid), 0) << errors;
  EXPECT_TRUE(std::filesystem::is_empty(home + "/tmp")) << errors;
}

}  // namespace
