#pragma once
// Small movies made at test time with the ffmpeg command line, and readers for what they encode.

#include <string>
#include <vector>

#include "platform/media/pixel_buffer.h"

namespace media::testing_support {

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

std::string fixtureDir();  // a fresh folder for this test process
// A clip whose frame i has luma 20 + 2 * i everywhere (grey), so each frame names its index
// (up to 107 frames).
// Made once per name and options; returns its path ("" when ffmpeg failed).
std::string indexClip(const std::string& name, const ClipOptions& options = {});
// A 90-frame index clip with its index first (faststart), cut after two thirds of its bytes: it
// opens, but its media data ends early.
std::string truncatedClip();
// The frame index a grey index frame shows (from its centre pixel), -1 for a black frame.
int frameIndexOf(const PixelBuffer& frame);
// Runs a program without a shell; its standard output when `output` is given.
bool runTool(const std::vector<std::string>& args, std::string* output = nullptr);
// ffprobe -show_entries of the given selector, as "key=value" lines.
std::string probe(const std::string& path, const std::string& entries, const std::string& stream = "");

}  // namespace media::testing_support
