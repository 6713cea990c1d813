/*
 * Exercises the shared CoreData store: its clip, transition and music lists, filter time ranges,
 * render size, composition record and image resizing. The tests work on one store object that
 * outlives them, so the fixture empties it before and after a test and points the home path at a
 * temporary folder. Its helpers stamp a clip and its transition with the same number and read both
 * lists back side by side, which makes an order check a pairing check as well. The fixture does
 * not reset the render size, so tests that depend on it set it themselves.
 */
#include "reelforge/model/core_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/media/audio_mix.h"
#include "platform/media/composition.h"
#include "platform/media/video_composition.h"
#include "testsupport/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using namespace reelforge;
using core::Time;

class CoreDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    store = CoreData::sharedInstance();
    // Records left in the store would shift the indexes and counts that the tests compare.
    store->removeAllMediaProperty();
    core::Paths::setHome(home.string());
    // The callback captures this, so TearDown has to take it off before the fixture object is
    // destroyed.
    core::setLogCapture([this](std::string_view l) { log.emplace_back(l); });
  }
  void TearDown() override {
    core::setLogCapture(nullptr);
    store->removeAllMediaProperty();
  }
  // Appends a clip with its transition, named by its filter number.
  std::shared_ptr<VideoProperty> addClip(int64_t name) {
    auto v = std::make_shared<VideoProperty>();
    v->intFilter = name;
    // back() has to be the transition added for this clip, so the stamp is written right after the
    // append. The thumbnail position serves here as a plain number to recognise it by.
    store->addTransitionProperty(CoreData::getNoneTransitionProperty());
    store->getAllTransitionProperty().back()->flTransitionThumbnailPositionX = static_cast<double>(name);
    store->addMediaProperty(v);
    return v;
  }
  // Returns the clip numbers in list order and checks at each index that the transition carries
  // the same number. It relies on the clips having come from addClip: another record type would
  // make the cast null, and an unstamped transition would fail the comparison.
  std::vector<int64_t> order() {
    std::vector<int64_t> out;
    for (int32_t i = 0; i < store->getMediaPropertyCount(); ++i) {
      auto v = std::dynamic_pointer_cast<VideoProperty>(store->getMediaPropertyByIndex(i));
      out.push_back(v->intFilter);
      EXPECT_EQ(store->getTransitionPropertyByIndex(i)->flTransitionThumbnailPositionX, double(v->intFilter));
    }
    return out;
  }
  std::shared_ptr<CoreData> store;
  testsupport::TempDir temp{"reelforge-home"};
  // Initialised from temp, so it must stay declared after it.
  fs::path home = temp.path();
  std::vector<std::string> log;
};

TEST_F(CoreDataTest, MovesClipsWithTheirTransitions) {
  for (int i : {1, 2, 3}) addClip(i);
  // This is a move, not an exchange: taking clip 1 out of {1, 2, 3} and putting it back at index 2
  // gives {2, 3, 1}, where an exchange would give {3, 2, 1}. The reverse move below restores the
  // list.
  EXPECT_TRUE(store->swapMediaPropertyFirstIndex(0, 2));
  EXPECT_EQ(order(), (std::vector<int64_t>{2, 3, 1}));
  EXPECT_TRUE(store->swapMediaPropertyFirstIndex(2, 0));
  EXPECT_EQ(order(), (std::vector<int64_t>{1, 2, 3}));
  // With three clips the last valid index is 2, so 3 and -1 are both refused, and the order check
  // that follows shows the lists were left alone.
  EXPECT_FALSE(store->swapMediaPropertyFirstIndex(0, 3));
  EXPECT_FALSE(store->swapMediaPropertyFirstIndex(-1, 1));
  EXPECT_EQ(order(), (std::vector<int64_t>{1, 2, 3}));

  EXPECT_EQ(store->getMediaPropertyByIndex(-1), nullptr);
  EXPECT_EQ(store->getMediaPropertyByIndex(3), nullptr);
  EXPECT_EQ(store->getTransitionPropertyByIndex(3), nullptr);
  // order() also proves that the transition of clip 2 went with it; otherwise clip 3 would now sit
  // beside the wrong stamp.
  store->removeMediaPropertyByIndex(1);
  EXPECT_EQ(order(), (std::vector<int64_t>{1, 3}));
  store->removeMediaPropertyByIndex(7);  // out of range: nothing
  EXPECT_EQ(order(), (std::vector<int64_t>{1, 3}));

  auto none = CoreData::getNoneTransitionProperty();
  EXPECT_EQ(none->transitionType, 0u);
  EXPECT_EQ(none->timeDuration.timescale, 600);
  EXPECT_EQ(none->timeDuration.value, 0);
}

