#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/media/export_session.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

extern char** environ;

namespace media {
namespace {

namespace fs = std::filesystem;

// Two seconds of a test pattern with a tone: long enough that the export is still running when
// the child is killed at its first frame.
std::string source() { return testsupport::patternClip("interrupted-source.mp4", 2, 440, "320x240"); }

struct Folder {
  int partials() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(path)) n += e.path().filename().string().ends_with(".partial");
    return n;
  }
  testsupport::TempDir temp{"media-interrupted"};
  fs::path path = temp.path();
};

AssetExportSessionStatus exportTo(const std::string& url, std::optional<core::Error>* error = nullptr) {
  auto session = AssetExportSession::exportSessionWithAsset(Asset::assetWithPath(source()), AssetExportPreset640x480);
  session->outputURL = url;
  session->timeRange = core::TimeRange::make(core::Time::zero(), core::Time::make(1, 2));
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  session->exportAsynchronously([&] {
    std::lock_guard lock(m);
    finished = true;
    cv.notify_all();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return finished; });
  if (error) *error = session->error();
  return session->status();
}

// A child process exports to the path and is killed in the middle; the path stays free, and
// the next export there succeeds and sweeps the dead writer's temporary.
TEST(ExportOutput, AKilledExportLeavesNothingAtThePathAndTheNextExportSucceeds) {
  Folder folder;
  const std::string out = (folder.path / "movie.mp4").string();
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::string child = MEDIA_EXPORT_CHILD;
  std::string input = source();
  ASSERT_FALSE(input.empty());
  char* argv[] = {child.data(), input.data(), const_cast<char*>(out.c_str()), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, child.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  FILE* fromChild = ::fdopen(pipeFds[0], "r");
  char line[64] = {};
  bool composing = std::fgets(line, sizeof line, fromChild) && std::string(line) == "composing\n";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  std::fclose(fromChild);
  ASSERT_TRUE(composing) << "the child did not reach its first frame: " << line;

  EXPECT_FALSE(fs::exists(out)) << "a killed export left a file at its path";
  EXPECT_EQ(folder.partials(), 1);

  std::optional<core::Error> error;
  ASSERT_EQ(exportTo(out, &error), AssetExportSessionStatus::Completed) << (error ? error->message : "");
  EXPECT_GT(fs::file_size(out), 1000u);
  EXPECT_EQ(folder.partials(), 0);
}

// "%00" once cut the path short and the export reported success on another file.
TEST(ExportOutput, AFileURLDecodingToAControlByteIsRefused) {
  Folder folder;
  for (const char* name : {"cut.mp4%00.txt", "line%0Abreak.mp4"}) {
    std::optional<core::Error> error;
    EXPECT_EQ(exportTo("file://" + folder.path.string() + "/" + name, &error), AssetExportSessionStatus::Failed);
    ASSERT_TRUE(error) << name;
    EXPECT_EQ(error->code, kMediaErrorCannotWrite) << error->message;
    EXPECT_TRUE(fs::is_empty(folder.path)) << name;
  }
}

}  // namespace
}  // namespace media
