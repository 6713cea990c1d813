/*
 * Runs real exports of small generated clips and reads the written movies back with ffprobe, so
 * the checks cover the file on disk as well as the session's own status. The session works
 * asynchronously, so runExport blocks on a condition variable until the completion handler has
 * fired. TwoClipProject supplies a short composition, and GateCompositor freezes the pipeline in
 * mid-export so that a cancel lands at a known point. The remaining tests feed in bad settings and
 * sources, a rotated clip without a video composition, and the size arithmetic on its own.
 */
#include "platform/media/export_session.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/url.h"
#include "platform/media/audio_mix.h"
#include "platform/media/composition.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/probe.h"
#include "testsupport/run.h"
#include "testsupport/temp_dir.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using testsupport::probeEntries;

// At 600 ticks a second a 1/30 s frame is exactly 20 ticks, so the half and whole seconds used
// here carry no rounding error.
core::Time sec(double s) { return core::Time::makeWithSeconds(s, 600); }
core::TimeRange range(double start, double duration) { return core::TimeRange::make(sec(start), sec(duration)); }

// Takes the text after the first "key=" up to the end of its line: for "width=320\n" the result
// starts at index 6 and is 3 characters long. A missing key gives an empty string, which makes a
// comparison fail but makes std::stod throw. Without a final newline the count is huge and substr
// clamps it to the end of the text.
std::string value(const std::string& probeText, const std::string& key) {
  auto pos = probeText.find(key + "=");
  if (pos == std::string::npos) return "";
  auto end = probeText.find('\n', pos);
  return probeText.substr(pos + key.size() + 1, end - pos - key.size() - 1);
}

// Runs an export to its end and returns the status; checks the handler ran once, off this thread.
AssetExportSessionStatus runExport(const std::shared_ptr<AssetExportSession>& s) {
  std::mutex m;
  std::condition_variable cv;
  int calls = 0;
  std::thread::id handlerThread;
  // The handler captures these locals by reference, which holds because this function does not
  // return before the handler has run.
  s->exportAsynchronously([&] {
    std::lock_guard lock(m);
    ++calls;
    handlerThread = std::this_thread::get_id();
    // Notifying with the mutex still held keeps the waiter from returning and destroying cv while
    // notify_all is using it.
    cv.notify_all();
  });
  std::unique_lock lock(m);
  // The predicate also covers a handler that ran before this thread got here; a bare wait would
  // then hang.
  cv.wait(lock, [&] { return calls > 0; });
  EXPECT_EQ(calls, 1);
  EXPECT_NE(handlerThread, std::this_thread::get_id());
  return s->status();
}

// Deletes a leftover file of the same name, so a later exists check speaks only of this export.
// Removing a file that is not there is no error.
std::string outputPath(const std::string& name) {
  auto p = testsupport::processDir().string() + "/" + name;
  fs::remove(p);
  return p;
}

// Two 1 s clips with sound on alternating tracks, composed at 320x240 by the pass-through
// compositor: 2 s, 60 frames.
struct TwoClipProject {
  std::shared_ptr<MutableComposition> composition = MutableComposition::composition();
  std::shared_ptr<MutableVideoComposition> videoComposition = MutableVideoComposition::videoComposition();
  std::shared_ptr<MutableAudioMix> mix = MutableAudioMix::audioMix();

  TwoClipProject() {
    auto clip = Asset::assetWithPath(testsupport::indexClip("tone30", {.tone = true, .title = "Beach day"}));
    auto video = clip->tracksWithMediaType(MediaType::Video).at(0);
    auto audio = clip->tracksWithMediaType(MediaType::Audio).at(0);
    auto v1 = composition->addMutableTrack(MediaType::Video);
    auto v2 = composition->addMutableTrack(MediaType::Video);
    auto a1 = composition->addMutableTrack(MediaType::Audio);
    // Both video inserts take the first second of the same source, placed at 0 s on one track and
    // at 1 s on the other. The audio goes twice onto a single track, back to back.
    v1->insertTimeRange(range(0, 1), video, sec(0));
    v2->insertTimeRange(range(0, 1), video, sec(1));
    a1->insertTimeRange(range(0, 1), audio, sec(0));
    a1->insertTimeRange(range(0, 1), audio, sec(1));
    videoComposition->renderSize = {320, 240};
    videoComposition->frameDuration = core::Time::make(1, 30);
    videoComposition->customVideoCompositorFactory = [] { return std::make_shared<PassthroughCompositor>(); };
    // The two instructions cover 0-1 s and 1-2 s with no gap. Their track ids are literals, not
    // read from v1 and v2, so they have to match the ids the composition gave those tracks.
    for (auto [start, ids] : {std::pair{0.0, std::vector<int32_t>{1}}, {1.0, std::vector<int32_t>{2}}}) {
      auto i = MutableVideoCompositionInstruction::videoCompositionInstruction();
      i->setTimeRange(range(start, 1));
      i->setRequiredSourceTrackIDs(ids);
      videoComposition->instructions.push_back(i);
    }
  }
};

