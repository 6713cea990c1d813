// Two measurements of the module's audio and encoding side, each printing <name>_seconds=<s>:
//   encode_mix_vs_ffmpeg encode <raw bgra> <width> <height> <output> <x264 preset> <crf>
//     raw BGRA frames (read one at a time into one reused buffer) to H.264 at 30 fps;
//   encode_mix_vs_ffmpeg mix <sound file> <seconds>
//     three tracks of the sound, looped in 7 s pieces with fades, rendered to 44.1 kHz stereo.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/audio_mix.h"
#include "platform/media/audio_renderer.h"
#include "platform/media/composition.h"
#include "platform/media/encoder.h"

namespace {

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The clock starts before the input and the encoder are opened and is read after finish, so the
// printed time covers setup, file reading and encoding together.
int encode(const char* raw, int w, int h, const char* out, const char* preset, int crf) {
  auto t0 = std::chrono::steady_clock::now();
  std::ifstream in(raw, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", raw);
    return 1;
  }
  media::EncoderSettings s;
  s.width = w;
  s.height = h;
  s.hasAudio = false;
  s.x264Preset = preset;
  s.crf = crf;
  std::remove(out);
  core::Error error;
  auto encoder = media::MovieEncoder::open(out, s, &error);
  if (!encoder) {
    std::fprintf(stderr, "%s\n", error.describe().c_str());
    return 1;
  }
  auto frame = media::PixelBuffer::create(w, h);
  int64_t n = 0;
  for (;; ++n) {
    // The input rows are packed at w * 4 bytes, while rows in the buffer lie bytesPerRow apart, so
    // each row is read to its own start.
    for (int y = 0; y < h; ++y) {
      in.read(reinterpret_cast<char*>(frame->baseAddress() + frame->bytesPerRow() * y),
              static_cast<std::streamsize>(w) * 4);
    }
    // A short read leaves the stream failed, so a partial last frame is dropped and n counts whole
    // frames only: a file of 2.5 frames ends here with n at 2.
    if (!in) break;
    // The frame number is the time in thirtieths of a second, so frame 45 is shown at 1.5 s.
    if (!encoder->appendVideo(*frame, core::Time::make(n, 30), &error)) {
      std::fprintf(stderr, "%s\n", error.describe().c_str());
      return 1;
    }
  }
  if (!encoder->finish(&error)) {
    std::fprintf(stderr, "%s\n", error.describe().c_str());
    return 1;
  }
  std::printf("frames=%lld\nencode_seconds=%.3f\n", static_cast<long long>(n), since(t0));
  return 0;
}

int mix(const char* sound, double seconds) {
  auto t0 = std::chrono::steady_clock::now();
  auto asset = media::Asset::assetWithPath(sound);
  auto tracks = asset->tracksWithMediaType(media::MediaType::Audio);
  if (tracks.empty()) {
    std::fprintf(stderr, "no sound in %s\n", sound);
    return 1;
  }
  auto sec = [](double s) { return core::Time::makeWithSeconds(s, 600); };
  auto composition = media::MutableComposition::composition();
  auto audioMix = media::MutableAudioMix::audioMix();
  for (int k = 0; k < 3; ++k) {
    auto t = composition->addMutableTrack(media::MediaType::Audio);
    // For 20 seconds the pieces start at 0, 7 and 14 and last 7, 7 and 6, so the track ends at the
    // asked length. Track k reads from second 1 + k of the sound, which keeps the three tracks
    // from playing the same samples together; the third reads up to second 10.
    for (double x = 0; x < seconds; x += 7) {
      double piece = std::min(7.0, seconds - x);
      t->insertTimeRange(core::TimeRange::make(sec(1 + k), sec(piece)), tracks[0], sec(x));
    }
    auto p = media::MutableAudioMixInputParameters::audioMixInputParametersWithTrack(t);
    // The base level is 0.8, and both ramps meet it, so the volume does not jump where a fade ends
    // or begins. With 20 seconds the fade out runs from 17 to 20.
    p->setVolume(0.8f, core::Time::zero());
    p->setVolumeRamp(0.0f, 0.8f, core::TimeRange::make(core::Time::zero(), sec(3)));
    p->setVolumeRamp(0.8f, 0.0f, core::TimeRange::make(sec(seconds - 3), sec(3)));
    audioMix->inputParameters.push_back(p);
  }
  media::AudioRenderer renderer(composition, audioMix);
  std::vector<float> buffer(4096 * 2);
  int64_t frames = 0;
  // Pulls the whole mix and throws the samples away, so no encoding or writing is timed. The
  // buffer holds 4096 frames of two floats, and read answers in frames, not floats.
  for (int n; (n = renderer.read(buffer.data(), 4096)) > 0;) frames += n;
  std::printf("mixed_seconds=%.1f\nmix_seconds=%.3f\n", frames / 44100.0, since(t0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  // The counts include the program name and the mode, so encode takes six further arguments and
  // mix two. Anything else falls through to the usage text and exit code 2; failed runs return 1.
  if (mode == "encode" && argc == 8)
    return encode(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), argv[5], argv[6], std::stoi(argv[7]));
  if (mode == "mix" && argc == 4) return mix(argv[2], std::stod(argv[3]));
  std::fprintf(stderr, "usage: %s encode <raw bgra> <w> <h> <out> <preset> <crf> | mix <sound> <seconds>\n", argv[0]);
  return 2;
}
