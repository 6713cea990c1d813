/*
 * Runs ImageLoader with a CurlHTTPClient against a local test server, covering reused targets,
 * remembered failures and disk eviction. The server's hit counts tell a download from an answer
 * out of a cache. Results come through the main queue, so the tests run its loop until the
 * expected number of deliveries is in.
 */
#include "platform/net/image_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/queue.h"
#include "platform/net/curl_http_client.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_server.h"

namespace net {
namespace {

namespace fs = std::filesystem;

// One call of a completion; a placeholder counts as a delivery too.
struct Delivery {
  std::shared_ptr<const LoadedImage> image;
  std::optional<TaskError> error;
};

class ImageLoaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "files");
    for (const char* name : {"a.png", "b.jpg"}) {
      std::string made = testsupport::fixture(
          name, {"-f", "lavfi", "-i", "testsrc2=size=64x48", "-vf", "noise=alls=40", "-frames:v", "1"});
      ASSERT_FALSE(made.empty());
      fs::copy_file(made, dir_.path() / "files" / name);
    }
    // HTML under a .png name has neither signature, so decodeImage turns it down.
    ASSERT_TRUE(core::writeFileAtomically(dir_.file("files/page.png"), "<html>Service Unavailable</html>"));
    server_ = testsupport::TestServer::start(dir_.file("files"));
    ASSERT_TRUE(server_);
  }

  core::URL at(const std::string& path) const { return *core::URL::fromString(server_->url(path)); }

  ImageLoader::Completion into(std::vector<Delivery>& list) {
    // Holds the list by reference, so the list must outlive the requests made with it.
    return [&list](std::shared_ptr<const LoadedImage> image, const std::optional<TaskError>& error) {
      list.push_back({std::move(image), error});
    };
  }

  // The loader's main queue blocks run only while this loop does; the limit keeps a missing
  // delivery from hanging the test.
  bool waitFor(const std::function<bool()>& done) { return core::RunLoop::main().runUntil(done, 15); }

  // Declared first and so destroyed last: the folder outlives the server that reads from it.
  testsupport::TempDir dir_;
  std::optional<testsupport::TestServer> server_;
  std::shared_ptr<CurlHTTPClient> client_ = std::make_shared<CurlHTTPClient>();
};

TEST_F(ImageLoaderTest, AReusedTargetGetsOnlyItsLatestImageAndTheDiskCacheServesASecondLoader) {
  // Slowing a.png gives its answer the chance to arrive after b.jpg's, when it could wrongly land
  // in the reused cell.
  server_->control("/_control/set?path=/a.png&throttle=20000");
  ImageLoader loader({.client = client_, .diskFolder = dir_.file("cache")});
  int cell = 0;
  int other = 0;
  std::vector<Delivery> cellGot, otherGot;
  loader.load(&cell, at("/a.png"), {}, into(cellGot));
  loader.load(&cell, at("/b.jpg"), {}, into(cellGot));  // the cell was reused
  // Joins the fetch the cell's first request began, which is why a.png counts one hit for two
  // loads.
  loader.load(&other, at("/a.png"), {}, into(otherGot));
  ASSERT_TRUE(waitFor([&] { return cellGot.size() == 1 && otherGot.size() == 1; }));
  // Drains what is left, so that a stray late delivery to the cell would show up as a second
  // entry.
  core::Clock::current().runUntilIdle();
  ASSERT_EQ(cellGot.size(), 1u);
  ASSERT_TRUE(cellGot[0].image);
  std::string jpeg = *core::readFile(dir_.file("files/b.jpg"));
  EXPECT_EQ(cellGot[0].image->original, core::Data(jpeg.begin(), jpeg.end()));  // the bytes as they came
  ASSERT_TRUE(otherGot[0].image);
  EXPECT_EQ(otherGot[0].image->width, 64);
  EXPECT_EQ(otherGot[0].image->height, 48);
  EXPECT_EQ(otherGot[0].image->rgba.size(), 64u * 48u * 4u);
  EXPECT_EQ(server_->hits("/a.png"), 1);

  // Its memory cache starts empty, so an image without a new hit must have come from the shared
  // disk folder.
  ImageLoader second({.client = client_, .diskFolder = dir_.file("cache")});
  std::vector<Delivery> again;
  second.load(&cell, at("/a.png"), {}, into(again));
  ASSERT_TRUE(waitFor([&] { return again.size() == 1; }));
  EXPECT_TRUE(again[0].image);
  EXPECT_EQ(server_->hits("/a.png"), 1);
}

