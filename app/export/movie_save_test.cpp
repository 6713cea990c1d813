// Real saves of a one-clip project: the editing model's composition, the platform's export
// session and the photo library, read back with ffprobe.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/export/mrw_dd_path_manager.h"
#include "app/export/mrw_video_exporter.h"
#include "app/export/share_view_controller_new.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/url.h"
#include "platform/photos/photo_library.h"
#include "reelforge/model/facade/data_controller.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/photo_library.h"
#include "testsupport/probe.h"

namespace sonvelle {
namespace {

// Keeps the codes in a list instead of only the last one, so save() can tell a single report from
// a repeated one.
class Codes : public MRWVideoExporterDelegate {
public:
  void finishSavingWithStatus(int status) override { codes.push_back(status); }
  std::vector<int> codes;
};

// Each test starts from an emptied editing model. The tests fill the shared DataController while
// the exporter reads through its own allocInit() call, so they depend on both seeing the same
// project.
class MovieSave : public testsupport::PhotoLibraryFixture {
protected:
  void SetUp() override {
    PhotoLibraryFixture::SetUp();
    std::filesystem::create_directories(core::Paths::documents());
    dc = reelforge::DataController::sharedInstance();
    dc->removeAllMediaProperty();
    dc->resetByDataController();
  }
  void TearDown() override {
    // The controller is a shared instance that outlives the test, so the clip is taken out here as
    // well as in SetUp.
    dc->resetByDataController();
    dc->removeAllMediaProperty();
    PhotoLibraryFixture::TearDown();
  }
  void useClip(const std::string& path, core::Size renderSize) {
    dc->removeAllMediaProperty();
    dc->setDynamicRenderSize(renderSize);
    dc->addVideoProperty(core::URL::fileURL(path), false);
  }
  // One attempt from the request to its code; the session and the album run for real.
  int save(int quality, std::shared_ptr<MRWVideoExporter>* keep = nullptr) {
    // The exporter holds its delegate weakly, so this shared pointer has to live until the loop
    // ends or no code would arrive.
    auto codes = std::make_shared<Codes>();
    auto exporter = MRWVideoExporter::make();
    exporter->setVExportDelegate(codes);
    exporter->exportCurrentVideoWith(quality);
    // The session starts from a delayed main-queue block, so the platform clock is moved by that
    // delay. Encoding then takes real time on another thread, which is why the loop below is
    // bounded by steady_clock and keeps running the queue that delivers the code.
    core::Clock::current().advance(MRWVideoExporter::kSessionDelay);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    while (codes->codes.empty() && std::chrono::steady_clock::now() < until) {
      core::Clock::current().runUntilIdle();
      if (codes->codes.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    exporter->cancelExport();
    if (keep) *keep = exporter;
    EXPECT_EQ(codes->codes.size(), 1u);
    // -1 is no status code, so a timeout cannot pass for a real ending.
    return codes->codes.empty() ? -1 : codes->codes.front();
  }
  int64_t libraryVideos() {
    photos::FetchOptions videos{
        photos::Predicate::where(photos::Predicate::Key::MediaType, photos::Predicate::Op::Equal, 2)};
    return library->fetchAssets(&videos)->count();
  }
  std::shared_ptr<reelforge::DataController> dc;
};

// Half a second at 30 frames a second gives about 15 frames. The sine track is there so that the
// saved movie has audio to check.
std::string clip720() {
  return testsupport::fixture("save-720p.mp4",
                              {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=0.5", "-f", "lavfi", "-i",
                               "sine=frequency=440:duration=0.5", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                               "yuv420p", "-c:a", "aac", "-shortest"});
}

TEST_F(MovieSave, QualitiesFitTheMovieWithoutEnlargingAndEachSaveReplacesTheLast) {
  std::string clip = clip720();
  ASSERT_FALSE(clip.empty());
  useClip(clip, {1280, 720});
  std::string movie = MRWDDPathManager::getDDPathForVideoSaving();
  uintmax_t previousSize = 0;
  int saved = 0;
  // 0, 1 and 2 ask for 720p, 1080p and 2160p, and 5 falls through to 1080p. The 1280x720 clip must
  // come out at its own size from all four.
  for (int quality : {0, 1, 2, 5}) {
    SCOPED_TRACE(quality);
    std::shared_ptr<MRWVideoExporter> exporter;
    ASSERT_EQ(save(quality, &exporter), 3);
    ++saved;
    if (previousSize) {
      std::ifstream in(movie, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(bytes.substr(bytes.size() - 5), "STALE");
    }
    EXPECT_EQ(exporter->urlSavedVideoAsset, movie);
    EXPECT_EQ(exporter->urlSavedVideoExportSession, core::URL::fileURL(movie).absoluteString());
    auto probed = testsupport::probeJson(movie, false);
    EXPECT_NE(probed["format"]["format_name"].get<std::string>().find("mp4"), std::string::npos);
    auto boxes = testsupport::topLevelBoxes(movie);
    // An absent box gets the index boxes.size(), so a movie without moov fails the comparison.
    auto at = [&](const char* box) { return std::find(boxes.begin(), boxes.end(), box) - boxes.begin(); };
    EXPECT_LT(at("moov"), at("mdat"));  // faststart
    auto* video = testsupport::streamOfType(probed, "video");
    auto* audio = testsupport::streamOfType(probed, "audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ((*video)["codec_name"], "h264");
    EXPECT_EQ((*audio)["codec_name"], "aac");
    EXPECT_EQ((*video)["width"], 1280);  // never enlarged, even for the 4K preset
    EXPECT_EQ((*video)["height"], 720);
    // The movie file is replaced but library entries add up: after the third pass there is one
    // file and three videos.
    EXPECT_EQ(libraryVideos(), saved);
    // Leave a stale tail: the next save must replace the file, not write into it.
    std::ofstream(movie, std::ios::app) << "STALE";
    previousSize = std::filesystem::file_size(movie);
  }
  auto newest = library->fetchAssets(nullptr)->objects();
  ASSERT_FALSE(newest.empty());
  EXPECT_EQ(newest.back()->pixelWidth, 1280);
}

// The separate save-and-share screen writes the same path as a QuickTime movie.
TEST_F(MovieSave, TheSaveAndShareScreenWritesAQuickTimeMovieToTheLibrary) {
  useClip(clip720(), {1280, 720});
  auto services = ShareViewControllerNew::platformServices();
  services.libraryAuthorized = [] { return true; };
  auto screen = ShareViewControllerNew::initWithVideoUrl("", 0, services);
  screen->btnSharePressed(ShareViewControllerNew::kSaveOnly);
  core::Clock::current().advance(ShareViewControllerNew::kExportDelay);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(50);
  // Leaving the loop says only that saving stopped or that time ran out; the panel state below
  // tells whether the movie was saved.
  while (screen->boolSavingVideo && std::chrono::steady_clock::now() < until) {
    core::Clock::current().runUntilIdle();
    if (screen->boolSavingVideo) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(screen->panelState(), ShareViewControllerNew::PanelState::Saved);
  const std::string movie = MRWDDPathManager::getDDPathForVideoSaving();
  auto probed = testsupport::probeJson(movie, false);
  EXPECT_NE(probed["format"]["format_name"].get<std::string>().find("mov"), std::string::npos);
  // ffprobe gives either container the same list of format names, with both mov and mp4 in it, so
  // the major brand is the check that tells QuickTime apart. Brands have four characters, hence
  // the two trailing spaces.
  EXPECT_EQ(probed["format"]["tags"]["major_brand"], "qt  ");
  auto* video = testsupport::streamOfType(probed, "video");
  ASSERT_TRUE(video);
  EXPECT_EQ((*video)["width"], 1280);
  EXPECT_EQ(libraryVideos(), 1);
  EXPECT_EQ(screen->urlAlbumSavedVideo.empty(), false);
}

TEST_F(MovieSave, TheQualityPresetScalesALargerClipDown) {
  std::string clip = testsupport::colourBars("save-1080p.mp4", 1920, 1080, 0.3);
  ASSERT_FALSE(clip.empty());
  useClip(clip, {1920, 1080});
  // Quality 0 is the 1280x720 preset, so both sides of the clip shrink to two thirds: 1920 to 1280
  // and 1080 to 720.
  ASSERT_EQ(save(0), 3);
  auto size = testsupport::probeEntries(MRWDDPathManager::getDDPathForVideoSaving(), "stream=width,height", "v:0");
  EXPECT_NE(size.find("width=1280"), std::string::npos) << size;
  EXPECT_NE(size.find("height=720"), std::string::npos) << size;
}

TEST_F(MovieSave, BadProjectsEndWithTheFailureCodeAndNothingInTheLibrary) {
  // A zero-length project, a clip whose file vanished, an unwritable Documents folder.
  EXPECT_EQ(save(1), 4);

  std::string gone = dir.file("gone.mp4");
  // A copy is deleted and not the fixture itself, which the next step still needs. It goes after
  // useClip so that the project already refers to it.
  std::filesystem::copy_file(clip720(), gone);
  useClip(gone, {1280, 720});
  std::filesystem::remove(gone);
  EXPECT_EQ(save(1), 4);

  useClip(clip720(), {1280, 720});
  std::string snvl = core::Paths::documents() + "/SNVL";
  std::filesystem::remove_all(snvl);
  std::filesystem::create_directories(snvl);
  // Without the write bit the old movie cannot be removed from the folder, nor a new one created
  // in it.
  std::filesystem::permissions(snvl, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::access(snvl.c_str(), W_OK) != 0) EXPECT_EQ(save(1), 4);  // root writes anyway
  // EXPECT does not stop the test, so write access comes back even after a failed check.
  std::filesystem::permissions(snvl, std::filesystem::perms::owner_all);
  // Covers the attempts above at once. Where the folder stays writable, as for root, the third
  // save is skipped, so the count is still 0.
  EXPECT_EQ(libraryVideos(), 0);
}

}  // namespace
}  // namespace sonvelle