TEST_F(CoreDataTest, ReversedMovieIsDeletedWithItsLastClip) {
  auto folder = fs::path(core::Paths::documents()) / "ReverseVideos";
  fs::create_directories(folder);
  auto movie = folder / "Reverse_A.mp4";
  // The temporary stream closes at the end of the statement, so the file is on disk before a clip
  // refers to it.
  std::ofstream(movie) << "x";
  // Both clips point at the same reversed movie, so deleting the file with the first of them would
  // break the second.
  auto a = addClip(1), b = addClip(2);
  for (auto& v : {a, b}) {
    v->bReverse = true;
    v->url = core::URL::fileURL(movie.string());
  }
  store->removeMediaPropertyByIndex(0);
  EXPECT_TRUE(fs::exists(movie));  // the other clip still plays it
  // After the first removal the remaining clip has moved down to index 0.
  store->removeMediaPropertyByIndex(0);
  EXPECT_FALSE(fs::exists(movie));
  EXPECT_EQ(store->getMediaPropertyCount(), 0);
}

TEST_F(CoreDataTest, MusicListOperations) {
  for (int i = 0; i < 3; ++i) {
    auto m = std::make_shared<MusicProperty>();
    m->intMusicSelected = i;
    store->addMusicProperty(m);
  }
  // Unlike the clip list, music records trade places: {0, 1, 2} becomes {2, 1, 0}. A move would
  // have left 1 at index 0.
  EXPECT_TRUE(store->swapMusicPropertyFirstIndex(0, 2));
  EXPECT_EQ(store->getMusicPropertyByIndex(0)->intMusicSelected, 2);
  store->removeMusicPropertyByIndex(5);
  store->removeMusicPropertyByIndex(-1);
  EXPECT_EQ(store->getMusicPropertyCount(), 3);
  auto first = store->getMusicPropertyByIndex(0);
  first->viewDotMarker = MusicProperty::getDotMarker();
  // Removal hides the marker and clears the record's field, so a separate handle is needed to look
  // at the marker afterwards; first likewise keeps the removed record reachable.
  auto marker = first->viewDotMarker;
  store->removeMusicPropertyByIndex(0);
  EXPECT_TRUE(marker->hidden);
  EXPECT_EQ(first->viewDotMarker, nullptr);
  EXPECT_EQ(store->getMusicPropertyCount(), 2);
  EXPECT_EQ(store->getMusicPropertyByIndex(2), nullptr);
}

TEST_F(CoreDataTest, AIRangesOpenCloseAndTheLastCoveringRangeWins) {
  store->endFilterSelection(1, 1, Time::make(3, 1));  // nothing open: nothing happens
  EXPECT_TRUE(store->getAIFilterTimeRanges().empty());
  // An open range is stored with an infinite end until a matching end time after its start closes
  // it.
  store->startFilterSelection(4, 2, Time::make(2, 1));
  store->endFilterSelection(4, 2, Time::make(1, 1));  // before the start: stays open
  EXPECT_TRUE(store->getAIFilterTimeRanges().back().end.isPositiveInfinity());
  store->endFilterSelection(4, 2, Time::make(5, 1));
  EXPECT_EQ(store->getAIFilterTimeRanges().back().end, Time::make(5, 1));

  // The second range lies inside the first, so times from 4 s up to 6 s are covered twice.
  store->setAIFilterTimeRanges(
      {{Time::make(0, 1), Time::positiveInfinity(), 3, 1}, {Time::make(4, 1), Time::make(6, 1), 0, 0}});
  struct Case {
    double at;
    int32_t effect;
  };
  // At 5 s both ranges match and the later one in the list gives effect 0. At 6 s the answer is 3,
  // so the end is exclusive, while 0 s shows that the start is inclusive. The timescale of 1000
  // keeps 3.999 s exact, just before the second range.
  for (auto c : {Case{5, 0}, Case{7, 3}, Case{6, 3}, Case{0, 3}, Case{3.999, 3}})
    EXPECT_EQ(store->getAIFilterTimeRangeForTime(Time::makeWithSeconds(c.at, 1000)).effect, c.effect) << c.at;
  // A time outside the stored ranges yields -1 in both fields, which cannot be confused with
  // effect 0 used above.
  store->setAIFilterTimeRanges({{Time::make(4, 1), Time::make(6, 1), 2, 9}});
  auto none = store->getAIFilterTimeRangeForTime(Time::make(1, 1));
  EXPECT_EQ(none.effect, -1);
  EXPECT_EQ(none.category, -1);

  // The store keeps its own copy of a list it is given.
  std::vector<AIFilterTimeRange> mine = {{Time::make(1, 1), Time::make(2, 1), 1, 1}};
  store->setAIFilterTimeRanges(mine);
  mine.push_back(mine.front());
  EXPECT_EQ(store->getAIFilterTimeRanges().size(), 1u);
  store->removeAllMediaProperty();
  EXPECT_TRUE(store->getAIFilterTimeRanges().empty());
}