TEST(ExportSession, PassThroughExportIsReadBackWithTheRightProperties) {
  TwoClipProject p;
  auto s = AssetExportSession::exportSessionWithAsset(p.composition, AssetExportPreset640x480);
  ASSERT_TRUE(s);
  std::string path = outputPath("two_clips.mp4");
  s->outputURL = "file://" + path;
  s->outputFileType = FileTypeMPEG4;
  s->videoComposition = p.videoComposition;
  s->audioMix = p.mix;
  EXPECT_EQ(s->status(), AssetExportSessionStatus::Unknown);
  ASSERT_EQ(runExport(s), AssetExportSessionStatus::Completed) << (s->error() ? s->error()->message : "");
  EXPECT_FLOAT_EQ(s->progress(), 1.0f);

  auto v = probeEntries(path, "stream=codec_name,width,height,r_frame_rate,nb_read_frames,pix_fmt", "v:0");
  EXPECT_EQ(value(v, "codec_name"), "h264");
  EXPECT_EQ(value(v, "width"), "320");  // smaller than the preset: not scaled up
  EXPECT_EQ(value(v, "height"), "240");
  EXPECT_EQ(value(v, "r_frame_rate"), "30/1");
  EXPECT_EQ(value(v, "pix_fmt"), "yuv420p");
  // -count_frames makes ffprobe decode the stream and count what comes out, rather than trust a
  // number in the header. nokey=1 leaves the bare number for std::stoi; 2 s at 30 frames a second
  // makes 60.
  std::string frames;
  testsupport::run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=nb_read_frames", "-of", "default=noprint_wrappers=1:nokey=1", path},
                   &frames);
  EXPECT_EQ(std::stoi(frames), 60);
  double duration = std::stod(value(probeEntries(path, "format=duration"), "duration"));
  EXPECT_NEAR(duration, 2.0, 1.0 / 30);
  auto a = probeEntries(path, "stream=codec_name,sample_rate,duration", "a:0");
  EXPECT_EQ(value(a, "codec_name"), "aac");
  // AAC is coded in blocks of 1024 samples, about 21 ms at 48 kHz, so the sound can't be expected
  // to end exactly at 2 s.
  EXPECT_NEAR(std::stod(value(a, "duration")), 2.0, 0.05);

  // The index (moov) comes before the media data (mdat).
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  auto moov = bytes.find("moov"), mdat = bytes.find("mdat");
  ASSERT_NE(moov, std::string::npos);
  // Both names must be found before they are compared: npos is the largest value, so a missing
  // mdat would let the order check pass.
  ASSERT_NE(mdat, std::string::npos);
  EXPECT_LT(moov, mdat);
}

// Holds its first request until released, so a cancel lands mid-export.
class GateCompositor : public PassthroughCompositor {
public:
  // Blocks the calling thread until release() is called. The flag stays set, so later requests go
  // straight through. The lock's scope ends before the base class is called, so the composition
  // itself runs without the mutex.
  void startRequest(std::shared_ptr<AsynchronousVideoCompositionRequest> r) override {
    {
      std::unique_lock lock(mutex);
      started = true;
      // One condition variable serves both waits, each with its own flag, so every change notifies
      // all waiters.
      cv.notify_all();
      cv.wait(lock, [&] { return released; });
    }
    PassthroughCompositor::startRequest(std::move(r));
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    cv.notify_all();
  }
  // Returns at once if a request has already arrived, so the test need not call it before the
  // export gets that far.
  void waitStarted() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return started; });
  }
  std::mutex mutex;
  std::condition_variable cv;
  bool started = false, released = false;
};

