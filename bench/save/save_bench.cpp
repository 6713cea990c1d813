// One save of a one-clip project with a lookup filter and one music track at quality 1, through
// the exporter, the export session and the photo library, on the real clock. Prints the time
// from the request to code 3 less the exporter's fixed 1.0 s wait.
//   save_bench <clip> <music> <lookup.png> <work folder>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/export/mrw_video_exporter.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/url.h"
#include "platform/gpu/image.h"
#include "platform/photos/photo_library.h"
#include "reelforge/model/facade/data_controller.h"

namespace {
class Result : public sonvelle::MRWVideoExporterDelegate {
public:
  void finishSavingWithStatus(int status) override { code = status; }
  int code = -1;
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <clip> <music> <lookup.png> <work folder>\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  fs::path work = fs::absolute(argv[4]);
  fs::remove_all(work / "home");
  fs::remove_all(work / "library");
  fs::create_directories(work / "home" / "Documents");
  core::Paths::setHome((work / "home").string());
  auto library = photos::PhotoLibrary::open((work / "library").string());
  if (!library) {
    std::fprintf(stderr, "no photo library: %s\n", library.error().describe().c_str());
    return 1;
  }
  photos::PhotoLibrary::setSharedForTesting(*library);

  auto dc = reelforge::DataController::sharedInstance();
  dc->setDynamicRenderSize({1920, 1080});
  dc->addVideoProperty(core::URL::fileURL(fs::absolute(argv[1]).string()), false);
  dc->addMusicPropertyWithURL(core::URL::fileURL(fs::absolute(argv[2]).string()));
  auto lookup = gpu::Image::load(argv[3]);
  if (!lookup) {
    std::fprintf(stderr, "cannot read %s\n", argv[3]);
    return 1;
  }
  dc->setLookUpImage(lookup->pixels);

  auto result = std::make_shared<Result>();
  auto exporter = sonvelle::MRWVideoExporter::make();
  exporter->setVExportDelegate(result);
  auto t0 = std::chrono::steady_clock::now();
  exporter->exportCurrentVideoWith(1);
  core::RunLoop::main().runUntil([&] { return result->code >= 0; }, 600);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  exporter->cancelExport();
  if (result->code != 3) {
    std::fprintf(stderr, "save ended with code %d\n", result->code);
    return 1;
  }
  std::printf("save_seconds=%.3f\n", seconds - sonvelle::MRWVideoExporter::kSessionDelay);
  return 0;
}
