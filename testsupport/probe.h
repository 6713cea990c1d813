#pragma once
// Reading a movie back with ffprobe, an independent peer of our own readers.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testsupport {

// ffprobe's JSON for the streams and the format; with `countFrames` each stream also says
// nb_read_frames (decodes the whole file). Null JSON when ffprobe fails.
nlohmann::json probeJson(const std::string& path, bool countFrames = true);
// The first stream of `type` ("video", "audio") in probeJson's answer, or null.
const nlohmann::json* streamOfType(const nlohmann::json& probed, const std::string& type);
// A numeric field that ffprobe may write as a string; NaN when missing.
double number(const nlohmann::json& object, const char* key);

// ffprobe -show_entries `entries` (e.g. "stream=width,height"), as "key=value" lines;
// `stream` selects streams (e.g. "v:0").
std::string probeEntries(const std::string& path, const std::string& entries, const std::string& stream = "");
// Duration of the container, or of the selected stream; NaN on failure.
double probeDuration(const std::string& path, const std::string& stream = "");

// Top-level box types of an ISO media file, in file order ("ftyp", "moov", "mdat", ...).
std::vector<std::string> topLevelBoxes(const std::string& path);

}  // namespace testsupport
