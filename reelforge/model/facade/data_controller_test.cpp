/*
 * Exercises the facade's public calls against the one shared instance, whose state can outlast a
 * single test. The fixture therefore points the home folder at a temporary directory, empties the
 * media list and resets both selections before each test. Clips are built in memory from start and
 * end times and appended together with a transition, after which the tests edit through the facade
 * and check the records and list lengths. Small fakes stand in for the effect provider and the
 * renderer, and the static filmstrip functions are checked without the fixture.
 */
#include "reelforge/model/facade/data_controller.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/paths.h"
#include "testsupport/temp_dir.h"

namespace reelforge {
namespace {

namespace fs = std::filesystem;

// A timescale of 600 holds whole and half seconds exactly (12.5 seconds is 7500/600), so times can
// be compared for equality.
core::Time s(double seconds) { return core::Time::makeWithSeconds(seconds, 600); }

// The duration is derived from the two ends, so the three times agree as long as `end` is not
// before `start`. No asset is attached.
VideoPropertyPtr makeClip(double start, double end) {
  auto clip = std::make_shared<VideoProperty>();
  clip->timeStart = s(start);
  clip->timeEnd = s(end);
  clip->timeDuration = clip->timeEnd - clip->timeStart;
  // 10/10 is a divisor of one, normal speed, so speed-adjusted lengths equal plain ones in the
  // split test.
  clip->setTimeSpeedDivisor(core::Time::make(10, 10));
  return clip;
}

class DataControllerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The home is set before the facade is fetched, so that even the first fetch of the instance
    // already sees the temporary folder.
    core::Paths::setHome(home_);
    dc_ = DataController::sharedInstance();
    dc_->removeAllMediaProperty();
    dc_->setSelectedMediaCellIndex(0);
    dc_->setSelectedMusicCellIndex(0);
  }
  void TearDown() override { dc_->removeAllMediaProperty(); }
  // Adds a transition for every record, keeping both lists the same length with matching indexes.
  // Tests that compare the two sizes depend on this pairing.
  void append(const MediaPropertyPtr& record) {
    dc_->addTransitionProperty(CoreData::getNoneTransitionProperty());
    dc_->addMediaProperty(record);
  }
  // Must stay declared before `home_`, which is initialised from it; members are built in
  // declaration order.
  testsupport::TempDir temp_{"facade-home"};
  std::string home_ = temp_.str();
  std::shared_ptr<DataController> dc_;
};

TEST_F(DataControllerTest, EveryHandleIsTheSameFacadeOverTheSameTimeline) {
  append(makeClip(0, 10));
  auto again = DataController::sharedInstance();
  EXPECT_EQ(again.get(), dc_.get());
  // A repeated init returns the same object and leaves the timeline alone, as the count of 1 below
  // confirms.
  EXPECT_EQ(&again->init(), dc_.get());
  EXPECT_EQ(again->getMediaPropertyCount(), 1);
}

TEST_F(DataControllerTest, FilterCatalogueSkipsTheFirstThreeEntriesOfEachCategory) {
  std::string bundle = home_ + "/bundle";
  // Five entries leave two after the first three are skipped, while the three under Vintage leave
  // none.
  for (const char* filter : {"A", "B", "C", "D", "E"}) fs::create_directories(bundle + "/filters/Basic/" + filter);
  for (const char* filter : {"X", "Y", "Z"}) fs::create_directories(bundle + "/filters/Vintage/" + filter);
  // A plain file beside the folders is still listed as a category, with no filters in it, which is
  // why three categories are expected.
  std::ofstream(bundle + "/filters/notes.txt") << "not a folder";
  core::Paths::setBundle(bundle);
  dc_->init();
  core::Paths::setBundle("");

  EXPECT_EQ(dc_->getArrFilterCategoryName(), (std::vector<std::string>{"Basic", "Vintage", "notes.txt"}));
  ASSERT_EQ(dc_->getArrFilterCategory().size(), 3u);
  EXPECT_EQ(dc_->getArrFilterCategory()[0], (std::vector<std::string>{"D", "E"}));
  EXPECT_TRUE(dc_->getArrFilterCategory()[1].empty());
  EXPECT_TRUE(dc_->getArrFilterCategory()[2].empty());
  // Filter indexes count after the skipped entries: 1 means E, the fifth folder on disk. The path
  // returned is relative to the bundle.
  EXPECT_EQ(dc_->lookupImagePathForFilterCategory(0, 1), "filters/Basic/E/lookup.png");
  // The pairs cover a filter just past the end, a negative filter, an empty category, a negative
  // category and a category just past the end.
  for (auto [c, f] : {std::pair{0, 2}, {0, -1}, {1, 0}, {-1, 0}, {3, 0}}) {
    EXPECT_FALSE(dc_->lookupImagePathForFilterCategory(c, f).has_value()) << c << "," << f;
  }
  // Every allocate-then-initialise rescans the bundle.
  fs::create_directories(bundle + "/filters/Basic/F");
  core::Paths::setBundle(bundle);
  // The same object comes back, but with the catalogue read again, so the folder F added since the
  // first scan now appears.
  EXPECT_EQ(DataController::allocInit().get(), dc_.get());
  core::Paths::setBundle("");
  EXPECT_EQ(dc_->getArrFilterCategory()[0], (std::vector<std::string>{"D", "E", "F"}));
}

