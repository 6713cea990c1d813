// One export of a one-clip project with a lookup filter and one music track through
// MRWVideoCompositor at 1920x1080, or (--write-cube) the lookup image as a 3D LUT for ffmpeg.
//   compositor_export_bench <clip> <music> <lookup.png> <out.mp4> <x264 preset> <crf>
//   compositor_export_bench --write-cube <lookup.png> <out.cube>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "platform/core/paths.h"
#include "platform/gpu/image.h"
#include "platform/media/export_session.h"
#include "reelforge/compositor/mrw_video_compositor.h"

namespace {

// The lookup image is an 8 x 8 grid of 64 x 64 squares: square b holds blue b / 63, red grows to
// the right and green downwards. A .cube file lists red fastest, then green, then blue.
int writeCube(const std::string& png, const std::string& out) {
  auto image = gpu::Image::load(png);
  if (!image || !image->pixels || image->pixels->width() != 512 || image->pixels->height() != 512) {
    std::fprintf(stderr, "not a 512 x 512 lookup image: %s\n", png.c_str());
    return 1;
  }
  std::ofstream f(out);
  f << "LUT_3D_SIZE 64\n";
  char line[64];
  for (int b = 0; b < 64; ++b)
    for (int g = 0; g < 64; ++g)
      for (int r = 0; r < 64; ++r) {
        int x = (b % 8) * 64 + r, y = (b / 8) * 64 + g;
        const uint8_t* p = image->pixels->pixelAt(x, y);  // BGRA
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", p[2] / 255.0, p[1] / 255.0, p[0] / 255.0);
        f << line;
      }
  return f ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--write-cube") return writeCube(argv[2], argv[3]);
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s <clip> <music> <lookup.png> <out.mp4> <x264 preset> <crf>\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const std::string out = argv[4];
  std::error_code ec;
  fs::remove(out, ec);
  core::Paths::setHome((fs::path(out).parent_path() / "home").string());

  using reelforge::DataController;
  auto dc = DataController::sharedInstance();
  dc->setDynamicRenderSize({1920, 1080});
  dc->addVideoProperty(core::URL::fileURL(fs::absolute(argv[1]).string()), false);
  dc->addMusicPropertyWithURL(core::URL::fileURL(fs::absolute(argv[2]).string()));
  auto lookup = gpu::Image::load(argv[3]);
  if (!lookup) {
    std::fprintf(stderr, "cannot read %s\n", argv[3]);
    return 1;
  }
  dc->setLookUpImage(lookup->pixels);
  auto rec = dc->createVideoComposition();
  if (!rec || !rec->avComposition || !rec->avVideoComposition) {
    std::fprintf(stderr, "no composition\n");
    return 1;
  }
  auto session =
      media::AssetExportSession::exportSessionWithAsset(rec->avComposition, media::AssetExportPreset1920x1080);
  session->outputURL = out;
  session->videoComposition = rec->avVideoComposition;
  session->audioMix = rec->avAudioMix;
  session->x264Preset = argv[5];
  session->crf = std::stoi(argv[6]);
  auto t0 = std::chrono::steady_clock::now();
  std::promise<void> done;
  session->exportAsynchronously([&] { done.set_value(); });
  done.get_future().wait();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (session->status() != media::AssetExportSessionStatus::Completed) {
    std::fprintf(stderr, "export failed: %s\n", session->error() ? session->error()->message.c_str() : "");
    return 1;
  }
  std::printf("export_seconds=%.3f\n", seconds);
  return 0;
}
