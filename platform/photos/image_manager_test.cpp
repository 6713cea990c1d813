/*
 * Checks image and video requests from call to callback: how many results come, on which thread,
 * and with what info. The fixtures build on each other: the base one makes a manager over a test
 * library, the next adds a cloud source reading from files, and the last swaps that for HTTP
 * against a local server. Image tests collect every delivery and run the main queue until idle,
 * while video tests wait on a promise because their results come from a worker. The failure tests
 * also look at the library afterwards, to see that its entry survived.
 */
#include "platform/photos/image_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "platform/media/composition.h"
#include "platform/photos/caching_image_manager.h"
#include "platform/photos/net_cloud_source.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/photo_library.h"
#include "testsupport/test_server.h"

namespace photos {
namespace {

namespace fs = std::filesystem;
using testsupport::PhotoLibraryFixture;

// One call of the result handler, with the thread noted at the moment of the call, since it can't
// be told afterwards.
struct Delivery {
  std::shared_ptr<ui::Image> image;
  ResultInfo info;
  bool onMain = false;
};

class ImageManagerTest : public PhotoLibraryFixture {
protected:
  void SetUp() override {
    PhotoLibraryFixture::SetUp();
    manager = ImageManager::create(library);
  }
  // Runs the main queue until the request's final result came.
  std::vector<Delivery> request(const AssetPtr& asset, core::Size target, ImageRequestOptions options,
                                ImageContentMode mode = ImageContentMode::AspectFit) {
    // The handler shares ownership of the list and its mutex, so they outlive this function if a
    // result comes late. The mutex is needed because high-quality results are pushed from a worker
    // thread.
    auto results = std::make_shared<std::vector<Delivery>>();
    auto mutex = std::make_shared<std::mutex>();
    manager->requestImageForAsset(asset, target, mode, options, [=](auto image, const ResultInfo& info) {
      std::lock_guard lock(*mutex);
      results->push_back({image, info, core::Queue::isMain()});
    });
    // Opportunistic and fast results are posted to the main queue, so without this run they would
    // not arrive.
    core::Clock::current().runUntilIdle();
    std::lock_guard lock(*mutex);
    return *results;
  }
  // A high-quality request that cannot succeed: one nil result, with an error.
  ResultInfo expectHighQualityFailure(const AssetPtr& asset) {
    ImageRequestOptions hq;
    hq.deliveryMode = ImageRequestOptions::DeliveryMode::HighQualityFormat;
    auto results = request(asset, {640, 640}, hq);
    EXPECT_EQ(results.size(), 1u);
    // EXPECT_EQ does not end the function, so this return prevents indexing an empty vector.
    if (results.empty()) return {};
    EXPECT_FALSE(results[0].image);
    EXPECT_TRUE(results[0].info.error);
    return results[0].info;
  }
  // A cloud entry whose original is `original` (served from its file URL unless told otherwise).
  AssetPtr cloudAsset(const std::string& original, std::string url = "", std::string sha = "", int64_t extra = 0) {
    // The recorded size and hash come from the real file unless a test overrides them; a nonzero
    // extra makes the size disagree with what will be served.
    CloudStorage storage{url.empty() ? "file://" + original : url,
                         static_cast<int64_t>(fs::file_size(original)) + extra,
                         sha.empty() ? sha256OfFile(original) : sha};
    ObjectPlaceholder placeholder;
    EXPECT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) {
      placeholder = r.creationRequestForCloudAsset(original, storage).placeholderForCreatedAsset();
    }));
    // The placeholder only carries the identifier; the asset itself is read back once the change
    // has been performed.
    return library->assetWithLocalIdentifier(placeholder.localIdentifier);
  }
  std::shared_ptr<ImageManager> manager;
};