TEST_F(ImageLoaderTest, FailuresGiveNoImageAndAreRetriedOnlyWhenAsked) {
  ImageLoader loader({.client = client_, .diskFolder = dir_.file("cache")});
  int cell = 0;
  // Its content doesn't matter; the test compares only the pointer.
  auto placeholder = std::make_shared<LoadedImage>();
  for (const char* path : {"/missing.png", "/page.png"}) {
    SCOPED_TRACE(path);
    std::vector<Delivery> got;
    loader.load(&cell, at(path), {.placeholder = placeholder}, into(got));
    // The placeholder arrives during load, the failure later.
    ASSERT_TRUE(waitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(got[0].image, placeholder);
    EXPECT_FALSE(got[1].image);
    ASSERT_TRUE(got[1].error);
    got.clear();
    loader.load(&cell, at(path), {}, into(got));
    ASSERT_TRUE(waitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(server_->hits(path), 1);  // failed before: not asked again
    got.clear();
    loader.load(&cell, at(path), {.retryFailed = true}, into(got));
    ASSERT_TRUE(waitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(server_->hits(path), 2);
  }
  // Passes whether the folder was never made or is there but empty.
  EXPECT_FALSE(fs::exists(dir_.file("cache")) && !fs::is_empty(dir_.file("cache")));
}

// The disk cache stays within its size by dropping the least recently used file: one read from
// disk since it was written keeps a file longer than a newer one nobody read.
TEST_F(ImageLoaderTest, TheDiskCacheDropsTheLeastRecentlyUsedFileOverItsSize) {
  for (const char* name : {"c.png", "d.png"}) {
    std::string made =
        testsupport::fixture(name, {"-f", "lavfi", "-i", "testsrc2=size=64x48", "-vf",
                                    "noise=alls=40:all_seed=" + std::to_string(name[0]), "-frames:v", "1"});
    ASSERT_FALSE(made.empty());
    fs::copy_file(made, dir_.path() / "files" / name);
  }
  auto sizeOf = [&](const char* name) { return fs::file_size(dir_.path() / "files" / name); };
  // With sizes 10, 11 and 12 the cap would be 32: all three need 33, while the largest two need
  // 23.
  const size_t cap = sizeOf("a.png") + sizeOf("c.png") + sizeOf("d.png") - 1;  // any two fit, not three
  auto loadOnce = [&](const char* path) {
    // A new loader each time has nothing in memory, so each call goes to the disk or the server.
    ImageLoader loader({.client = client_, .diskFolder = dir_.file("cache"), .diskBytes = cap});
    int cell = 0;
    std::vector<Delivery> got;
    loader.load(&cell, at(path), {}, into(got));
    EXPECT_TRUE(waitFor([&] { return got.size() == 1; }));
    EXPECT_TRUE(!got.empty() && got[0].image) << path;
    // Lets queued work end before the loader it points to goes out of scope.
    core::Clock::current().runUntilIdle();
  };
  loadOnce("/a.png");
  loadOnce("/c.png");
  loadOnce("/a.png");  // from disk: now the more recently used
  loadOnce("/d.png");  // over the size: c goes
  size_t onDisk = 0;
  for (const auto& entry : fs::directory_iterator(dir_.path() / "cache"))
    if (entry.path().extension() == ".img") onDisk += entry.file_size();
  EXPECT_LE(onDisk, cap);
  loadOnce("/a.png");
  loadOnce("/d.png");
  // c must come last: fetching it writes a third file and pushes out a, by then the oldest. Asked
  // for earlier, it would cost a or d an extra hit.
  loadOnce("/c.png");
  EXPECT_EQ(server_->hits("/a.png"), 1);
  EXPECT_EQ(server_->hits("/d.png"), 1);
  // Once at first and once after its eviction.
  EXPECT_EQ(server_->hits("/c.png"), 2);
}

}  // namespace
}  // namespace net
