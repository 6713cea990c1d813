#pragma once

// Small media files made at test time with the ffmpeg command line, and readers that check
// results with ffmpeg/ffprobe as an independent peer.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

namespace reelforge::testing {

inline std::string makeTempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const char* made = mkdtemp(buffer.data());
  return made ? std::string(made) : std::string();
}

inline bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Fixtures are the same for every test process, so they are made once per machine user and
// reused; each is written under a private name and renamed into place.
inline std::string fixtureCacheDir() {
  std::string dir =
      (std::filesystem::temp_directory_path() / fmt::format("sonvelle-facade-fixtures-v1-{}", getuid())).string();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// Runs `command` with {out} standing for a private output path, then moves it to dir/name.
inline std::string makeOnce(const std::string& dir, const std::string& name, const std::string& command) {
  std::string path = dir + "/" + name;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path;
  std::string part = fmt::format("{}/part{}-{}", dir, getpid(), name);
  if (!run(fmt::format(fmt::runtime(command), fmt::arg("out", part)))) return std::string();
  std::filesystem::rename(part, path, ec);
  return ec ? std::string() : path;
}

// A test-pattern clip at 30 fps; with `toneHz` > 0 it has a sine sound track, with 0 a silent
// one, and with -1 none.
inline std::string makeClip(const std::string& dir, const std::string& name, double seconds, int toneHz,
                            const std::string& size = "64x64") {
  std::string audio;
  if (toneHz > 0) {
    audio =
        fmt::format(" -f lavfi -i sine=frequency={}:sample_rate=44100:duration={} -c:a aac -shortest", toneHz, seconds);
  } else if (toneHz == 0) {
    audio = fmt::format(" -f lavfi -i anullsrc=r=44100:cl=stereo -c:a aac -shortest");
  }
  return makeOnce(dir, name,
                  fmt::format("ffmpeg -v error -y -f lavfi -i testsrc=size={}:rate=30:duration={}{} -c:v libx264 "
                              "-preset ultrafast -pix_fmt yuv420p '{{out}}'",
                              size, seconds, audio));
}

// A sine tone as AAC in an MPEG-4 audio file.
inline std::string makeTone(const std::string& dir, const std::string& name, double seconds, int hz) {
  return makeOnce(dir, name,
                  fmt::format("ffmpeg -v error -y -f lavfi -i sine=frequency={}:sample_rate=44100:duration={} "
                              "-c:a aac '{{out}}'",
                              hz, seconds));
}

// Duration in seconds of a file's container, as ffprobe reads it (NaN on failure).
inline double probeDuration(const std::string& path, const std::string& stream = "") {
  std::string cmd =
      stream.empty() ? fmt::format("ffprobe -v error -show_entries format=duration -of csv=p=0 '{}'", path)
                     : fmt::format("ffprobe -v error -select_streams {} -show_entries stream=duration -of csv=p=0 '{}'",
                                   stream, path);
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return NAN;
  char line[128] = {0};
  double value = NAN;
  if (fgets(line, sizeof line, pipe)) value = std::atof(line);
  pclose(pipe);
  return value;
}

// The file's sound decoded by ffmpeg to mono float samples at `rate`.
inline std::vector<float> decodeMono(const std::string& path, int rate) {
  std::string raw = path + ".f32";
  std::vector<float> samples;
  if (!run(fmt::format("ffmpeg -v error -y -i '{}' -vn -f f32le -ac 1 -ar {} '{}'", path, rate, raw))) return samples;
  std::ifstream in(raw, std::ios::binary);
  in.seekg(0, std::ios::end);
  auto bytes = static_cast<size_t>(in.tellg());
  in.seekg(0);
  samples.resize(bytes / sizeof(float));
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
  return samples;
}

// Root mean square level of `samples` between two times (seconds).
inline double rmsBetween(const std::vector<float>& samples, int rate, double from, double to) {
  auto a = static_cast<size_t>(std::max(0.0, from * rate));
  auto b = std::min(samples.size(), static_cast<size_t>(std::max(0.0, to * rate)));
  if (b <= a) return 0;
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(b - a));
}

}  // namespace reelforge::testing
