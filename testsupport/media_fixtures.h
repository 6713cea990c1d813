#pragma once
// Small media files made at test time with the ffmpeg command line, and readers that decode
// results with ffmpeg as an independent peer. Needs no link to our own media library.
//
// Generated fixtures are cached per machine user under a name that hashes the whole command,
// written to a private name and renamed into place, so parallel test processes share them
// safely. Never write into a fixture: copy it into a TempDir first.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Runs ffmpeg with `args` (input and output options, without "ffmpeg" and without the output
// path) once per distinct command; returns the cached output's path, named `name` (its
// extension picks the container), or "" when ffmpeg failed.
std::string fixture(const std::string& name, const std::vector<std::string>& args);

struct ClipOptions {
  int width = 64;
  int height = 48;
  int frames = 30;
  int fps = 30;
  bool tone = false;  // a 440 Hz sine at amplitude 1/8, as long as the picture
  int gop = 10;       // key frame interval
  int rotate = -1;    // display rotation tag given to the muxer (remuxed), -1: none
  std::string container = "mp4";
  std::string title;  // container title, when not empty
  bool video = true;  // false: only the tone
};
// A clip whose frame i has luma 20 + 2 * i everywhere (grey), so each frame names its index (up
// to 107 frames; read it back with frameIndexOf from testsupport/frame_index.h).
std::string indexClip(const std::string& name, const ClipOptions& options = {});
// A 90-frame index clip with its index first (faststart), cut after two thirds of its bytes: it
// opens, but its media data ends early.
std::string truncatedClip();

// A test-pattern clip at 30 fps, H.264; with `toneHz` > 0 it has an AAC sine track, with 0 a
// silent one, with -1 none. `name` ends in the container's extension.
std::string patternClip(const std::string& name, double seconds, int toneHz, const std::string& size = "64x64");
// Colour bars (flat regions that compression keeps) with a 440 Hz tone, `seconds` long.
std::string colourBars(const std::string& name, int width, int height, double seconds);
// A sine tone; the name's extension picks the format (".m4a": AAC).
std::string tone(const std::string& name, double seconds, int hz);
// A sound from an aevalsrc expression ("a|b" for two channels), e.g. clicks
// "if(lt(mod(t,0.5),0.001),0.9,0)". The name's extension picks the format (".wav": 16-bit PCM).
std::string sound(const std::string& name, const std::string& expression, double seconds, int rate = 44100);
// The same, written to `path` (not cached); false when ffmpeg failed.
bool makeSound(const std::string& path, const std::string& expression, double seconds, int rate = 44100);

// The file's sound decoded by ffmpeg to interleaved float samples (mono unless `channels`).
std::vector<float> decodeAudio(const std::string& path, int rate, int channels = 1);
// The picture shown at `seconds`, decoded by ffmpeg and scaled to width x height, as RGB24 rows;
// empty on failure.
std::vector<uint8_t> decodeFrameRGB(const std::string& path, double seconds, int width, int height);

// Root mean square of one channel of interleaved samples over frames [first, first + count).
double rms(const std::vector<float>& pcm, int channels, int channel, int64_t first, int64_t count);
// Root mean square of mono samples between two times in seconds.
double rmsBetween(const std::vector<float>& mono, int rate, double from, double to);

}  // namespace testsupport
