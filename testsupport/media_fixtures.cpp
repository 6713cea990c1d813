/*
 * Generates test media with ffmpeg and measures what comes back. The clip and sound builders
 * assemble argument lists for fixture, which caches each result under a hash of its arguments;
 * makeSound bypasses that cache and writes where it is told. New cache files are written under a
 * private name and then renamed, so parallel test processes do not see half-written ones. Builders
 * report failure as an empty path, which callers must check before using it. The decoders return
 * raw samples or pixels, and the rms functions reduce samples to a level.
 */
#include "testsupport/media_fixtures.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "testsupport/run.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// One directory per user, created on first use. A creation error is ignored here and shows up
// later, when writing a fixture fails.
const fs::path& cacheDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / fmt::format("sonvelle-fixtures-{}", ::getuid());
    std::error_code ignored;
    fs::create_directories(d, ignored);
    return d;
  }();
  return dir;
}

// FNV-1a: the same on every run, so every process finds the same cached name.
uint64_t stableHash(const std::vector<std::string>& parts) {
  uint64_t h = 1469598103934665603ull;
  for (const auto& p : parts) {
    for (unsigned char c : p) h = (h ^ c) * 1099511628211ull;
    // Ends each part with a byte that UTF-8 text does not contain, so {"ab", "c"} and {"a", "bc"}
    // hash differently.
    h = (h ^ 0xff) * 1099511628211ull;
  }
  return h;
}

// With the key in the file name, changed arguments lead to a new file instead of a stale hit.
std::string cachedName(const std::string& name, const std::vector<std::string>& key) {
  return (cacheDir() / fmt::format("{:016x}-{}", stableHash(key), name)).string();
}

// Moves a finished private file into its cached place (another process may have won the race,
// which is fine: both wrote the same bytes).
bool publish(const std::string& part, const std::string& path) {
  std::error_code ec;
  // Both names lie in the same directory, so the rename replaces the target in one step.
  fs::rename(part, path, ec);
  if (ec) fs::remove(part, ec);
  // Success is judged by the target's presence, so losing the race still counts.
  return fs::exists(path, ec);
}

std::string privateName(const std::string& path) {
  const fs::path p(path);
  // Keeps the extension: ffmpeg picks the container by it.
  return (p.parent_path() / fmt::format("part{}-{}", ::getpid(), p.filename().string())).string();
}

}  // namespace

// Returns the cached path without running ffmpeg when it exists. An input path inside args is part
// of the key, so a clip derived from another fixture gets a new name whenever its source does.
std::string fixture(const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> key = args;
  key.push_back(name);
  const std::string path = cachedName(name, key);
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  const std::string part = privateName(path);
  // -nostdin keeps ffmpeg from consuming the test's input, and -y overwrites a leftover private
  // file.
  std::vector<std::string> command = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
  command.insert(command.end(), args.begin(), args.end());
  command.push_back(part);
  if (run(command) != 0) {
    fs::remove(part, ec);
    return "";
  }
  return publish(part, path) ? path : "";
}

// Frame N is a flat grey of luma 20 + 2N, which frameIndexOf reads back: frame 10 has luma 40,
// frame 89 has 198. Frames past 107 would exceed 235, the top of limited range. Inputs are added
// before output options because ffmpeg applies options to the file that follows them.
std::string indexClip(const std::string& name, const ClipOptions& o) {
  const std::string file = name + "." + o.container;
  const double seconds = static_cast<double>(o.frames) / o.fps;
  const std::string size = fmt::format("{}x{}", o.width, o.height);
  std::vector<std::string> args;
  if (o.video)
    args.insert(args.end(), {"-f", "lavfi", "-i", fmt::format("color=c=black:s={}:r={}:d={}", size, o.fps, seconds)});
  if (o.tone)
    args.insert(args.end(), {"-f", "lavfi", "-i", fmt::format("sine=frequency=440:sample_rate=44100:d={}", seconds)});
  // Neighbouring frames differ by two luma steps, so the low quantiser keeps compression from
  // blurring one index into the next. -frames:v fixes the exact count, whatever the rounding of
  // the duration.
  if (o.video)
    args.insert(args.end(),
                {"-vf", "geq=lum='20+2*N':cb=128:cr=128,format=yuv420p", "-frames:v", std::to_string(o.frames), "-c:v",
                 "libx264", "-preset", "ultrafast", "-qp", "4", "-g", std::to_string(o.gop), "-bf", "2"});
  if (!o.title.empty()) args.insert(args.end(), {"-metadata", "title=" + o.title});
  if (o.tone) args.insert(args.end(), {"-c:a", "aac", "-b:a", "128k"});
  // A negative value means no rotation tag; 0 still takes the second pass and writes one.
  if (o.rotate < 0) return fixture(file, args);
  const std::string plain = fixture("plain-" + file, args);
  if (plain.empty()) return "";
  // Stream copy changes the metadata without re-encoding, so the pixels and keyframe spacing stay
  // those of the plain clip.
  return fixture(file, {"-i", plain, "-c", "copy", "-metadata:s:v:0", fmt::format("rotate={}", o.rotate)});
}