// The saved movie keeps a ".mov" name over an MPEG-4 container, and its folder name may hold
// spaces: the URL made from the path escapes them, the file must not.
TEST(ExportSession, ContainerFollowsTheFileTypeAndEscapedFileURLsNameThePlainPath) {
  TwoClipProject p;
  fs::create_directories(testsupport::processDir().string() + "/My Movies");
  struct Case {
    const char* type;
    const char* brand;
  } cases[] = {{FileTypeMPEG4, "isom"}, {FileTypeQuickTimeMovie, "qt"}};
  for (auto& k : cases) {
    std::string path = outputPath(std::string("My Movies/SNVL movie ") + k.brand + ".mov");
    auto s = AssetExportSession::exportSessionWithAsset(p.composition, AssetExportPreset1280x720);
    s->outputURL = core::URL::fileURL(path).absoluteString();
    // Confirms that the URL really is escaped; otherwise finding the file under its plain path
    // would prove nothing about unescaping.
    ASSERT_NE(s->outputURL.find("%20"), std::string::npos);
    s->outputFileType = k.type;
    s->timeRange = range(0, 0.5);
    s->videoComposition = p.videoComposition;
    s->audioMix = p.mix;
    ASSERT_EQ(runExport(s), AssetExportSessionStatus::Completed) << (s->error() ? s->error()->message : "");
    ASSERT_TRUE(fs::exists(path)) << k.type;
    std::string brand = value(probeEntries(path, "format_tags=major_brand"), "TAG:major_brand");
    // Only two characters are compared because a brand is four characters long and QuickTime's is
    // padded with spaces.
    EXPECT_EQ(brand.substr(0, 2), std::string(k.brand).substr(0, 2)) << k.type;
  }
}

TEST(ExportSession, CancelGivesStatusFiveAndNoFile) {
  TwoClipProject p;
  auto gate = std::make_shared<GateCompositor>();
  // Hands out the gate the test holds, not a new compositor, so the test can wait on it and open
  // it.
  p.videoComposition->customVideoCompositorFactory = [gate] { return gate; };
  auto s = AssetExportSession::exportSessionWithAsset(p.composition, AssetExportPreset1280x720);
  std::string path = outputPath("cancelled.mov");
  s->outputURL = path;
  s->outputFileType = FileTypeQuickTimeMovie;
  s->videoComposition = p.videoComposition;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  s->exportAsynchronously([&] {
    std::lock_guard lock(m);
    done = true;
    cv.notify_all();
  });
  // Once a request is held the export can't finish, so the status on the next line is not a race.
  gate->waitStarted();
  EXPECT_EQ(s->status(), AssetExportSessionStatus::Exporting);
  // The cancel must come before the release. With the gate opened first, this short export could
  // complete before the cancel arrives; without the release, the held thread would never move on.
  s->cancelExport();
  gate->release();
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return done; });
  EXPECT_EQ(s->status(), AssetExportSessionStatus::Cancelled);
  EXPECT_EQ(static_cast<int>(s->status()), 5);
  EXPECT_FALSE(fs::exists(path));

  // Cancelled before it started: the handler still runs once, with status 5.
  auto early = AssetExportSession::exportSessionWithAsset(p.composition, AssetExportPreset640x480);
  early->outputURL = outputPath("never.mp4");
  early->cancelExport();
  EXPECT_EQ(runExport(early), AssetExportSessionStatus::Cancelled);
  EXPECT_FALSE(fs::exists(early->outputURL));
}

