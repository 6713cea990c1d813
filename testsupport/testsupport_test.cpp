/*
 * Tests the test helpers themselves: temporary folders, program runs, child servers and generated
 * media. They start real programs such as sh, ffmpeg and ffprobe, so these must be on PATH. Files
 * made by one test go into a TempDir, the process folder or the fixture cache.
 */
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "testsupport/child_server.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/probe.h"
#include "testsupport/run.h"
#include "testsupport/temp_dir.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

TEST(TempDirTest, FreshPerObjectNamedWithThePidAndRemoved) {
  fs::path kept;
  {
    TempDir a, b;
    ASSERT_TRUE(fs::is_directory(a.path()));
    EXPECT_NE(a.path(), b.path());
    EXPECT_NE(a.str().find(std::to_string(::getpid())), std::string::npos);
    // A file inside proves that removal takes the contents too.
    std::ofstream(a.file("x.txt")) << "x";
    kept = a.path();
  }
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_TRUE(fs::is_directory(processDir()));
  EXPECT_EQ(processDir(), processDir());
}

TEST(RunTest, ArgumentsReachTheProgramUnchangedAndStatusIsReturned) {
  std::string out;
  // A shell would expand these; without one they arrive as written.
  EXPECT_EQ(run({"printf", "%s|", "a b", "$HOME", "*", "'q'"}, &out), 0);
  EXPECT_EQ(out, "a b|$HOME|*|'q'|");
  EXPECT_EQ(run({"sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(run({"no-such-program-sonvelle"}), -1);
  EXPECT_EQ(run({}), -1);
}

TEST(ChildServerTest, ReadsThePortAndStopKillsTheWholeGroup) {
  // The child starts a grandchild in its group, prints its port, then keeps writing.
  auto server = ChildServer::start({"sh", "-c", "sleep 1000 & echo $! > \"$0\"; echo 4321; while :; do echo more; done",
                                    processDir() / "grandchild"});
  ASSERT_TRUE(server) << server.error();
  EXPECT_EQ(server->port(), 4321);
  EXPECT_EQ(server->baseUrl(), "http://127.0.0.1:4321");
  pid_t grandchild = 0;
  std::ifstream(processDir() / "grandchild") >> grandchild;
  ASSERT_GT(grandchild, 0);
  const pid_t child = server->pid();
  server->stop();
  // A second stop() must do no harm.
  server->stop();
  // Signal 0 only asks whether the process exists; failure shows that the child was also reaped.
  EXPECT_NE(::kill(child, 0), 0);
  // Killed with its group: its exit is seen (pidfd readable) or it is already gone.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, grandchild, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    // poll answers 1 once the process has exited and 0 after ten seconds without that.
    EXPECT_EQ(::poll(&p, 1, 10000), 1) << "the grandchild outlived stop()";
    ::close(pidfd);
  }
}

// Four ways to fail: the program cannot start, prints text that is no number, exits without
// output, or stays silent while still running.
TEST(ChildServerTest, ProgramsThatPrintNoPortAreErrors) {
  EXPECT_FALSE(ChildServer::start({"no-such-program-sonvelle"}));
  EXPECT_FALSE(ChildServer::start({"sh", "-c", "echo listening"}));
  EXPECT_FALSE(ChildServer::start({"true"}));
  EXPECT_FALSE(ChildServer::start({"sleep", "10"}, 200));
}

TEST(MediaFixturesTest, ClipsAreCachedAndReadBackByFfprobe) {
  const std::string clip = indexClip("support-idx", {.frames = 12, .tone = true});
  ASSERT_FALSE(clip.empty());
  EXPECT_EQ(indexClip("support-idx", {.frames = 12, .tone = true}), clip);
  EXPECT_NE(indexClip("support-idx", {.frames = 13}), clip);  // other options, other file
  const auto probed = probeJson(clip);
  const auto* video = streamOfType(probed, "video");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(number(*video, "nb_read_frames"), 12);
  EXPECT_EQ(number(*video, "width"), 64);
  EXPECT_NE(streamOfType(probed, "audio"), nullptr);
  // 12 frames at the default 30 fps last 12 / 30 = 0.4 s.
  EXPECT_NEAR(probeDuration(clip, "v:0"), 0.4, 0.001);
  const auto boxes = topLevelBoxes(clip);
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "moov"), boxes.end());
  EXPECT_EQ(probeJson("/no/such/file.mp4"), nlohmann::json());
}

TEST(MediaFixturesTest, SoundsDecodeToWhatTheExpressionSays) {
  // The backslashes keep ffmpeg's filter parser from taking the expression's commas as separators
  // between filters.
  const std::string clicks = sound("support-clicks.wav", "if(lt(mod(t\\,0.5)\\,0.001)\\,0.9\\,0)", 1.0);
  ASSERT_FALSE(clicks.empty());
  const auto pcm = decodeAudio(clicks, 44100);
  ASSERT_EQ(pcm.size(), 44100u);
  // A click covers the first millisecond of each half second at 0.9, so this window is nearly all
  // click and 0.5 leaves room for its edges.
  EXPECT_GT(rmsBetween(pcm, 44100, 0.5, 0.501), 0.5);
  // 16-bit PCM is lossless, so silence can be compared with exactly 0.
  EXPECT_EQ(rmsBetween(pcm, 44100, 0.1, 0.4), 0.0);
  EXPECT_EQ(sound("bad.wav", "not_a_function(t)", 1.0), "");
}

}  // namespace
}  // namespace testsupport