TEST_F(CoreDataTest, RenderSizeTableAndPlacementReset) {
  struct Case {
    int32_t orientation, resolution;
    core::Size size;
  };
  // Orientation 1 is wide, 2 is tall and 0 is square. Resolutions 0, 1 and 2 give short sides of
  // 1080, 720 and 480; the unlisted values 9 and -1 end up at 480 too.
  const Case cases[] = {{1, 0, {1920, 1080}}, {2, 0, {1080, 1920}}, {0, 0, {1080, 1080}}, {1, 1, {1280, 720}},
                        {2, 1, {720, 1280}},  {0, 1, {720, 720}},   {1, 2, {854, 480}},   {2, 2, {480, 854}},
                        {0, 2, {480, 480}},   {1, 9, {854, 480}},   {2, -1, {480, 854}}};
  for (const auto& c : cases) {
    store->setRenderSizeWithOrientation(c.orientation, c.resolution);
    EXPECT_EQ(store->getRenderSize(), c.size) << c.orientation << " " << c.resolution;
  }
  // Emptied so that front() is the first line logged by the next call and not one from the table
  // above.
  log.clear();
  store->setRenderSizeWithOrientation(0, 7);
  EXPECT_EQ(store->getRenderSize(), (core::Size{480, 480}));
  EXPECT_EQ(log.front(), "Crucial Error: Should never happen!!");
  store->setRenderSizeWithOrientation(5, 1);  // unknown orientation: size unchanged
  EXPECT_EQ(store->getRenderSize(), (core::Size{480, 480}));

  // Sets a known orientation before the clip exists, because the reset below depends on whether
  // the orientation changes.
  store->setRenderSizeWithOrientation(1, 0);
  auto clip = addClip(1);
  clip->flScale = 3;
  clip->flOriginX = 7;
  store->setRenderSizeWithOrientation(1, 1);  // same orientation: clips untouched
  EXPECT_EQ(clip->flScale, 3);
  EXPECT_TRUE(clip->arrVertexData.empty());
  EXPECT_EQ(store->getOutputQualityType(), 1);
  // Going from orientation 1 to 2 resets scale 3 to 1 and origin 7 to 0, and fills in the eight
  // vertex values that were still empty.
  store->setRenderSizeWithOrientation(2, 1);
  EXPECT_EQ(clip->flScale, 1.0);
  EXPECT_EQ(clip->flOriginX, 0);
  EXPECT_EQ(clip->arrVertexData.size(), 8u);
  EXPECT_EQ(store->getOrientationType(), 2);

  clip->flScale = 2;
  store->setDynamicRenderSize(store->getRenderSize());  // even unchanged, placement resets
  EXPECT_EQ(clip->flScale, 1.0);
}

