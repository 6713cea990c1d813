/*
 * Runs ffprobe through run() and turns its text into JSON, numbers or raw lines, and walks the box
 * headers of a media file directly. The JSON helpers chain: probeJson feeds streamOfType, whose
 * stream goes to number. Failures come back as null, NaN or empty values, which lets a test's own
 * expectation report them.
 */
#include "testsupport/probe.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "testsupport/run.h"

namespace testsupport {

nlohmann::json probeJson(const std::string& path, bool countFrames) {
  std::vector<std::string> args = {"ffprobe", "-v", "error"};
  if (countFrames) args.push_back("-count_frames");
  args.insert(args.end(), {"-show_streams", "-show_format", "-of", "json", path});
  std::string out;
  if (run(args, &out) != 0) return {};
  // With exceptions off, text that is not JSON gives a discarded value, which is_object() rejects
  // in the helpers below.
  return nlohmann::json::parse(out, nullptr, false);
}

// The answer points into `probed`, so that value must outlive it; do not pass a temporary.
const nlohmann::json* streamOfType(const nlohmann::json& probed, const std::string& type) {
  if (!probed.is_object() || !probed.contains("streams")) return nullptr;
  for (const auto& s : probed["streams"])
    if (s.value("codec_type", "") == type) return &s;
  return nullptr;
}

double number(const nlohmann::json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return NAN;
  const auto& v = object[key];
  if (v.is_string()) return std::atof(v.get<std::string>().c_str());
  return v.is_number() ? v.get<double>() : NAN;
}

std::string probeEntries(const std::string& path, const std::string& entries, const std::string& stream) {
  std::vector<std::string> args = {"ffprobe", "-v", "error"};
  if (!stream.empty()) args.insert(args.end(), {"-select_streams", stream});
  args.insert(args.end(), {"-show_entries", entries, "-of", "default=noprint_wrappers=1", path});
  std::string out;
  // The exit status is not looked at: the caller gets whatever was printed, perhaps nothing.
  run(args, &out);
  return out;
}

double probeDuration(const std::string& path, const std::string& stream) {
  std::vector<std::string> args = {"ffprobe", "-v", "error"};
  if (stream.empty()) {
    args.insert(args.end(), {"-show_entries", "format=duration"});
  } else {
    args.insert(args.end(), {"-select_streams", stream, "-show_entries", "stream=duration"});
  }
  args.insert(args.end(), {"-of", "csv=p=0", path});
  std::string out;
  if (run(args, &out) != 0 || out.empty()) return NAN;
  char* end = nullptr;
  const double value = std::strtod(out.c_str(), &end);
  // No digits at the start, as in "N/A", leaves `end` where it began and gives NaN.
  return end == out.c_str() ? NAN : value;
}

std::vector<std::string> topLevelBoxes(const std::string& path) {
  std::vector<std::string> boxes;
  std::ifstream f(path, std::ios::binary);
  if (!f) return boxes;
  f.seekg(0, std::ios::end);
  const auto size = static_cast<uint64_t>(f.tellg());
  uint64_t pos = 0;
  // Each box starts with a big-endian 32-bit size, header included, and a four-letter type. Bytes
  // 00 00 00 20 at position 0 mean 32, so the next header is read at 32.
  while (pos + 8 <= size) {
    unsigned char h[16];
    f.seekg(static_cast<std::streamoff>(pos));
    f.read(reinterpret_cast<char*>(h), 8);
    uint64_t length = (uint64_t(h[0]) << 24) | (uint64_t(h[1]) << 16) | (uint64_t(h[2]) << 8) | h[3];
    boxes.emplace_back(reinterpret_cast<char*>(h + 4), 4);
    if (length == 1) {  // a 64-bit size follows the type
      f.read(reinterpret_cast<char*>(h + 8), 8);
      length = 0;
      for (int i = 8; i < 16; ++i) length = (length << 8) | h[i];
    } else if (length == 0) {  // runs to the end of the file
      length = size - pos;
    }
    // A size smaller than the header itself is malformed, and a zero step would loop for ever. The
    // type has been listed by then.
    if (length < 8) break;
    pos += length;
  }
  return boxes;
}

}  // namespace testsupport
