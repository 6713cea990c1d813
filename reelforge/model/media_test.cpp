// Media-backed behaviour of the model: clips made from real files, the built-in blank movie,
// and the image-to-video converter read back by platform/media.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/media/asset.h"
#include "reelforge/model/core_data.h"
#include "reelforge/model/image_to_video_converter.h"
#include "reelforge/model/time_text.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using namespace reelforge;
using core::Time;

// The tests share one store, so each starts and ends with an empty media list. They also share one
// temporary directory for the whole suite, so a file written by one test is still there for the
// next and output names must differ.
class ModelMediaTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    temp = new testsupport::TempDir("reelforge-model-media");
    dir = new fs::path(temp->path());
    // Five frames a second for ten seconds at 320x240; the durations, thumbnail size and vertex
    // values expected below follow from these numbers.
    clip = new std::string(testsupport::fixture(
        "testsrc-320x240-5fps-10s.mp4",
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=5:duration=10", "-c:v", "libx264", "-pix_fmt", "yuv420p"}));
    ASSERT_FALSE(clip->empty());
  }
  static void TearDownTestSuite() {
    // dir holds its own copy of the path, so it does not matter that it goes before temp.
    delete dir;
    delete temp;
    delete clip;
  }
  void SetUp() override {
    // Home moves under the temporary directory before the store is fetched, so paths worked out
    // from home after this point stay inside it.
    core::Paths::setHome((*dir / "home").string());
    store = CoreData::sharedInstance();
    store->removeAllMediaProperty();
    // A square target makes the vertex expectation depend on the clip's aspect ratio alone.
    store->setDynamicRenderSize({1080, 1080});
  }
  void TearDown() override { store->removeAllMediaProperty(); }

  static Image picture(int w, int h) {
    auto p = media::PixelBuffer::create(w, h);
    p->fill(40, 120, 200, 255);
    return p;
  }
  // Runs the converter and waits for its completion (a wait on a future, not a sleep).
  static std::optional<core::URL> convert(const Image& image, const std::string& name) {
    // The promise is shared because a std::function needs a copyable callable and a promise can
    // only be moved. Capturing it by value also keeps it alive if the completion arrives after the
    // timeout. A second completion would throw from set_value.
    auto done = std::make_shared<std::promise<std::optional<core::URL>>>();
    auto result = done->get_future();
    MRImageToVideoConverter::sharedInstance().getVideoFromImage(
        image, name, [done](std::optional<core::URL> url) { done->set_value(url); });
    // A timeout records a failure of its own, since the empty result alone would look like a
    // refused conversion to tests that expect one.
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the converter never completed";
      return std::nullopt;
    }
    return result.get();
  }

  static inline fs::path* dir = nullptr;
  static inline std::string* clip = nullptr;
  static inline testsupport::TempDir* temp = nullptr;
  std::shared_ptr<CoreData> store;
};

TEST_F(ModelMediaTest, ClipOfAWholeFile) {
  store->addVideoProperty(core::URL::fileURL(*clip), false);
  ASSERT_EQ(store->getMediaPropertyCount(), 1);
  auto v = std::dynamic_pointer_cast<VideoProperty>(store->getMediaPropertyByIndex(0));
  ASSERT_TRUE(v && v->avVideoAsset);
  EXPECT_EQ(v->timeStart, Time::zero());
  EXPECT_DOUBLE_EQ(v->timeEnd.seconds(), 10);
  EXPECT_DOUBLE_EQ(v->timeDuration.seconds(), 10);
  // The divisor is 10/10, which is normal speed, so the adjusted duration stays at 10 s.
  EXPECT_EQ(v->timeSpeedDivisor.value, 10);
  EXPECT_EQ(v->timeSpeedDivisor.timescale, 10);
  EXPECT_DOUBLE_EQ(v->timeDurationSpeedAdjusted.seconds(), 10);
  EXPECT_EQ(v->flVolume, 1.0);
  EXPECT_EQ(v->actualTimeStart, Time::zero());
  EXPECT_EQ(v->actualTimeEnd, v->timeEnd);
  EXPECT_EQ(v->intVideoOrentation, 1);
  ASSERT_TRUE(v->imgThumbnail);
  // The scale is 200/320 = 0.625, and 240 x 0.625 gives the height of 150.
  EXPECT_EQ(v->imgThumbnail->width(), 200);  // at most 200 x 200 whatever size is asked
  EXPECT_EQ(v->imgThumbnail->height(), 150);
  ASSERT_EQ(v->arrVertexData.size(), 8u);
  // The eight numbers are four x,y pairs. Fitted by width into the square, the picture is 240/320
  // = 0.75 as tall as it is wide, hence a y of -0.75.
  EXPECT_NEAR(v->arrVertexData[1], -0.75, 1e-5);
  // Adding the first clip also gives it a transition entry, with type 0 and no length.
  auto t = store->getTransitionPropertyByIndex(0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->transitionType, 0u);
  EXPECT_EQ(t->timeDuration.value, 0);

  store->addVideoProperty(core::URL::fileURL(*clip), true);
  auto slow = std::dynamic_pointer_cast<SlowMoVideoProperty>(store->getMediaPropertyByIndex(1));
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->mediaPropertyType, 2);
  EXPECT_EQ(slow->timeSlowMoRangeDivisor, Time::make(1, 1));
  // With no slow range chosen, the slow-motion duration below equals the plain 10 s.
  EXPECT_TRUE(slow->timeSlowMoRange.isEmpty());
  EXPECT_DOUBLE_EQ(slow->timeDurationSlowMo.seconds(), 10);
}