TEST_F(DataControllerTest, LookupFilterAndGlitchExcludeEachOther) {
  auto clip = makeClip(0, 10);
  append(clip);
  dc_->updateVideoPropertyWithAppliedFilterCategory(2, 5);
  EXPECT_TRUE(clip->isFilterApplied);
  dc_->updateVideoPropertyWithAppliedGLitchFilter(7);
  // Applying a glitch puts the filter's category and index back to 0 as well as clearing its flag;
  // the opposite direction is checked further down.
  EXPECT_EQ(clip->intFilterCategory, 0);
  EXPECT_EQ(clip->intFilter, 0);
  EXPECT_FALSE(clip->isFilterApplied);
  EXPECT_TRUE(clip->isGlitchApplied);
  EXPECT_EQ(clip->intGlitchFilter, 7);
  dc_->updateVideoPropertyWithAppliedFilterCategory(1, 3);
  EXPECT_EQ(clip->intGlitchFilter, 0);
  EXPECT_FALSE(clip->isGlitchApplied);
  EXPECT_EQ(clip->intFilterCategory, 1);

  auto second = makeClip(0, 4);
  append(second);
  // The variant for all clips ignores the selection. It also removes the lookup filter set on the
  // first clip just above, which the last check of this test relies on.
  dc_->updateAllVideoPropertyWithAppliedGLitchFilter(3);
  EXPECT_EQ(clip->intGlitchFilter, 3);
  EXPECT_EQ(second->intGlitchFilter, 3);
  // No clip at the selected index: nothing changes, nothing is read out of range.
  dc_->setSelectedMediaCellIndex(9);
  dc_->updateVideoPropertyWithAppliedFilterCategory(4, 4);
  // This would turn true if an index outside the list fell back to the first clip.
  EXPECT_FALSE(clip->isFilterApplied);
}

TEST_F(DataControllerTest, AddingMusicSelectsTheNewTrack) {
  dc_->addMusicProperty(std::make_shared<MusicProperty>());
  EXPECT_EQ(dc_->getSelectedMusicCellIndex(), 0);
  dc_->addMusicProperty(std::make_shared<MusicProperty>());
  dc_->addMusicProperty(std::make_shared<MusicProperty>());
  dc_->addMusicProperty(std::make_shared<MusicProperty>());
  // Four tracks have been added, so the newest is at index 3.
  EXPECT_EQ(dc_->getSelectedMusicCellIndex(), 3);
  dc_->copySelectedMusic();
  EXPECT_EQ(dc_->getMusicPropertyCount(), 5);
}

TEST_F(DataControllerTest, InsertingAClipBringsANoneTransitionAtTheSameIndex) {
  auto first = makeClip(0, 10);
  append(first);
  auto inserted = makeClip(0, 4);
  // Only the clip is inserted here; its transition has to come from the facade, or the two lists
  // would differ in length and later clips would pair with the wrong transition.
  ASSERT_TRUE(dc_->insertMediaProperty(inserted, 0));
  EXPECT_EQ(dc_->getMediaPropertyCount(), 2);
  ASSERT_EQ(dc_->getAllTransitionProperty().size(), 2u);
  auto transition = dc_->getTransitionPropertyOfIndex(0);
  EXPECT_EQ(transition->transitionType, 0u);
  // A zero duration means the inserted transition takes no time from the clips around it.
  EXPECT_EQ(transition->timeDuration, core::Time::zero());
  EXPECT_EQ(dc_->getVideoPropertyOfIndex(0), inserted);
  EXPECT_EQ(dc_->getVideoPropertyOfIndex(1), first);
}