TEST_F(ImageManagerTest, OpportunisticGivesTheThumbnailFirstThenTheFinalImageOnMain) {
  // At 640x360, fitting into 640x640 needs a scale of 1.0, so the final image keeps its width of
  // 640. The thumbnail is expected to be smaller than that, which is why two results come.
  auto asset = importFile(testsupport::indexClip("wide", {.width = 640, .height = 360, .frames = 2}));
  bool progressCalled = false;
  ImageRequestOptions options;
  options.progressHandler = [&](double, const auto&, bool&, const ResultInfo&) { progressCalled = true; };
  auto results = request(asset, {640, 640}, options);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].info.degraded);
  EXPECT_FALSE(results[1].info.degraded);
  EXPECT_TRUE(results[0].onMain && results[1].onMain);
  ASSERT_TRUE(results[1].image);
  EXPECT_EQ(results[1].image->pixelWidth(), 640);
  EXPECT_FALSE(progressCalled);  // local assets never report progress

  // A grid cell fits in the kept thumbnail: one final result.
  auto cell = request(asset, {260, 260}, options, ImageContentMode::AspectFill);
  ASSERT_EQ(cell.size(), 1u);
  EXPECT_FALSE(cell[0].info.degraded);
}

// Images are kept by asset, size and mode; the least recently used goes first.
TEST_F(ImageManagerTest, TheCachingManagerDropsTheLeastRecentlyUsed) {
  // A capacity of two makes the third cached asset push one out.
  auto caching = CachingImageManager::create(library, 2);
  manager = caching;
  std::vector<AssetPtr> assets;
  for (int i = 0; i < 3; ++i) assets.push_back(importFile(testsupport::jpegWithOrientation("cached", 64, 48, 1)));
  const core::Size cell{260, 260};
  auto cache = [&](const AssetPtr& asset) {
    caching->startCachingImagesForAssets({asset}, cell, ImageContentMode::AspectFill, {});
    // Caching goes on in the background; waiting here keeps the order of insertion, and so the
    // order of eviction, fixed.
    caching->waitUntilCached();
  };
  auto image = [&](const AssetPtr& asset, ImageContentMode mode = ImageContentMode::AspectFill) {
    auto results = request(asset, cell, {}, mode);
    // The last delivery is the final one, as a degraded thumbnail can only come before it.
    return results.empty() ? nullptr : results.back().image;
  };
  cache(assets[0]);
  cache(assets[1]);
  auto first = image(assets[0]);  // a hit: now the most recent
  ASSERT_TRUE(first);
  // Comparing pointers shows that the very same image object came back, not an equal one rendered
  // again.
  EXPECT_EQ(image(assets[0]), first);
  // The same asset and size with another mode must miss, so a new object is expected.
  EXPECT_NE(image(assets[0], ImageContentMode::AspectFit), first);
  // Asset 0 was just used and asset 1 was not, so asset 1 has to make room for asset 2.
  cache(assets[2]);
  EXPECT_EQ(caching->cachedImageCount(), 2u);
  EXPECT_EQ(image(assets[0]), first);
  // Two requests for a dropped asset give two different objects, which also shows that a miss does
  // not put its result into the cache.
  EXPECT_NE(image(assets[1]), image(assets[1])) << "the least recently used was dropped";
  caching->stopCachingImagesForAssets({assets[2]}, cell, ImageContentMode::AspectFill, {});
  EXPECT_EQ(caching->cachedImageCount(), 1u);
  caching->stopCachingImagesForAllAssets();
  EXPECT_EQ(caching->cachedImageCount(), 0u);
}

TEST_F(ImageManagerTest, HighQualityComesOnAWorkerAndSynchronousBeforeReturning) {
  // Stored as 64x48 with orientation 6, a quarter turn, so it is displayed as 48x64.
  auto photo = importFile(testsupport::jpegWithOrientation("turned", 64, 48, 6));
  ImageRequestOptions hq;
  hq.deliveryMode = ImageRequestOptions::DeliveryMode::HighQualityFormat;
  auto results = request(photo, kImageManagerMaximumSize, hq);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].onMain);
  ASSERT_TRUE(results[0].image);
  // Stored pixels as decoded, EXIF orientation as the image's.
  EXPECT_EQ(results[0].image->imageOrientation(), ui::ImageOrientation::Right);
  EXPECT_EQ(results[0].image->pixelWidth(), 64);

  ImageRequestOptions sync;
  sync.synchronous = true;
  std::shared_ptr<ui::Image> got;
  int calls = 0;
  // The displayed 48x64 fitted into 24x32 scales by exactly 0.5 on both sides. If the turn were
  // ignored, 64x48 would fit at 0.375 and give 24x18.
  ImageRequestID id = manager->requestImageForAsset(photo, {24, 32}, ImageContentMode::AspectFit, sync,
                                                    [&](auto image, const ResultInfo& info) {
                                                      ++calls;
                                                      got = image;
                                                      EXPECT_FALSE(info.degraded);
                                                    });
  EXPECT_GT(id, 0);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size().width, 24);
  EXPECT_EQ(got->size().height, 32);
}

