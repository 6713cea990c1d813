#pragma once
// Test helpers of the audio and encoding side: temporary folders, running the ffmpeg tools
// without a shell, reading ffprobe's answer, levels of rendered sound.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace media::testutil {

// A fresh folder, removed with its contents when the object goes.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sonvelle-media-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// Runs a program with its arguments (no shell); its standard output is returned in `out` when
// given, else discarded. The exit status, or -1 when it could not run.
inline int run(const std::vector<std::string>& args, std::string* out = nullptr) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipefd[2] = {-1, -1};
  if (out && ::pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out) {
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (out) {
    ::close(pipefd[1]);
    if (rc == 0) {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
    }
    ::close(pipefd[0]);
  }
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A sound file from an aevalsrc expression ("a|b" for two channels), 16-bit WAV unless the
// name says otherwise.
inline bool makeSound(const std::string& path, const std::string& expr, double seconds, int rate = 44100) {
  return run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
              "aevalsrc=" + expr + ":s=" + std::to_string(rate) + ":d=" + std::to_string(seconds), path}) == 0;
}

// ffprobe's JSON for the streams (frames counted) and the format.
inline nlohmann::json probe(const std::string& path) {
  std::string out;
  if (run({"ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", path}, &out) != 0)
    return {};
  return nlohmann::json::parse(out, nullptr, false);
}

inline const nlohmann::json* streamOfType(const nlohmann::json& j, const std::string& type) {
  if (!j.contains("streams")) return nullptr;
  for (auto& s : j["streams"])
    if (s.value("codec_type", "") == type) return &s;
  return nullptr;
}

inline double number(const nlohmann::json& j, const char* key) {
  if (!j.contains(key)) return NAN;
  const auto& v = j[key];
  return v.is_string() ? std::atof(v.get<std::string>().c_str()) : v.get<double>();
}

// Top-level box types of an ISO media file, in file order.
inline std::vector<std::string> topLevelBoxes(const std::string& path) {
  std::vector<std::string> boxes;
  std::ifstream f(path, std::ios::binary);
  f.seekg(0, std::ios::end);
  const uint64_t size = static_cast<uint64_t>(f.tellg());
  uint64_t pos = 0;
  while (pos + 8 <= size) {
    unsigned char h[16];
    f.seekg(static_cast<std::streamoff>(pos));
    f.read(reinterpret_cast<char*>(h), 8);
    uint64_t len = (uint64_t(h[0]) << 24) | (uint64_t(h[1]) << 16) | (uint64_t(h[2]) << 8) | h[3];
    boxes.emplace_back(reinterpret_cast<char*>(h + 4), 4);
    if (len == 1) {
      f.read(reinterpret_cast<char*>(h + 8), 8);
      len = 0;
      for (int i = 8; i < 16; ++i) len = (len << 8) | h[i];
    } else if (len == 0) {
      len = size - pos;
    }
    if (len < 8) break;
    pos += len;
  }
  return boxes;
}

// Root mean square of one channel of interleaved samples over [first, first + count) frames.
inline double rms(const std::vector<float>& pcm, int channels, int channel, int64_t first, int64_t count) {
  double sum = 0;
  for (int64_t i = first; i < first + count; ++i) {
    double v = pcm[static_cast<size_t>(i * channels + channel)];
    sum += v * v;
  }
  return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

}  // namespace media::testutil