// Indexes come from the app's screens; an index outside the lists is refused, never read.
TEST_F(DataControllerTest, IndexesOutsideTheListsAreRefused) {
  append(makeClip(0, 10));
  dc_->addMusicProperty(std::make_shared<MusicProperty>());
  // With one record in each list only index 0 is valid. -1 and 1 are the nearest misses, and the
  // two extremes would expose a check that overflows by adding to or subtracting from the index.
  for (int32_t bad : {-1, 1, 2, 1000, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(dc_->getMediaPropertyByIndex(bad), nullptr);
    EXPECT_EQ(dc_->getVideoPropertyOfIndex(bad), nullptr);
    EXPECT_EQ(dc_->getTransitionPropertyOfIndex(bad), nullptr);
    EXPECT_FALSE(dc_->isVideoPropertyOfIndex(bad));
    EXPECT_FALSE(dc_->isTransitionPropertyOfIndex(bad));
    EXPECT_EQ(dc_->getMusicPropertyByIndex(bad), nullptr);
    EXPECT_FALSE(dc_->swapMusicPropertyFirstIndex(bad, 0));
    EXPECT_FALSE(dc_->swapMediaPropertyFirstIndex(0, bad));
    EXPECT_FALSE(dc_->removeTransitionPropertyByIndex(bad));
    // Calls without a result to test, like this removal and the copies below, are covered by the
    // unchanged list lengths checked at the end.
    dc_->removeMusicPropertyByIndex(bad);
    dc_->setSelectedMediaCellIndex(bad);
    EXPECT_EQ(dc_->getSelectedMediaProperty(), nullptr);
    dc_->copySelectedMedia();
    dc_->setSelectedMusicCellIndex(bad);
    EXPECT_EQ(dc_->getSelectedMusicProperty(), nullptr);
    dc_->copySelectedMusic();
  }
  // The value 1 is left out for inserts: with one record it is the position at the end of the
  // list, whereas 2 would leave a gap.
  for (int32_t bad : {-1, 2, INT32_MAX}) {
    EXPECT_FALSE(dc_->insertMediaProperty(makeClip(0, 1), bad));
    EXPECT_FALSE(dc_->insertMusicProperty(std::make_shared<MusicProperty>(), bad));
    EXPECT_FALSE(dc_->insertTransitionProperty(CoreData::getNoneTransitionProperty(), bad));
    dc_->setSelectedMediaCellIndex(bad);
    // The clip and the time are both valid here, 5 seconds into a clip of 10; it is the selected
    // index that lies outside the list.
    EXPECT_FALSE(dc_->splitVideo(dc_->getVideoPropertyOfIndex(0), s(5)));
  }
  EXPECT_EQ(dc_->getMediaPropertyCount(), 1);
  EXPECT_EQ(dc_->getAllTransitionProperty().size(), 1u);
  EXPECT_EQ(dc_->getMusicPropertyCount(), 1);
}

TEST_F(DataControllerTest, TypedGettersFollowTheRecordKind) {
  auto picture = std::make_shared<ImageProperty>();
  auto still = std::make_shared<ImgVideoProperty>();
  append(picture);
  append(still);
  append(makeClip(0, 3));
  // The index is a position in the whole media list, not among the videos, so asking for the
  // picture at 0 gives null rather than the next clip.
  EXPECT_EQ(dc_->getVideoPropertyOfIndex(0), nullptr);
  EXPECT_TRUE(dc_->isImagePropertyOfIndex(0));
  EXPECT_EQ(dc_->getVideoPropertyOfIndex(1), still);
  // The ImgVideoProperty counts as a video beside the plain clip; the ImageProperty does not.
  EXPECT_EQ(dc_->getVideoPropertyCount(), 2);
}

TEST_F(DataControllerTest, CopyingTheSelectedClipPutsTheCopyBeforeIt) {
  auto clip = makeClip(1, 5);
  clip->intFilter = 4;
  auto picture = std::make_shared<ImageProperty>();
  append(clip);
  append(picture);
  dc_->setSelectedMediaCellIndex(0);
  dc_->copySelectedMedia();
  ASSERT_EQ(dc_->getMediaPropertyCount(), 3);
  EXPECT_EQ(dc_->getAllTransitionProperty().size(), 3u);
  auto copy = dc_->getVideoPropertyOfIndex(0);
  ASSERT_NE(copy, nullptr);
  // The copy must be a separate record, or editing one of the two would change both.
  EXPECT_NE(copy, clip);
  EXPECT_EQ(copy->timeStart, s(1));
  EXPECT_EQ(copy->intFilter, 4);
  // The copy takes the selected index and pushes the original from 0 to 1.
  EXPECT_EQ(dc_->getVideoPropertyOfIndex(1), clip);
  // The order is now copy, clip, picture, so index 2 selects the picture. Copying it puts the new
  // record at 2 and moves the original to 3.
  dc_->setSelectedMediaCellIndex(2);
  dc_->copySelectedMedia();
  EXPECT_EQ(dc_->getMediaPropertyCount(), 4);
  EXPECT_TRUE(dc_->isImagePropertyOfIndex(2));
  EXPECT_EQ(dc_->getMediaPropertyByIndex(3), picture);
}

TEST_F(DataControllerTest, SplittingTheSelectedClipLeavesTwoUntrimmedHalves) {
  auto clip = makeClip(2, 10);
  clip->boolTrimmed = true;
  append(clip);
  dc_->setSelectedMediaCellIndex(0);
  // Cutting 2 to 10 at 6 gives the halves 2 to 6 and 6 to 10, each 4 seconds long.
  ASSERT_TRUE(dc_->splitVideo(clip, s(6)));
  ASSERT_EQ(dc_->getMediaPropertyCount(), 2);
  EXPECT_EQ(dc_->getAllTransitionProperty().size(), 2u);
  auto first = dc_->getVideoPropertyOfIndex(0);
  auto second = dc_->getVideoPropertyOfIndex(1);
  ASSERT_TRUE(first && second);
  // The original record becomes the second half and a new one is put before it, so pointers held
  // from before the split now refer to the later part.
  EXPECT_EQ(second, clip);
  EXPECT_EQ(first->timeStart, s(2));
  EXPECT_EQ(first->timeEnd, s(6));
  EXPECT_EQ(first->timeDurationSpeedAdjusted, s(4));
  // The original's start moves to the cut, and its stored durations must be recomputed with it;
  // they would otherwise still say 8 seconds.
  EXPECT_EQ(second->timeStart, s(6));
  EXPECT_EQ(second->timeDuration, s(4));
  EXPECT_EQ(second->timeDurationWithTranx, s(4));
  EXPECT_FALSE(first->boolTrimmed);
  EXPECT_FALSE(second->boolTrimmed);
  // A split time outside the kept part would leave a half of negative length.
  EXPECT_FALSE(dc_->splitVideo(second, s(6)));
  EXPECT_FALSE(dc_->splitVideo(second, s(11)));
  EXPECT_EQ(dc_->getMediaPropertyCount(), 2);
}

TEST_F(DataControllerTest, AIRangesAreHandedOutAsACopy) {
  auto before = dc_->getAIFilterTimeRanges();
  dc_->startFilterSelection(3, 1, s(2));
  // This copy was taken before the range was added and has to stay empty, while clearing the later
  // copy must not empty the store.
  EXPECT_TRUE(before.empty());
  auto ranges = dc_->getAIFilterTimeRanges();
  ASSERT_EQ(ranges.size(), 1u);
  ranges.clear();
  EXPECT_EQ(dc_->getAIFilterTimeRanges().size(), 1u);
  // The fixture does not clear the AI ranges itself, so the test removes the one it added.
  dc_->clearAllAIFilters();
}

// Echoes the requested name in the model, so the answer shows that the call reached this provider.
struct FakeProvider : AIEffectsDownloadDelegate {
  std::shared_ptr<EffectModel> getImageUrl(const std::string& name) override {
    auto model = std::make_shared<EffectModel>();
    model->name = name;
    return model;
  }
};

// Keeps each size in the order received and counts the texture requests, which shows which
// renderer was told and how often.
struct FakeRenderer : CompositionRenderer {
  void setCompositionRenderSize(core::Size size) override { sizes.push_back(size); }
  void cacheFilterTextures() override { ++cached; }
  std::vector<core::Size> sizes;
  int cached = 0;
};

TEST_F(DataControllerTest, WeakLinksDoNotKeepTheProviderOrRendererAlive) {
  auto provider = std::make_shared<FakeProvider>();
  dc_->setAiEffectsDownloadDelegate(provider);
  ASSERT_NE(dc_->aiEffectsDownloadDelegate(), nullptr);
  EXPECT_EQ(dc_->aiEffectsDownloadDelegate()->getImageUrl("Disco")->name, "Disco");
  // This drops the last owning pointer. The facade must then report no provider, where a strong
  // link would have kept it alive.
  provider.reset();
  EXPECT_EQ(dc_->aiEffectsDownloadDelegate(), nullptr);

  dc_->setDynamicRenderSize({1280, 720});
  auto older = std::make_shared<FakeRenderer>();
  auto newer = std::make_shared<FakeRenderer>();
  // A newly registered renderer is told the current size and asked to cache textures at once, so
  // it does not have to wait for the next size change.
  dc_->updateSharedRenderer(older);
  ASSERT_EQ(older->sizes.size(), 1u);
  EXPECT_EQ(older->sizes.back(), (core::Size{1280, 720}));
  EXPECT_EQ(older->cached, 1);
  dc_->updateSharedRenderer(newer);
  dc_->setDynamicRenderSize({720, 1280});
  // Still one entry: once replaced, the older renderer gets no further sizes even though it is
  // still alive.
  EXPECT_EQ(older->sizes.size(), 1u);
  EXPECT_EQ(newer->sizes.back(), (core::Size{720, 1280}));
  EXPECT_EQ(dc_->getRenderSize(), (core::Size{720, 1280}));
  dc_->setRenderSizeWithOrientation(2, 1);
  EXPECT_EQ(newer->sizes.back(), (core::Size{720, 1280}));
  newer.reset();
  dc_->setDynamicRenderSize({480, 480});  // reaches no renderer, changes the store
  EXPECT_EQ(dc_->sharedRenderer(), nullptr);
  EXPECT_EQ(dc_->getRenderSize(), (core::Size{480, 480}));
}

TEST_F(DataControllerTest, OutputFolderIsEmptiedItemByItem) {
  std::string folder = dc_->getDDPathToStoreOutputVideo();
  EXPECT_EQ(folder, core::Paths::documents() + "/Videos");
  // An output stream does not create folders, so writing here works only if the getter above has
  // already made the directory.
  std::ofstream(folder + "/a.mov") << "x";
  // A nested folder checks that subfolders are removed with their contents, while the file beside
  // the output folder must survive.
  fs::create_directories(folder + "/sub/deeper");
  std::string keep = core::Paths::documents() + "/keep.mov";
  std::ofstream(keep) << "x";
  dc_->deleteAllStoredOutputVideos();
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(fs::exists(keep));
}

TEST(DataControllerPictures, FilmstripCountFollowsTheLength) {
  struct Case {
    double seconds;
    bool portrait;
    int64_t requested;
    int64_t count;
  };
  // The short portrait cases use 1.75 seconds per picture: 2 seconds gives 1 with 0.25 left over,
  // and 0.5 rounds to 0, which is raised to 1. In the last case the requested 3 overrides the
  // length.
  const Case cases[] = {
      {11, false, 0, 4}, {12, false, 0, 4}, {12.5, false, 0, 5}, {2, true, 0, 1},
      {0.5, true, 0, 1}, {0, false, 0, 1},  {30, false, 3, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DataController::filmstripImageCount(s(c.seconds), c.portrait, c.requested), c.count) << c.seconds;
  }
  // Both widths reach 600 by different routes: three pictures give 100 each, doubled for the
  // screen and then tripled, while a single one is 300 doubled. The heights show the difference.
  EXPECT_EQ(DataController::filmstripMaximumSize({300, 50}, 3, 2), (core::Size{600, 300}));
  EXPECT_EQ(DataController::filmstripMaximumSize({300, 50}, 1, 2), (core::Size{600, 100}));
  auto times = DataController::filmstripImageTimes(s(1), s(9), 3);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times[1], s(4));
  EXPECT_EQ(times[2], s(7));
}

TEST_F(DataControllerTest, TransformWithoutAPictureOrRenderSizeStaysFinite) {
  auto clip = makeClip(0, 1);  // no asset: a zero picture size
  // The null record makes the method ask the facade for its render size, which is zero here as
  // well. Without the early return the scale would be 0/0, which is NaN.
  dc_->setDynamicRenderSize({0, 0});
  core::AffineTransform t = dc_->getTransformForVideoProperty(clip, nullptr);
  for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty}) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace reelforge