TEST_F(ImageManagerTest, AMissingOriginalGivesNilAndAnErrorAndKeepsTheRow) {
  auto asset = importFile(testsupport::indexClip("plain"));
  // Removes only the file, so the library still lists an asset whose original can't be read.
  fs::remove(library->pathForFile(asset->originalFile));
  auto info = expectHighQualityFailure(asset);
  EXPECT_TRUE(library->assetWithLocalIdentifier(asset->localIdentifier));
  // The id came from a delivered result, so its record has already left the map and the lookup
  // finds nothing.
  manager->cancelImageRequest(info.requestID);  // finished: nothing happens
  manager->cancelImageRequest(987654);          // unknown: nothing happens
}

// A damaged original answers nil with an error, for pictures and playback alike, and the file
// and its row stay as they were.
TEST_F(ImageManagerTest, ACorruptOriginalGivesNilAndAnErrorAndIsLeftAlone) {
  const std::string garbage(4096, 'x');
  for (auto source :
       {testsupport::jpegWithOrientation("corrupt-photo", 64, 48, 1), testsupport::indexClip("corrupt-clip")}) {
    SCOPED_TRACE(source);
    // The import sees an intact file and the damage comes afterwards, so the library entry
    // describes media that the file no longer holds.
    auto asset = importFile(source);
    std::string path = library->pathForFile(asset->originalFile);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << garbage;
    expectHighQualityFailure(asset);
    if (asset->mediaType == AssetMediaType::Video) {
      std::promise<std::pair<std::shared_ptr<media::Asset>, ResultInfo>> got;
      manager->requestAVAssetForVideo(asset, {}, [&](auto playable, const void*, const ResultInfo& info) {
        got.set_value({playable, info});
      });
      // Blocks until the worker answers; video results do not pass through the main queue, so it
      // need not run.
      auto [playable, info] = got.get_future().get();
      EXPECT_FALSE(playable && playable->isPlayable());
      EXPECT_TRUE(info.error);
    }
    EXPECT_TRUE(library->assetWithLocalIdentifier(asset->localIdentifier));
    std::ifstream in(path, std::ios::binary);
    // Compares the whole content, so a repair, truncation or deletion of the damaged file would
    // show.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
  }
}

TEST_F(ImageManagerTest, TheCurrentVersionOfASlowMotionEditIsACompositionWithItsSegments) {
  // 24 frames at 120 per second last 0.2 s, which leaves room for the 0.1 s of source that the
  // edit uses.
  auto asset = importFile(testsupport::indexClip("fast", {.frames = 24, .fps = 120}));
  auto quarter = core::Time::make(30, 600);  // 0.05 s
  std::vector<EditSegment> edit = {
      {core::TimeRange::make(core::Time::zero(), quarter), quarter},
      {core::TimeRange::make(quarter, quarter), core::Time::make(120, 600)},  // 4x slower
  };
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) { r.setEdit(asset->localIdentifier, edit); }));
  // The asset is fetched again so that the request sees the edit that was just stored.
  asset = library->assetWithLocalIdentifier(asset->localIdentifier);

  auto fetch = [&](VideoRequestOptions::Version version) {
    std::promise<std::shared_ptr<media::Asset>> got;
    VideoRequestOptions options;
    options.version = version;
    manager->requestAVAssetForVideo(asset, options, [&](auto playable, const void* mix, const ResultInfo&) {
      EXPECT_EQ(mix, nullptr);
      got.set_value(playable);
    });
    return got.get_future().get();
  };
  // The cast only succeeds if the edit was built as a composition; the original file handed back
  // unchanged would give null here.
  auto current = std::dynamic_pointer_cast<media::MutableComposition>(fetch(VideoRequestOptions::Version::Current));
  ASSERT_TRUE(current);
  auto tracks = current->compositionTracks();
  ASSERT_FALSE(tracks.empty());
  const auto& segments = tracks.front()->segments();
  ASSERT_EQ(segments.size(), 2u);
  // The second segment still covers 30/600 = 0.05 s of source but plays for 120/600 = 0.2 s, four
  // times slower.
  EXPECT_DOUBLE_EQ(segments[1].source.duration.seconds(), 0.05);
  EXPECT_DOUBLE_EQ(segments[1].target.duration.seconds(), 0.2);
  auto original = fetch(VideoRequestOptions::Version::Original);
  ASSERT_TRUE(original);
  // Asking for the original must bypass the edit even though the asset has one.
  EXPECT_FALSE(original->isComposition());
}

