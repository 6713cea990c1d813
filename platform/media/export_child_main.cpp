// Test helper: exports argv[1] to argv[2] and stops for good at the first frame, after saying
// "composing" on its standard output, so that a test can kill it in the middle of an export.
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/media/export_session.h"
#include "platform/media/video_composition.h"

namespace {

class StallingCompositor : public media::PassthroughCompositor {
public:
  void startRequest(std::shared_ptr<media::AsynchronousVideoCompositionRequest>) override {
    std::puts("composing");
    std::fflush(stdout);
    std::mutex m;
    std::condition_variable never;
    std::unique_lock lock(m);
    never.wait(lock, [] { return false; });
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto asset = media::Asset::assetWithPath(argv[1]);
  auto composition = media::MutableVideoComposition::videoCompositionWithPropertiesOfAsset(asset);
  composition->customVideoCompositorFactory = [] { return std::make_shared<StallingCompositor>(); };
  auto session = media::AssetExportSession::exportSessionWithAsset(asset, media::AssetExportPreset640x480);
  session->outputURL = argv[2];
  session->videoComposition = composition;
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  session->exportAsynchronously([&] {
    std::lock_guard lock(m);
    finished = true;
    cv.notify_all();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return finished; });
  std::puts("finished");  // only when the export failed before its first frame
  return 1;
}
