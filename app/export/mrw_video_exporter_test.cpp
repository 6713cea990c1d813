/*
 * Drives the exporter through its endings with a scripted session and album under a virtual clock,
 * so an export's seconds pass at once. The fixture's closures follow its flags and leave the
 * session they make in a member, which the tests end by hand. The recording delegate keeps calls,
 * codes and ticks for comparison. A test that makes a further exporter first replaces the
 * delegate, or the earlier one's codes would mix in.
 */
#include "app/export/mrw_video_exporter.h"

#include "app/export/export_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/media/composition.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"
#include "app/export/mrw_dd_path_manager.h"
#include <fstream>

namespace sonvelle {
namespace {

using Status = media::AssetExportSessionStatus;
using export_testing::ScriptedAlbum;
using export_testing::ScriptedSession;

// Counts the ticks without a session apart, which lets a test see when the session appeared. The
// exporter is a raw pointer, since owning it would keep alive the very exporter that
// ADroppedExporterReportsNothing lets go.
class RecordingDelegate : public MRWVideoExporterDelegate {
public:
  void initSavingProgress() override { calls.push_back("init"); }
  void savingWillStart() override { calls.push_back("willStart"); }
  void updateSavingProgressFor(double) override {
    ++ticks;
    if (exporter && !exporter->avExportCancel) ++ticksWithoutSession;
  }
  void finishSavingWithStatus(int status) override { codes.push_back(status); }
  std::vector<std::string> calls;
  std::vector<int> codes;
  int ticks = 0, ticksWithoutSession = 0;
  MRWVideoExporter* exporter = nullptr;
};

class ExporterTest : public ::testing::Test {
protected:
  void SetUp() override {
    core::Clock::useVirtual();
    core::Paths::setHome(home.str());
    std::filesystem::create_directories(home.path() / "Documents");
    clip = media::Asset::assetWithPath(testsupport::indexClip("exporter", {}));
  }
  // Runs leftover queued work while the fixture still exists, since the service closures capture
  // it by this.
  void TearDown() override { core::Clock::current().runUntilIdle(); }

  std::shared_ptr<MRWVideoExporter> makeExporter() {
    MRWVideoExporter::Services services;
    services.composition = [this]() -> std::optional<CompositionSnapshot> {
      // A composition with nothing inserted, not nullopt, so the exporter's own length check is
      // what refuses it.
      if (emptyProject) return CompositionSnapshot{media::MutableComposition::composition(), nullptr, nullptr};
      auto c = media::MutableComposition::composition();
      c->insertTimeRange(core::TimeRange::make(core::Time::zero(), clip->duration()), clip, core::Time::zero());
      return CompositionSnapshot{c, nullptr, nullptr};
    };
    services.makeSession = [this](const MovieExportRequest& r) -> std::shared_ptr<MovieExportSession> {
      if (!sessionsCanBeMade) return nullptr;
      // Kept by the fixture so that a test can end the session by hand; it stays null when the
      // exporter did not get as far as asking for one.
      session = std::make_shared<ScriptedSession>(r);
      return session;
    };
    services.album = album;
    auto exporter = MRWVideoExporter::make(services);
    delegate->exporter = exporter.get();
    exporter->setVExportDelegate(delegate);
    return exporter;
  }
  static void advance(double s) { core::Clock::current().advance(s); }