class CloudTest : public ImageManagerTest {
protected:
  void SetUp() override {
    ImageManagerTest::SetUp();
    library->setCloudSource(std::make_shared<FileCloudSource>(1024));  // many progress steps
  }
  std::string original = testsupport::indexClip("cloud-original", {.width = 320, .height = 240, .frames = 40});
  // An AV request with network access, recording progress.
  struct Outcome {
    std::shared_ptr<media::Asset> asset;
    ResultInfo info;
    std::vector<double> progress;
    int results = 0;
  };
  // Progress ends at 1.0, so the default of 2.0 is never reached and the download runs to its end.
  Outcome fetchVideo(const AssetPtr& asset, double stopAt = 2.0) {
    auto outcome = std::make_shared<Outcome>();
    std::promise<void> done;
    VideoRequestOptions options;
    options.networkAccessAllowed = true;
    // The worker gets its own copy of the outcome pointer, as with the result handler, so both
    // write to the same record.
    options.progressHandler = [=](double p, const auto&, bool& stop, const ResultInfo&) {
      outcome->progress.push_back(p);
      if (p >= stopAt) stop = true;
    };
    manager->requestAVAssetForVideo(asset, options, [&, outcome](auto playable, const void*, const ResultInfo& info) {
      outcome->asset = playable;
      outcome->info = info;
      ++outcome->results;
      done.set_value();
    });
    done.get_future().wait();
    // Runs whatever was left on the main queue before the outcome is copied.
    core::Clock::current().runUntilIdle();
    return *outcome;
  }
  void expectFailureKeepsItInTheCloud(const AssetPtr& asset) {
    auto outcome = fetchVideo(asset);
    EXPECT_EQ(outcome.results, 1);
    EXPECT_FALSE(outcome.asset);
    ASSERT_TRUE(outcome.info.error);
    // The error has to carry the cloud domain, so a caller can tell a failed download from an
    // original that is missing or damaged locally.
    EXPECT_EQ(outcome.info.error->domain, kCloudPhotoLibraryErrorDomain);
    EXPECT_TRUE(library->assetWithLocalIdentifier(asset->localIdentifier)->isInCloud());
  }
};

TEST_F(CloudTest, ADownloadReportsProgressThenKeepsTheOriginal) {
  // With steps of 1024 bytes, a file of more than 3072 bytes gives at least the three progress
  // calls expected below.
  ASSERT_GT(fs::file_size(original), 3 * 1024u);
  auto observer = std::make_shared<testsupport::RecordingChangeObserver>();
  library->registerChangeObserver(observer);
  auto asset = cloudAsset(original);
  ASSERT_TRUE(asset && asset->isInCloud());
  // The thumbnail is there although the original has not been downloaded.
  EXPECT_TRUE(manager->thumbnail(*asset));  // thumbnails come from the kept one

  auto outcome = fetchVideo(asset);
  ASSERT_TRUE(outcome.asset) << (outcome.info.error ? outcome.info.error->describe() : "");
  EXPECT_TRUE(outcome.info.inCloud);
  ASSERT_GE(outcome.progress.size(), 3u);
  EXPECT_TRUE(std::is_sorted(outcome.progress.begin(), outcome.progress.end()));
  EXPECT_EQ(outcome.progress.back(), 1.0);
  // Read again from the library, because the asset fetched earlier still describes the state
  // before the download.
  auto now = library->assetWithLocalIdentifier(asset->localIdentifier);
  EXPECT_FALSE(now->isInCloud());
  EXPECT_TRUE(fs::exists(library->pathForFile(now->originalFile)));
  // Change notices may still be under way when the result arrives, so the recorded list is read
  // only after this wait.
  library->waitForObservers();
  ASSERT_FALSE(observer->changes.empty());
  EXPECT_TRUE(observer->changes.back()->touchedAsset(asset->localIdentifier));
}

