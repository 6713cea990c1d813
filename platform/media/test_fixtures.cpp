/*
 * Makes small test movies by running ffmpeg and reads back what they hold. indexClip writes the
 * frame number into the brightness of each frame and frameIndexOf turns a decoded pixel back into
 * that number, so the two formulas must change together. The clips live in a folder named after
 * the process id, are reused while it runs and are removed at exit.
 */
#include "platform/media/test_fixtures.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace media::testing_support {

std::string fixtureDir() {
  static std::string dir = [] {
    std::string d = ::testing::TempDir() + "/sonvelle_media_video_" + std::to_string(getpid());
    std::filesystem::create_directories(d);
    // Kept on the heap: the handler runs after function statics are gone.
    static const std::string* forCleanup = new std::string(d);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*forCleanup, ignored);
    });
    return d;
  }();
  return dir;
}

bool runTool(const std::vector<std::string>& args, std::string* output) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // _exit skips the atexit handlers inherited from the parent, which could otherwise delete the
    // fixture folder while tests still use it; 127 makes a program that cannot be run count as a
    // failure.
    _exit(127);
  }
  // The parent has to drop its write end, or read would never see the end of the output. The pipe
  // is drained before waitpid because a child blocked on a full pipe could not exit.
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = out;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string indexClip(const std::string& name, const ClipOptions& o) {
  static std::mutex mutex;
  static std::map<std::string, std::string> made;
  std::lock_guard lock(mutex);
  // The name alone is the key: a later call with the same name gets the first clip whatever its
  // options, so different options need different names. A failure is remembered too, as an empty
  // path.
  if (auto it = made.find(name); it != made.end()) return it->second;
  std::string path = fixtureDir() + "/" + name + "." + o.container;
  double seconds = static_cast<double>(o.frames) / o.fps;
  std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y"};
  if (o.video)
    args.insert(args.end(),
                {"-f", "lavfi", "-i",
                 "color=c=black:s=" + size + ":r=" + std::to_string(o.fps) + ":d=" + std::to_string(seconds)});
  if (o.tone) {
    args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:d=" + std::to_string(seconds)});
  }
  if (o.video)
    args.insert(args.end(),
                {"-vf", "geq=lum='20+2*N':cb=128:cr=128,format=yuv420p", "-frames:v", std::to_string(o.frames), "-c:v",
                 "libx264", "-preset", "ultrafast", "-qp", "4", "-g", std::to_string(o.gop), "-bf", "2"});
  if (!o.title.empty()) args.insert(args.end(), {"-metadata", "title=" + o.title});
  if (o.tone) args.insert(args.end(), {"-c:a", "aac", "-b:a", "128k"});
  // The rotation tag is added in a second pass that copies the streams, so the encoder writes to a
  // side file first; 0 takes this route too.
  std::string encoded = o.rotate >= 0 ? path + ".plain." + o.container : path;
  args.push_back(encoded);
  if (!runTool(args)) return made[name] = "";
  if (o.rotate >= 0) {
    if (!runTool({"ffmpeg", "-v", "error", "-y", "-i", encoded, "-c", "copy", "-metadata:s:v:0",
                  "rotate=" + std::to_string(o.rotate), path}))
      return made[name] = "";
  }
  return made[name] = path;
}

std::string truncatedClip() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::string cut = fixtureDir() + "/cut.mp4";
  if (std::filesystem::exists(cut)) return cut;
  std::string source = indexClip("idx90", {.frames = 90, .gop = 15});
  // With the index moved to the front it survives the cut; at the end of the file it would be
  // lost.
  std::string faststart = fixtureDir() + "/faststart.mp4";
  if (source.empty() ||
      !runTool({"ffmpeg", "-v", "error", "-y", "-i", source, "-c", "copy", "-movflags", "+faststart", faststart}))
    return "";
  std::ifstream in(faststart, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3);
  return cut;
}

int frameIndexOf(const PixelBuffer& frame) {
  const uint8_t* px = frame.pixelAt(frame.width() / 2, frame.height() / 2);
  int r = frame.format() == PixelFormat::BGRA32 ? px[2] : px[1];
  // Index 0 has luma 20, a red of about 5, so values under 3 are taken as black. For frame 10,
  // luma 40 gives red 28, and 28 * 219 / 255 + 16 = 40.05 leads back to 10.
  if (r < 3) return -1;
  double luma = r * 219.0 / 255.0 + 16.0;  // back to limited-range luma
  return static_cast<int>(std::lround((luma - 20.0) / 2.0));
}

std::string probe(const std::string& path, const std::string& entries, const std::string& stream) {
  std::vector<std::string> args = {"ffprobe", "-v", "error"};
  if (!stream.empty()) args.insert(args.end(), {"-select_streams", stream});
  args.insert(args.end(), {"-show_entries", entries, "-of", "default=noprint_wrappers=1", path});
  std::string out;
  // A failed run is not reported: the caller gets whatever was printed, possibly nothing.
  runTool(args, &out);
  return out;
}

}  // namespace media::testing_support