TEST_F(CoreDataTest, EachBuildGetsFreshObjectsInTheSameRecord) {
  store->setDynamicRenderSize({0, 0});
  auto first = store->createVideoCompositionProperty();
  EXPECT_EQ(first->avComposition->naturalSize(), (core::Size{0, 0}));
  store->setDynamicRenderSize({1280, 720});
  // Holding the first composition keeps its address in use, so the inequality below cannot fail
  // through a reused address. The record itself is shared: first and second are the same pointer.
  auto composition = first->avComposition;
  auto second = store->createVideoCompositionProperty();
  EXPECT_EQ(first, second);
  EXPECT_EQ(second, store->getVideoCompositionProperty());
  EXPECT_NE(second->avComposition, composition);
  // The tracks are created up front, even though the store has no clips.
  EXPECT_EQ(second->avComposition->compositionTracks().size(), 5u);
  EXPECT_EQ(second->videoCompositionTracks.size(), 2u);
  EXPECT_EQ(second->videoCompositionTracks[1], second->avVideoCompositionTrack1);
  EXPECT_NE(second->avCompositionTrackHumanMask, nullptr);
  EXPECT_EQ(second->szRender(), (core::Size{1280, 720}));
  EXPECT_EQ(second->avVideoComposition->renderSize, (core::Size{1280, 720}));
  EXPECT_EQ(second->avVideoComposition->frameDuration, Time::make(1, 30));
  EXPECT_EQ(second->avComposition->naturalSize(), (core::Size{1280, 720}));
  EXPECT_NE(second->avAudioMix, nullptr);
}

TEST_F(CoreDataTest, CoveringResize) {
  struct Case {
    int w, h;
    core::Size target;
    int outW, outH;
  };
  // The larger of the two scale factors is used, so the result covers the target. For 400 x 200
  // into 100 x 100 the factors are 0.25 and 0.5, giving 200 x 100. The square source is expected
  // at exactly the target size.
  for (auto c : {Case{400, 200, {100, 100}, 200, 100}, Case{200, 400, {100, 100}, 100, 200},
                 Case{300, 300, {120, 80}, 120, 80}}) {
    auto out = CoreData::resizeImage(media::PixelBuffer::create(c.w, c.h), c.target);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), c.outW);
    EXPECT_EQ(out->height(), c.outH);
  }
  EXPECT_EQ(CoreData::resizeImage(nullptr, {10, 10}), nullptr);

  // The thumbnail height is worked out from this width while the image is being added, so it has
  // to be set first.
  store->screenWidth = 400;
  store->addImagePropertyWithURL(std::nullopt, media::PixelBuffer::create(200, 100), false);
  auto image = std::dynamic_pointer_cast<ImageProperty>(store->getMediaPropertyByIndex(0));
  ASSERT_TRUE(image && image->imgThumbnail);
  EXPECT_EQ(image->imgThumbnail->height(), 88);  // 400 / 4 - 12
  EXPECT_EQ(image->flDuration, 3.0);
  EXPECT_EQ(store->getAllTransitionProperty().size(), 1u);
}

TEST_F(CoreDataTest, UnreadableFilesGiveRecordsWithoutTracks) {
  auto missing = core::URL::fileURL((home / "nothing.mov").string());
  store->setDynamicRenderSize({1080, 1080});
  store->addVideoProperty(missing, false);
  ASSERT_EQ(store->getMediaPropertyCount(), 1);
  ASSERT_EQ(store->getAllTransitionProperty().size(), 1u);
  auto clip = std::dynamic_pointer_cast<VideoProperty>(store->getMediaPropertyByIndex(0));
  // A missing file still gives an asset object, but one without tracks, so callers have to check
  // the tracks and the validity of timeEnd, not just the pointer.
  ASSERT_TRUE(clip->avVideoAsset);
  EXPECT_TRUE(clip->avVideoAsset->tracks().empty());
  EXPECT_FALSE(clip->timeEnd.isValid());
  EXPECT_EQ(clip->imgThumbnail, nullptr);
  EXPECT_EQ(clip->arrVertexData.size(), 8u);
  EXPECT_EQ(clip->flVolume, 1.0);
  store->addMusicPropertyWithURL(missing);
  EXPECT_EQ(store->getMusicPropertyCount(), 1);
  store->updateHumanMaskVideo(missing);
  EXPECT_EQ(store->getHUmanMaskVideoUrl(), missing);

  // Re-adding a saved record of an unknown kind adds only the transition.
  auto odd = std::make_shared<VideoProperty>();
  odd->mediaPropertyType = 4;
  store->addVideoPropertyWith(odd);
  EXPECT_EQ(store->getMediaPropertyCount(), 1);
  EXPECT_EQ(store->getAllTransitionProperty().size(), 2u);
}

}  // namespace