TEST(ExportSession, BadInputFailsWithAnErrorAndLeavesNoFile) {
  TwoClipProject p;
  auto dir = testsupport::processDir().string();
  // Two thousand equal bytes form no container header, so this file should be refused on opening.
  // The truncated clip below is expected to open and then fail in decoding.
  std::ofstream(dir + "/corrupt.mp4", std::ios::binary) << std::string(2000, '\x11');
  auto audioOnly =
      Asset::assetWithPath(testsupport::indexClip("toneonly", {.tone = true, .container = "m4a", .video = false}));
  struct Case {
    const char* name;
    std::shared_ptr<Asset> asset;
    std::string output;
    core::TimeRange range;
    int code;
  } cases[] = {
      {"unwritable path", p.composition, dir + "/no/such/folder/out.mp4", range(0, 1), kMediaErrorCannotWrite},
      {"zero range", p.composition, dir + "/zero.mp4", range(0, 0), kMediaErrorInvalidTimeRange},
      {"negative range", p.composition, dir + "/neg.mp4", core::TimeRange::make(sec(1), sec(-1)),
       kMediaErrorInvalidTimeRange},
      {"range outside the asset", p.composition, dir + "/outside.mp4", range(5, 1), kMediaErrorInvalidTimeRange},
      {"no video track", audioOnly, dir + "/novideo.mp4", range(0, 1), kMediaErrorNoVideoTrack},
      {"corrupt file", Asset::assetWithPath(dir + "/corrupt.mp4"), dir + "/corrupt_out.mp4", range(0, 1),
       kMediaErrorFileNotReadable},
      {"truncated file", Asset::assetWithPath(testsupport::truncatedClip()), dir + "/cut_out.mp4", range(0, 3),
       kMediaErrorDecodeFailed},
  };
  for (auto& k : cases) {
    auto s = AssetExportSession::exportSessionWithAsset(k.asset, AssetExportPreset640x480);
    s->outputURL = k.output;
    s->timeRange = k.range;
    // The video composition names the tracks of p.composition, so it goes only with that asset;
    // the other cases run without one.
    if (k.asset == p.composition) s->videoComposition = p.videoComposition;
    EXPECT_EQ(runExport(s), AssetExportSessionStatus::Failed) << k.name;
    // Has to be an ASSERT, since the next line dereferences the error.
    ASSERT_TRUE(s->error()) << k.name;
    EXPECT_EQ(s->error()->code, k.code) << k.name << ": " << s->error()->message;
    EXPECT_FALSE(fs::exists(k.output)) << k.name;
  }
  // An unknown preset is refused at creation with a null session, not later through a Failed
  // status.
  EXPECT_FALSE(AssetExportSession::exportSessionWithAsset(p.composition, "NoSuchPreset"));
}

TEST(ExportSession, WithoutVideoCompositionTheSourcePassesThroughUprightAndScaled) {
  auto portrait = Asset::assetWithPath(testsupport::indexClip("portrait", {.rotate = 270}));
  auto s = AssetExportSession::exportSessionWithAsset(portrait, AssetExportPreset640x480);
  std::string path = outputPath("portrait_out.mp4");
  s->outputURL = path;
  ASSERT_EQ(runExport(s), AssetExportSessionStatus::Completed) << (s->error() ? s->error()->message : "");
  auto v = probeEntries(path, "stream=width,height", "v:0");
  // The written frame is itself 48 wide and 64 high, so the turn is in the pixels and not left to
  // a rotation tag, and the small picture is not enlarged to the preset.
  EXPECT_EQ(value(v, "width"), "48");
  EXPECT_EQ(value(v, "height"), "64");
  EXPECT_TRUE(probeEntries(path, "stream=codec_type", "a").empty());  // no sound in, none out
}

TEST(ExportSession, PresetFitRule) {
  struct Case {
    // Worked cases: 1080x1920 in 640x480 turns the box to 480x640, and the tighter scale,
    // 640/1920, gives 360x640. For 1921x1081 in 1920x1080 the scale is 1080/1081, so the width
    // becomes 1919.2 and drops to the even 1918. A 1x1 picture would round down to 0 and is held
    // at 2.
    core::Size render, box, out;
  } cases[] = {
      {{1920, 1080}, {1280, 720}, {1280, 720}},  // exact fit
      {{3840, 2160}, {1920, 1080}, {1920, 1080}},
      {{1080, 1920}, {1920, 1080}, {1080, 1920}},  // portrait uses the box turned
      {{1080, 1920}, {640, 480}, {360, 640}},
      {{1080, 1080}, {1280, 720}, {720, 720}},
      {{1000, 500}, {1920, 1080}, {1000, 500}},    // never scaled up
      {{853, 479}, {1920, 1080}, {852, 478}},      // even sides
      {{1921, 1081}, {1920, 1080}, {1918, 1080}},  // aspect kept, even
      {{1, 1}, {640, 480}, {2, 2}},
  };
  for (auto& k : cases)
    EXPECT_EQ(fitRenderSizeToPreset(k.render, k.box), k.out) << k.render.width << "x" << k.render.height;
  EXPECT_EQ(presetBox(AssetExportPreset3840x2160), (core::Size{3840, 2160}));
  EXPECT_FALSE(presetBox("other"));
}

}  // namespace
}  // namespace media
