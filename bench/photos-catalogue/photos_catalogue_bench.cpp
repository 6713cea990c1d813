// Times the picker's catalogue build (type 2, videos without 4K) over a filled library, and the
// first 24 grid thumbnails of its first album. Last line: catalogue_build_ms=<median>.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/photos/authorization.h"
#include "platform/photos/caching_image_manager.h"
#include "platform/photos/photo_library.h"
#include "snapwell/photo_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Ignores the notices, as there is no picker screen here. The answer to shouldShow4kVideo is what
// makes this the build without 4K videos.
struct QuietDelegate : snapwell::PhotoManagerDelegate {
  void userAuthorized(bool) override {}
  void showEmptyMediaWarning() override {}
  void photoLibraryChanged(const photos::ChangePtr&) override {}
  void hideEmptyMediaWarning() override {}
  void firstTimeAuthorization() override {}
  void reloadPhotoCollection(const photos::ChangePtr&) override {}
  void userAccessFirstTime() override {}
  bool shouldShow4kVideo() override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: photos_catalogue_bench <library folder> <home folder>\n");
    return 2;
  }
  core::Paths::setHome(argv[2]);
  auto library = photos::PhotoLibrary::open(argv[1]);
  if (!library) {
    std::fprintf(stderr, "%s\n", library.error().describe().c_str());
    return 1;
  }
  // photoManagerWithType is given no library, so the opened one is made the shared one, and the
  // status is set to authorized, before the first build.
  photos::PhotoLibrary::setSharedForTesting(*library);
  photos::Authorization::setStatus(photos::AuthorizationStatus::Authorized);
  size_t logLines = 0;
  // The capture refers to the local logLines and must be taken off before main returns. Its count
  // covers the builds, the refetch and the thumbnails.
  core::setLogCapture([&](std::string_view) { ++logLines; });

  auto delegate = std::make_shared<QuietDelegate>();
  std::vector<double> builds;
  std::shared_ptr<snapwell::PhotoManager> manager;
  for (int run = 0; run < 15; ++run) {
    // Lets go of the previous manager before the clock starts, so that tearing it down is not
    // counted in the next build.
    manager.reset();
    auto start = Clock::now();
    manager = snapwell::PhotoManager::photoManagerWithType(2, delegate);
    builds.push_back(msSince(start));
  }
  std::sort(builds.begin(), builds.end());
  // With 15 sorted runs this is entry 7, which has seven runs on either side.
  double median = builds[builds.size() / 2];

  // The first page: its media models, then 24 cells of 260 x 260 from a caching manager.
  auto start = Clock::now();
  auto album = manager->getAlbumModelAtIndex(0);
  album->refetchItems();
  double refetch = msSince(start);
  // Restarted, so the grid time leaves out the refetch but includes creating the image manager.
  start = Clock::now();
  auto images = photos::CachingImageManager::create(*library);
  photos::ImageRequestOptions options;
  options.networkAccessAllowed = true;
  std::atomic<int> finals{0};
  // A smaller album asks for fewer cells, and the wait below expects just that many; with no items
  // it ends at once.
  int cells = std::min<long>(24, album->getTotalMediaCount());
  for (int i = 0; i < cells; ++i)
    images->requestImageForAsset(album->getMediaModelAtIndex(i)->getMediaAsset(), {260, 260},
                                 photos::ImageContentMode::AspectFill, options,
                                 [&](auto, const photos::ResultInfo& info) {
                                   // A request may first deliver a rough image and later the final
                                   // one, so degraded results are not counted. The counter is
                                   // atomic because the handler may run on another thread.
                                   if (!info.degraded) ++finals;
                                 });
  // Nothing else runs the main loop here, so main has to do it for work queued there to get done.
  // It sleeps only when there was nothing to run, which avoids spinning at the cost of up to about
  // 200 microseconds in the result.
  while (finals < cells) {
    if (!core::RunLoop::main().runOnce()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  double grid = msSince(start);
  core::setLogCapture({});

  std::printf("cores=%u\n", std::thread::hardware_concurrency());
  std::printf("assets=%lld albums=%ld first_album=\"%s\" items=%ld\n",
              static_cast<long long>((*library)->index()->assetCount()), manager->getAlbumCount(),
              album->getAlbumName().c_str(), album->getTotalMediaCount());
  std::printf("catalogue_build_ms_min=%.2f catalogue_build_ms_max=%.2f log_lines=%zu\n", builds.front(), builds.back(),
              logLines);
  std::printf("first_album_refetch_ms=%.2f grid_24_thumbnails_ms=%.2f\n", refetch, grid);
  std::printf("catalogue_build_ms=%.2f\n", median);
  return 0;
}