  testsupport::TempDir home{"exporter"};
  std::shared_ptr<media::Asset> clip;
  std::shared_ptr<ScriptedAlbum> album = std::make_shared<ScriptedAlbum>();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<ScriptedSession> session;
  bool sessionsCanBeMade = true;
  bool emptyProject = false;
};

TEST_F(ExporterTest, EachEndingGivesExactlyOneCode) {
  // Each row sets how the session ends, what the album answers and which code must follow. The
  // album columns matter only when a session completes, so in the other rows they are fillers.
  struct Case {
    const char* name;
    Status end;
    bool compatible, withPath, canMake, empty;
    std::optional<core::Error> albumError;
    int code;
  } cases[] = {
      {"saved", Status::Completed, true, true, true, false, std::nullopt, 3},
      {"album error -1 counts as saved", Status::Completed, true, true, true, false, core::Error{"x", -1, ""}, 3},
      {"album refused the file", Status::Completed, true, true, true, false, core::Error{"photos", 8, ""}, 7},
      {"album disk full", Status::Completed, true, false, true, false, core::Error{"photos", 9, ""}, 6},
      {"session failed", Status::Failed, true, true, true, false, std::nullopt, 4},
      {"session cancelled", Status::Cancelled, true, true, true, false, std::nullopt, 5},
      {"incompatible movie", Status::Completed, false, true, true, false, std::nullopt, 4},
      {"no session for the preset", Status::Completed, true, true, false, false, std::nullopt, 4},
      {"empty project", Status::Completed, true, true, true, true, std::nullopt, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate = std::make_shared<RecordingDelegate>();
    album->compatible = c.compatible;
    album->answerWithPath = c.withPath;
    album->error = c.albumError;
    album->saved.clear();
    sessionsCanBeMade = c.canMake;
    emptyProject = c.empty;
    // Cleared so that the rows without a session skip the block below instead of ending the
    // previous row's.
    session.reset();
    auto exporter = makeExporter();
    exporter->exportCurrentVideoWith(1);
    advance(MRWVideoExporter::kSessionDelay);
    if (session) {
      EXPECT_EQ(session->request.presetName, media::AssetExportPreset1920x1080);
      session->end(c.end);
      session->end(c.end);  // a second completion must not give a second code
    }
    // Lets the queued code arrive and the timer run on: 2.0 s in all holds ten beats of 0.2 s, and
    // the bound of 9 leaves room for one falling just past the end.
    advance(1.0);
    EXPECT_EQ(delegate->codes, std::vector<int>{c.code});
    EXPECT_GE(delegate->ticks, 9);  // ticks go on after the code until cancelExport
    int ticks = delegate->ticks;
    exporter->cancelExport();
    advance(1.0);
    // The timer was invalidated by cancelExport(), so a whole further second adds no beat.
    EXPECT_EQ(delegate->ticks, ticks);
    if (c.code == 3) {
      std::string movie = core::Paths::documents() + "/SNVL/SNVLMovie.mov";
      EXPECT_EQ(album->saved, std::vector<std::string>{movie});
      EXPECT_EQ(exporter->urlSavedVideoAsset, movie);
      EXPECT_EQ(exporter->urlSavedVideoExportSession, "file://" + movie);
    } else {
      EXPECT_EQ(exporter->urlSavedVideoAsset, "");
    }
  }
}

TEST_F(ExporterTest, FirstSecondTicksCarryNoSessionAndPresetsFollowTheQuality) {
  struct Case {
    int quality;
    const char* preset;
  } cases[] = {{0, media::AssetExportPreset1280x720},
               {1, media::AssetExportPreset1920x1080},
               {2, media::AssetExportPreset3840x2160},
               {5, media::AssetExportPreset1920x1080},
               {-1, media::AssetExportPreset1920x1080}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    delegate = std::make_shared<RecordingDelegate>();
    session.reset();
    auto exporter = makeExporter();
    exporter->exportCurrentVideoWith(c.quality);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"init"});
    // Beats fall at 0.2, 0.4, 0.6 and 0.8 s; the session is due at 1.0 s, so none of the four sees
    // it.
    advance(0.99);
    EXPECT_EQ(delegate->ticks, 4);
    EXPECT_EQ(delegate->ticksWithoutSession, 4);
    EXPECT_FALSE(session);
    advance(0.05);
    ASSERT_TRUE(session);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"init", "willStart"}));
    EXPECT_EQ(session->request.presetName, c.preset);
    EXPECT_EQ(session->request.outputFileType, media::FileTypeMPEG4);
    EXPECT_EQ(session->request.outputPath, core::Paths::documents() + "/SNVL/SNVLMovie.mov");
    // Now at 1.44 s: beats at 1.0, 1.2 and 1.4 s have been added, and the last two must see the
    // session.
    advance(0.4);
    EXPECT_GE(delegate->ticksWithoutSession, 4);  // the beat at 1.0 s may come just before the session
    EXPECT_LE(delegate->ticksWithoutSession, 5);
    EXPECT_GE(delegate->ticks - delegate->ticksWithoutSession, 2);
    exporter->cancelExport();
    // Cancelling reports nothing by itself; the code comes once the session's end has gone through
    // the main queue.
    core::Clock::current().runUntilIdle();
    EXPECT_EQ(delegate->codes, std::vector<int>{5});
    EXPECT_EQ(session->cancels, 1);
  }
}

TEST_F(ExporterTest, ShouldCancelWorksOnlyBeforeTheSessionExists) {
  auto early = makeExporter();
  early->exportCurrentVideoWith(1);
  advance(0.5);
  early->setShouldCancel(true);
  // Reaches 1.0 s, when the delayed start reads the flag and reports 5 without making a session.
  advance(0.5);
  EXPECT_FALSE(session);  // none was made
  EXPECT_EQ(delegate->codes, std::vector<int>{5});
  early->cancelExport();

  delegate = std::make_shared<RecordingDelegate>();
  auto late = makeExporter();
  late->exportCurrentVideoWith(1);
  advance(1.0);
  ASSERT_TRUE(session);
  // Too late: the delayed start has already run, so the save ends normally with 3.
  late->setShouldCancel(true);
  session->end(Status::Completed);
  advance(0.2);
  EXPECT_EQ(delegate->codes, std::vector<int>{3});
  late->cancelExport();

  // cancelExport alone during the first second stops the timer, yet the session still runs.
  delegate = std::make_shared<RecordingDelegate>();
  session.reset();
  auto stopped = makeExporter();
  stopped->exportCurrentVideoWith(1);
  // One beat, at 0.2 s, comes before the timer is stopped. The start at 1.0 s is queued separately
  // and does not depend on the timer.
  advance(0.3);
  stopped->cancelExport();
  advance(0.7);
  EXPECT_TRUE(session);
  EXPECT_EQ(delegate->ticks, 1);
  stopped->cancelExport();
}

TEST_F(ExporterTest, ADroppedExporterReportsNothing) {
  auto exporter = makeExporter();
  exporter->exportCurrentVideoWith(1);
  advance(1.0);
  ASSERT_TRUE(session);
  auto running = session;
  // Drops the test's own reference. The failure code is queued with a weak pointer, so with no
  // owner left there is nobody to report it.
  exporter.reset();
  running->end(Status::Failed);
  advance(1.0);
  EXPECT_TRUE(delegate->codes.empty());
}

TEST_F(ExporterTest, ClearSavedVideoRemovesTheMovie) {
  // Asking for the path also makes the SNVL folder, without which the stream below could not
  // create the file.
  std::string movie = MRWDDPathManager::getDDPathForVideoSaving();
  EXPECT_EQ(movie, core::Paths::documents() + "/SNVL/SNVLMovie.mov");
  { std::ofstream(movie) << "x"; }
  MRWDDPathManager::clearSavedVideo();
  EXPECT_FALSE(std::filesystem::exists(movie));
  MRWDDPathManager::clearSavedVideo();  // missing: no error
}

}  // namespace
}  // namespace sonvelle