TEST_F(ModelMediaTest, SavedClipIsAddedBackWithItsAsset) {
  auto original = store->getVideoPropertyForURL(core::URL::fileURL(*clip));
  // Changed from the defaults so that the round trip has something to prove.
  original->intFilter = 5;
  original->timeStart = Time::make(2, 1);
  auto restored =
      std::dynamic_pointer_cast<VideoProperty>(MediaProperty::recordWithArchivedData(original->archivedData()));
  ASSERT_TRUE(restored);
  // The archive carries the URL but not the opened asset; adding the record to the store is what
  // opens it again.
  EXPECT_EQ(restored->avVideoAsset, nullptr);
  store->addVideoPropertyWith(restored);
  auto added = std::dynamic_pointer_cast<VideoProperty>(store->getMediaPropertyByIndex(0));
  ASSERT_TRUE(added && added->avVideoAsset);
  EXPECT_FALSE(added->avVideoAsset->tracks().empty());
  EXPECT_EQ(added->intFilter, 5);
  EXPECT_TRUE(added->imgThumbnail);
  EXPECT_TRUE(added->boolIsPropertyChanged);

  EXPECT_TRUE(TaskUtils::canGenerateValidAVAssetUsing(core::URL::fileURL(*clip)));
  EXPECT_FALSE(TaskUtils::canGenerateValidAVAssetUsing(core::URL::fileURL((*dir / "missing.mov").string())));
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next line checks the file.
  std::ofstream(*dir / "corrupt.mov") << "not a movie at all";
  EXPECT_FALSE(TaskUtils::canGenerateValidAVAssetUsing(core::URL::fileURL((*dir / "corrupt.mov").string())));
}

TEST_F(ModelMediaTest, BuiltInBlankMovieBacksStillPictures) {
  auto blank = media::Asset::assetWithPath(CoreData::blankMoviePath());
  ASSERT_TRUE(blank->isReadable()) << CoreData::blankMoviePath();
  // A still uses the first 5 s of this movie, so it must last at least that long.
  EXPECT_GE(blank->duration().seconds(), 5.0);

  // With false, the record is backed by the blank movie and is complete on return; the later test
  // passes true to have a movie made from the picture.
  store->addImgVideoProperty(picture(64, 48), false);
  auto img = std::dynamic_pointer_cast<ImgVideoProperty>(store->getMediaPropertyByIndex(0));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->mediaPropertyType, 3);
  EXPECT_TRUE(img->isKanbanEnabled);
  EXPECT_EQ(img->timeEnd, Time::make(5, 1));
  EXPECT_EQ(img->imgImage, nullptr);
  // Removing it from the timeline never deletes the built-in movie.
  store->removeMediaPropertyByIndex(0);
  EXPECT_TRUE(fs::exists(CoreData::blankMoviePath()));

  store->createBlankVideoProperty();
  auto b = store->getBlankVideoProperty();
  ASSERT_TRUE(b);
  // 90/30 is 3 s. The blank clip is kept apart from the timeline, so the media count below stays
  // 0.
  EXPECT_EQ(b->timeEnd, Time::make(90, 30));
  EXPECT_EQ(store->getMediaPropertyCount(), 0);
}