TEST_F(CloudTest, FailuresKeepTheAssetInTheCloudWithTheCloudDomain) {
  struct Case {
    const char* name;
    std::string url;
    std::string sha;
    int64_t extra = 0;  // bytes the index expects beyond the served file
  } cases[] = {
      {"no server", "file:///nonexistent/original.mp4", ""},
      {"wrong hash", "", std::string(64, '0')},
      {"wrong size", "", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectFailureKeepsItInTheCloud(cloudAsset(original, c.url, c.sha, c.extra));
  }
  // No temporary download is left behind.
  for (const auto& e : fs::directory_iterator(library->folder() + "/originals"))
    EXPECT_FALSE(e.path().filename().string().starts_with(".download")) << e.path();
}

TEST_F(CloudTest, StoppingMidDownloadGivesOneCancelledResult) {
  auto asset = cloudAsset(original);
  // The first progress value of 0.3 or more sets stop, which marks the request cancelled, and the
  // delivery then drops the asset.
  auto outcome = fetchVideo(asset, 0.3);
  EXPECT_EQ(outcome.results, 1);
  EXPECT_TRUE(outcome.info.cancelled);
  EXPECT_FALSE(outcome.asset);
  EXPECT_TRUE(library->assetWithLocalIdentifier(asset->localIdentifier)->isInCloud());
}

// The same roads over HTTP with the library's default source, against the loopback test server.
class HttpCloudTest : public CloudTest {
protected:
  void SetUp() override {
    CloudTest::SetUp();
    // Replaces the file source that the base SetUp has just installed.
    library->setCloudSource(std::make_shared<NetCloudSource>());
    fs::create_directories(served.path());
    // The file is in place before the server starts, so the tests can request it right away.
    fs::copy_file(original, served.file("original.mp4"));
    server = testsupport::TestServer::start(served.str());
    ASSERT_TRUE(server);
  }
  // Declared before the server, so it is destroyed after it and the folder outlives the server
  // that reads from it.
  testsupport::TempDir served{"served"};
  std::optional<testsupport::TestServer> server;
};

TEST_F(HttpCloudTest, ADownloadReportsProgressThenKeepsTheOriginal) {
  // Throttling slows the transfer so that progress comes in several steps and not all at once.
  server->control("/_control/set?path=/original.mp4&throttle=40000");
  auto asset = cloudAsset(original, server->url("/original.mp4"));
  auto outcome = fetchVideo(asset);
  ASSERT_TRUE(outcome.asset) << (outcome.info.error ? outcome.info.error->describe() : "");
  EXPECT_EQ(outcome.results, 1);
  ASSERT_GE(outcome.progress.size(), 2u);
  EXPECT_TRUE(std::is_sorted(outcome.progress.begin(), outcome.progress.end()));
  EXPECT_EQ(outcome.progress.back(), 1.0);
  EXPECT_FALSE(library->assetWithLocalIdentifier(asset->localIdentifier)->isInCloud());
}

TEST_F(HttpCloudTest, StoppingMidDownloadGivesOneCancelledResult) {
  server->control("/_control/set?path=/original.mp4&throttle=20000");
  auto asset = cloudAsset(original, server->url("/original.mp4"));
  // With a threshold of 1 percent, practically the first report with data stops the transfer, long
  // before it could complete.
  auto outcome = fetchVideo(asset, 0.01);
  EXPECT_EQ(outcome.results, 1);
  EXPECT_TRUE(outcome.info.cancelled);
  EXPECT_FALSE(outcome.asset);
  EXPECT_TRUE(library->assetWithLocalIdentifier(asset->localIdentifier)->isInCloud());
}

TEST_F(HttpCloudTest, FailuresKeepTheAssetInTheCloudWithTheCloudDomain) {
  // The path has no file behind it; the server is told to answer it with status 500, so the case
  // tests an HTTP error and not a lost connection.
  server->control("/_control/set?path=/broken.mp4&status=500");
  struct Case {
    const char* name;
    std::string url;
    std::string sha;
  } cases[] = {
      {"no server", "http://127.0.0.1:1/original.mp4", ""},
      {"error page", server->url("/broken.mp4"), ""},
      {"wrong hash", server->url("/original.mp4"), std::string(64, '0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectFailureKeepsItInTheCloud(cloudAsset(original, c.url, c.sha));
  }
}

}  // namespace
}  // namespace photos