// Yields a clip whose index is complete but whose media data breaks off. Faststart moves the index
// to the front; otherwise it would normally sit at the end and be lost with the cut.
std::string truncatedClip() {
  const std::string source = indexClip("idx90", {.frames = 90, .gop = 15});
  if (source.empty()) return "";
  const std::string faststart = fixture("faststart90.mp4", {"-i", source, "-c", "copy", "-movflags", "+faststart"});
  if (faststart.empty()) return "";
  // The words "two thirds" stand for the cut in the cache key; change them along with the
  // fraction, or old files will be reused.
  const std::string cut = cachedName("cut90.mp4", {faststart, "two thirds"});
  std::error_code ec;
  if (fs::exists(cut, ec)) return cut;
  std::ifstream in(faststart, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::string part = privateName(cut);
  {
    std::ofstream out(part, std::ios::binary);
    // Integer arithmetic rounds down: 1000 bytes leave 666.
    out << bytes.substr(0, bytes.size() * 2 / 3);
    if (!out) return "";
  }
  return publish(part, cut) ? cut : "";
}

std::string patternClip(const std::string& name, double seconds, int toneHz, const std::string& size) {
  std::vector<std::string> args = {"-f", "lavfi", "-i",
                                   fmt::format("testsrc=size={}:rate=30:duration={}", size, seconds)};
  // A positive toneHz adds a sine, zero adds a silent stereo track, and a negative value leaves
  // the clip without audio. The silent source is endless, so -shortest is what ends the file with
  // the video.
  if (toneHz > 0)
    args.insert(args.end(),
                {"-f", "lavfi", "-i", fmt::format("sine=frequency={}:sample_rate=44100:duration={}", toneHz, seconds),
                 "-c:a", "aac", "-shortest"});
  else if (toneHz == 0)
    args.insert(args.end(), {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-c:a", "aac", "-shortest"});
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  return fixture(name, args);
}

std::string colourBars(const std::string& name, int width, int height, double seconds) {
  return fixture(
      name, {"-f", "lavfi", "-i", fmt::format("smptehdbars=size={}x{}:rate=30:duration={}", width, height, seconds),
             "-f", "lavfi", "-i", fmt::format("sine=frequency=440:sample_rate=44100:duration={}", seconds), "-shortest",
             "-c:v", "libx264", "-crf", "12", "-pix_fmt", "yuv420p", "-c:a", "aac"});
}

// No codec is given, so the extension in name decides the encoding as well as the container.
std::string tone(const std::string& name, double seconds, int hz) {
  return fixture(name,
                 {"-f", "lavfi", "-i", fmt::format("sine=frequency={}:sample_rate=44100:duration={}", hz, seconds)});
}

// The expression enters the filter text as it is, so colons and commas in it must arrive already
// quoted or escaped for ffmpeg.
std::string sound(const std::string& name, const std::string& expression, double seconds, int rate) {
  return fixture(name, {"-f", "lavfi", "-i", fmt::format("aevalsrc={}:s={}:d={}", expression, rate, seconds)});
}

// Runs ffmpeg on every call and overwrites path directly.
bool makeSound(const std::string& path, const std::string& expression, double seconds, int rate) {
  return run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
              fmt::format("aevalsrc={}:s={}:d={}", expression, rate, seconds), path}) == 0;
}

// Samples come back interleaved: channel c of frame i is at i * channels + c. A failed run gives
// an empty vector.
std::vector<float> decodeAudio(const std::string& path, int rate, int channels) {
  std::string raw;
  std::vector<float> samples;
  if (run({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vn", "-f", "f32le", "-ac", std::to_string(channels),
           "-ar", std::to_string(rate), "-"},
          &raw) != 0)
    return samples;
  // The division drops a trailing incomplete sample; copying as bytes then avoids reading floats
  // from a buffer not aligned for them.
  samples.resize(raw.size() / sizeof(float));
  std::copy_n(raw.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
  return samples;
}

// Returns packed rows of three bytes per pixel, so 4 by 2 gives 24 bytes. The exact size check
// also catches a time past the end, where ffmpeg can succeed without producing a frame.
std::vector<uint8_t> decodeFrameRGB(const std::string& path, double seconds, int width, int height) {
  std::string raw;
  if (run({"ffmpeg", "-nostdin", "-v", "error", "-ss", fmt::format("{}", seconds), "-i", path, "-frames:v", "1", "-vf",
           fmt::format("scale={}:{}", width, height), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
          &raw) != 0 ||
      raw.size() != static_cast<size_t>(width) * height * 3)
    return {};
  return {raw.begin(), raw.end()};
}

double rms(const std::vector<float>& pcm, int channels, int channel, int64_t first, int64_t count) {
  double sum = 0;
  int64_t used = 0;
  // A negative start is clamped but the end is not shifted: first -10 with count 30 covers frames
  // 0 to 19. The mean is taken over the frames found, and an empty range gives 0.
  for (int64_t i = std::max<int64_t>(first, 0); i < first + count; ++i) {
    const auto at = static_cast<size_t>(i * channels + channel);
    if (at >= pcm.size()) break;
    sum += double(pcm[at]) * pcm[at];
    ++used;
  }
  return used > 0 ? std::sqrt(sum / static_cast<double>(used)) : 0.0;
}

// At 44100 Hz, 0.5 to 1.5 seconds becomes first 22050 and count 44100. A reversed range has a
// negative count and yields 0.
double rmsBetween(const std::vector<float>& mono, int rate, double from, double to) {
  const auto first = static_cast<int64_t>(std::max(0.0, from * rate));
  const auto last = static_cast<int64_t>(std::max(0.0, to * rate));
  return rms(mono, 1, 0, first, last - first);
}

}  // namespace testsupport
