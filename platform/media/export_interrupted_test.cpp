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

extern char** environ;

namespace media {
namespace {

namespace fs = std::filesystem;

const std::string kSource = std::string(SONVELLE_BUNDLE_DIR) + "/blank.m4v";

struct Folder {
  Folder() : path(fs::temp_directory_path() / ("media-interrupted-" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  int partials() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(path)) n += e.path().filename().string().ends_with(".partial");
    return n;
  }
  fs::path path;
};

AssetExportSessionStatus exportTo(const std::string& url, std::optional<core::Error>* error = nullptr) {
  auto session = AssetExportSession::exportSessionWithAsset(Asset::assetWithPath(kSource), AssetExportPreset640x480);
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
  char* argv[] = {child.data(), const_cast<char*>(kSource.c_str()), const_cast<char*>(out.c_str()), nullptr};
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