TEST_F(ModelMediaTest, AStillsOwnMovieFillsItsRecordOnTheMainThread) {
  // The converter finishes on the writer's thread; the record it fills is already in the media
  // list that the main thread edits, so the fill must wait for the main queue.
  std::atomic<int> fills{0}, offMain{0};
  // The log line marks the moment of the fill. The capture is installed before the still is added,
  // so that an early fill is not missed.
  core::setLogCapture([&](std::string_view line) {
    if (line.find("IMAGE VIDEO DURATION") == std::string_view::npos) return;
    // offMain is raised before fills, so once the wait below sees a fill, its thread has already
    // been judged.
    if (!core::Queue::isMain()) ++offMain;
    ++fills;
  });
  store->addImgVideoProperty(picture(320, 240), true);
  auto img = std::dynamic_pointer_cast<ImgVideoProperty>(store->getMediaPropertyByIndex(0));
  ASSERT_TRUE(img);
  // The main loop has to run here: a plain blocking wait would hold the main thread and the queued
  // fill could never start.
  bool filled = core::RunLoop::main().runUntil([&] { return fills.load() > 0; }, 60);
  // Cleared before the assertions, which may return early, because the capture refers to local
  // variables.
  core::setLogCapture({});
  ASSERT_TRUE(filled) << "the still's movie was never made";
  EXPECT_EQ(offMain.load(), 0);
  ASSERT_TRUE(img->avVideoAsset);
  EXPECT_EQ(img->imgImage, nullptr);
}

TEST_F(ModelMediaTest, ImageBecomesAMovieOfTheRightSizeAndLength) {
  struct Case {
    int w, h, movieW, movieH;
  };
  // The width drops to a multiple of 16 and the height keeps the ratio: 1000 becomes 62 x 16 =
  // 992, and 992 x 750/1000 = 744. 1280 is already 80 x 16, so that size is unchanged.
  for (auto c : {Case{1000, 750, 992, 744}, Case{1280, 720, 1280, 720}}) {
    // The width in the name gives each case its own file, as the converter refuses an existing
    // one.
    auto name = "ImageToVideo_" + std::to_string(c.w) + ".mov";
    auto url = convert(picture(c.w, c.h), name);
    ASSERT_TRUE(url) << c.w;
    auto asset = media::Asset::assetWithPath(url->path());
    auto tracks = asset->tracksWithMediaType(media::MediaType::Video);
    ASSERT_EQ(tracks.size(), 1u);
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(tracks[0]->naturalSize(), (core::Size{double(c.movieW), double(c.movieH)}));
    EXPECT_TRUE(asset->tracksWithMediaType(media::MediaType::Audio).empty());
    // Frames at 0, 4, 6 and 8 s: the movie reaches past 8 s, and the record uses its first 5 s.
    EXPECT_GT(asset->duration().seconds(), 8.0);
    EXPECT_LE(asset->duration().seconds(), 10.0);
  }
}

TEST_F(ModelMediaTest, ConverterAlwaysCompletes) {
  // An existing output file: the writer cannot start, and the caller hears so at once.
  std::string path = MRImageToVideoConverter::sharedInstance().getSavePathForVideoName("exists.mov");
  std::ofstream(path) << "already here";
  EXPECT_FALSE(convert(picture(64, 48), "exists.mov"));
  // Read back to show that the refused conversion neither truncated nor replaced the file.
  std::ifstream kept(path);
  std::string content((std::istreambuf_iterator<char>(kept)), {});
  EXPECT_EQ(content, "already here");
  // Too narrow for a 16-pixel multiple, no image, a name that is a path.
  EXPECT_FALSE(convert(picture(8, 8), "narrow.mov"));
  EXPECT_FALSE(convert(nullptr, "none.mov"));
  EXPECT_FALSE(convert(picture(64, 48), "../escape.mov"));
}

// The person-mask record is written by a mask export's completion thread while the main thread
// reads it (a race for ThreadSanitizer without the record's lock).
TEST_F(ModelMediaTest, MaskRecordWrittenOnAWorkerWhileTheMainThreadReadsIt) {
  const auto url = core::URL::fileURL(*clip);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Every write stores the same URL, so the reader may see no record yet or a full one, but
    // never a different path.
    for (int i = 0; i < 200; ++i) store->updateHumanMaskVideo(url);
    done = true;
  });
  bool consistent = true;
  while (!done) {
    if (auto mask = store->getHUmanMaskVideoUrl()) consistent &= mask->path() == *clip;
    if (auto record = store->getHumanMaskVideoProperty()) consistent &= record->url.has_value();
  }
  // Joined before the checks, so the last write is finished and the locals the thread refers to
  // are still alive.
  writer.join();
  EXPECT_TRUE(consistent);
  ASSERT_TRUE(store->getHUmanMaskVideoUrl());
  EXPECT_EQ(store->getHUmanMaskVideoUrl()->path(), *clip);
}

}  // namespace
