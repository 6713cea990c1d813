/*
 * Checks which source frame reaches the compositor at a given time, using clips whose pictures
 * carry their own frame index. RecordingCompositor answers on its own thread and notes the indexes
 * it was given, which the tests compare after frameAtTime returns. The decoder is also driven
 * directly to count its seeks and decoded frames, and requests are built by hand to check that
 * they answer once. The last tests cover pass-through stretches and input that create refuses.
 */
#include "platform/media/frame_engine.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/frame_index.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

namespace media {
namespace {

using testsupport::frameIndexOf;

// A timescale of 600 holds a thirtieth of a second exactly, as 20 units, so frame boundaries carry
// no rounding error.
core::Time sec(double s) { return core::Time::makeWithSeconds(s, 600); }
core::TimeRange range(double start, double duration) { return core::TimeRange::make(sec(start), sec(duration)); }

// Answers every request later, on its own thread, and records the source frame index of each
// required track (-2 when the request carried no frame for it).
class RecordingCompositor : public VideoCompositing {
public:
  RecordingCompositor() : thread_([this] { loop(); }) {}
  // Wakes the loop and waits for it to finish, so the thread is gone before the members it uses
  // are destroyed.
  ~RecordingCompositor() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      cv_.notify_all();
    }
    thread_.join();
  }
  void renderContextChanged(std::shared_ptr<RenderContext> c) override {
    std::lock_guard lock(mutex_);
    context_ = std::move(c);
  }
  void startRequest(std::shared_ptr<AsynchronousVideoCompositionRequest> r) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(r));
    cv_.notify_all();
  }
  std::map<int32_t, int> last;  // written on the compositor thread before the finish call

private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return quit_ || !queue_.empty(); });
      // Leaves only once the queue is empty, so requests that were waiting at shutdown are still
      // answered.
      if (quit_ && queue_.empty()) return;
      // The lock stays held from here through the finish call, so a startRequest from another
      // thread waits until this request has been answered.
      auto r = queue_.front();
      queue_.pop_front();
      // Cleared for each request, so an index from the previous time cannot pass for a new one.
      last.clear();
      for (int32_t id : r->videoCompositionInstruction()->requiredSourceTrackIDs()) {
        auto f = r->sourceFrameByTrackID(id);
        last[id] = f ? frameIndexOf(*f) : -2;
      }
      auto out = context_->newPixelBuffer();
      // Plain black: the tests judge the indexes in `last` and the size of the output, not what
      // was composed.
      out->fill(0, 0, 0, 255);
      r->finishWithComposedVideoFrame(out);
      r->finishCancelledRequest();  // ignored: a request answers once
    }
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<AsynchronousVideoCompositionRequest>> queue_;
  std::shared_ptr<RenderContext> context_;
  bool quit_ = false;
  // Declared last so that the mutex, condition, queue and flag are constructed before the loop
  // starts using them.
  std::thread thread_;
};

TEST(FrameEngine, CompositionDeliversTheRightSourceFrames) {
  testsupport::ClipOptions o;
  o.frames = 30;  // 1 s: frame i covers [i/30, (i+1)/30)
  auto clip = Asset::assetWithPath(testsupport::indexClip("idx30", o));
  auto video = clip->tracksWithMediaType(MediaType::Video).at(0);

  // Track 1: clip 0-0.5 at 0; track 2: clip 0.5-1.0 at 0.5; a gap 1.0-1.5 on both; track 1:
  // clip 0-0.5 at 1.5, scaled to last 1 s (half speed).
  auto c = MutableComposition::composition();
  // The instruction below asks for tracks 1 and 2, so the test relies on ids being given in the
  // order the tracks are added.
  auto t1 = c->addMutableTrack(MediaType::Video);
  auto t2 = c->addMutableTrack(MediaType::Video);
  ASSERT_TRUE(t1->insertTimeRange(range(0, 0.5), video, sec(0)));
  ASSERT_TRUE(t2->insertTimeRange(range(0.5, 0.5), video, sec(0.5)));
  ASSERT_TRUE(t1->insertTimeRange(range(0, 0.5), video, sec(1.5)));
  // The stretch 1.5-2.0 becomes 1.5-2.5, which accounts for the total of 2.5 s checked next.
  t1->scaleTimeRange(range(1.5, 0.5), sec(1));
  EXPECT_EQ(c->duration(), sec(2.5));

  auto vc = MutableVideoComposition::videoComposition();
  vc->renderSize = {64, 48};
  auto compositor = std::make_shared<RecordingCompositor>();
  // Returns the same object each time, so the test can read what the engine's compositor recorded.
  vc->customVideoCompositorFactory = [compositor] { return compositor; };
  auto instruction = MutableVideoCompositionInstruction::videoCompositionInstruction();
  instruction->setTimeRange(range(0, 2.5));
  instruction->setRequiredSourceTrackIDs({1, 2});
  vc->instructions = {instruction};

  core::Error error;
  auto engine = FrameEngine::create(c, vc, &error);
  ASSERT_TRUE(engine) << error.message;
  // At normal speed the index is the source time times 30, rounded down: 0.25 s gives 7.5, so
  // frame 7. In the slowed stretch the offset is halved first: t = 2.45 is 0.95 s in, source time
  // 0.475 s, 14.25, so frame 14. At 0.5 the first segment has ended and the second track begins.
  struct Case {
    double t;
    int track1, track2;  // expected source frame index, -2 for none
  } cases[] = {
      {0.0, 0, -2},  {0.25, 7, -2},  {0.49, 14, -2}, {0.5, -2, 15}, {0.75, -2, 22}, {0.99, -2, 29},
      {1.0, -2, -2}, {1.25, -2, -2}, {1.5, 0, -2},   {2.0, 7, -2},  {2.45, 14, -2},
  };
  for (auto& k : cases) {
    auto frame = engine->frameAtTime(sec(k.t), &error);
    ASSERT_TRUE(frame) << k.t << ": " << error.message;
    EXPECT_EQ(frame->width(), 64);
    // Can be read without the compositor's lock because frameAtTime has waited for the answer,
    // which comes after the write.
    EXPECT_EQ(compositor->last[1], k.track1) << "t=" << k.t;
    EXPECT_EQ(compositor->last[2], k.track2) << "t=" << k.t;
  }
  // Straight through at the frame rate: no seeking after the jump back above.
  int seeksBefore = engine->totalSeekCount();
  // Times 0 to 29/60 s lie within track 1's first segment, so each of the frames 0 to 14 is asked
  // for twice in a row. Repeats must not seek either.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(engine->frameAtTime(core::Time::make(i, 60), &error));
  EXPECT_EQ(engine->totalSeekCount(), seeksBefore + 1);  // one seek back to 0, then sequential
}

TEST(VideoTrackDecoder, SequentialReadsDoNotSeekAndJumpsDo) {
  testsupport::ClipOptions o;
  o.frames = 90;
  o.gop = 15;
  auto clip = Asset::assetWithPath(testsupport::indexClip("idx90", o));
  auto track = clip->tracksWithMediaType(MediaType::Video).at(0);
  auto decoder = VideoTrackDecoder::open(track->sourcePath(), track->streamIndex());
  ASSERT_TRUE(decoder);
  for (int i = 0; i < 45; ++i) {
    core::Time actual;
    // Odd sixtieths fall in the middle of a frame: for i = 3 the time is 7/60 s, between 6/60 and
    // 8/60. The time reported back is the start of the frame, 3/30, not the time asked for.
    auto f = decoder->frameAtTime(core::Time::make(2 * i + 1, 60), &actual);
    ASSERT_TRUE(f);
    EXPECT_EQ(frameIndexOf(*f), i);
    EXPECT_EQ(actual, core::Time::make(i, 30));
  }
  EXPECT_EQ(decoder->seekCount(), 0);
  // The loop ended on frame 44, so frame 15 lies behind the decoder and cannot be reached by
  // reading on.
  auto back = decoder->frameAtTime(sec(0.5));
  ASSERT_TRUE(back);
  EXPECT_EQ(frameIndexOf(*back), 15);
  EXPECT_EQ(decoder->seekCount(), 1);
  // A far jump ahead seeks to the key frame before it instead of decoding everything between.
  int decodedBefore = decoder->decodedCount();
  auto ahead = decoder->frameAtTime(sec(2.9));
  ASSERT_TRUE(ahead);
  EXPECT_EQ(frameIndexOf(*ahead), 87);
  EXPECT_EQ(decoder->seekCount(), 2);
  // With a key frame every 15 frames the nearest one before 87 is 75, about 13 frames to decode;
  // reading on from 15 would take 72. The bound of 30 leaves room for frames the decoder reads
  // ahead.
  EXPECT_LT(decoder->decodedCount() - decodedBefore, 30);
  // Past the end: the last frame.
  auto end = decoder->frameAtTime(sec(10));
  // The clip lasts 3 s, so 10 s is well past it and still yields frame 89 rather than null.
  ASSERT_TRUE(end);
  EXPECT_EQ(frameIndexOf(*end), 89);
}

TEST(VideoTrackDecoder, TruncatedMediaDataIsAnErrorNotACrash) {
  // With the index first, a cut file still opens, but its frames stop early.
  auto dir = testsupport::processDir().string();
  std::string cut = testsupport::truncatedClip();
  auto asset = Asset::assetWithPath(cut);
  ASSERT_FALSE(asset->tracks().empty());
  auto track = asset->tracks()[0];
  auto decoder = VideoTrackDecoder::open(track->sourcePath(), track->streamIndex());
  ASSERT_TRUE(decoder);
  EXPECT_TRUE(decoder->frameAtTime(sec(0.1)));
  core::Error error;
  // Unlike a time past the end of a whole clip, a time whose data has been cut away must fail and
  // not repeat the last frame that could be read.
  EXPECT_FALSE(decoder->frameAtTime(sec(2.5), nullptr, &error));
  EXPECT_EQ(error.code, kMediaErrorDecodeFailed);

  core::Error openError;
  EXPECT_FALSE(VideoTrackDecoder::open(dir + "/none.mp4", 0, &openError));
  EXPECT_EQ(openError.code, kMediaErrorFileNotReadable);
}

TEST(FrameEngine, RequestsAnswerExactlyOnceAndDroppedOnesReportAnError) {
  int calls = 0;
  AsynchronousVideoCompositionRequest::Outcome outcome{};
  {
    // Held only by `r`, so leaving the block destroys the request without an answer; that must
    // itself report Failed, or a caller waiting for the completion would wait forever.
    auto r = std::make_shared<AsynchronousVideoCompositionRequest>(
        sec(0), nullptr, std::map<int32_t, std::shared_ptr<PixelBuffer>>{}, nullptr,
        [&](AsynchronousVideoCompositionRequest::Result res) {
          ++calls;
          outcome = res.outcome;
        });
    EXPECT_EQ(r->sourceFrameByTrackID(1), nullptr);
  }  // dropped unanswered
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(outcome, AsynchronousVideoCompositionRequest::Outcome::Failed);

  calls = 0;
  auto r = std::make_shared<AsynchronousVideoCompositionRequest>(
      sec(0), nullptr, std::map<int32_t, std::shared_ptr<PixelBuffer>>{}, nullptr,
      [&](AsynchronousVideoCompositionRequest::Result res) {
        ++calls;
        outcome = res.outcome;
      });
  // The first answer wins: the error and the frame that follow must not change the outcome or call
  // the completion again.
  r->finishCancelledRequest();
  r->finishWithError(core::Error{"x", 1, "late"});
  r->finishWithComposedVideoFrame(PixelBuffer::create(2, 2));
  // Destroyed before the count is checked, to show that the report for unanswered requests does
  // not fire after a real answer.
  r.reset();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(outcome, AsynchronousVideoCompositionRequest::Outcome::Cancelled);
}

TEST(FrameEngine, PassThroughInstructionSkipsTheCompositor) {
  auto clip = Asset::assetWithPath(testsupport::indexClip("idx30", {}));
  auto vc = MutableVideoComposition::videoComposition();
  // Has to match the clip's own size, since a pass-through frame of another size is sent to the
  // compositor.
  vc->renderSize = {64, 48};
  auto compositor = std::make_shared<RecordingCompositor>();
  vc->customVideoCompositorFactory = [compositor] { return compositor; };
  auto i = MutableVideoCompositionInstruction::videoCompositionInstruction();
  i->setTimeRange(range(0, 1));
  i->setPassthroughTrackID(1);
  vc->instructions = {i};
  auto engine = FrameEngine::create(clip, vc);
  ASSERT_TRUE(engine);
  auto frame = engine->frameAtTime(sec(0.5));
  ASSERT_TRUE(frame);
  // The compositor would have returned its black fill, so index 15 (0.5 s at 30 frames a second)
  // shows that the decoded frame itself came back.
  EXPECT_EQ(frameIndexOf(*frame), 15);
  EXPECT_TRUE(compositor->last.empty());  // never asked
}

TEST(FrameEngine, AssetWithoutVideoOrCompositionWithoutRenderSizeIsRefused) {
  auto audioOnly =
      Asset::assetWithPath(testsupport::indexClip("toneonly", {.tone = true, .container = "m4a", .video = false}));
  core::Error error;
  // The file loads and has an audio track, so the error names the missing video and is not a load
  // error.
  EXPECT_FALSE(FrameEngine::create(audioOnly, nullptr, &error));
  EXPECT_EQ(error.code, kMediaErrorNoVideoTrack);
  auto clip = Asset::assetWithPath(testsupport::indexClip("idx30", {}));
  auto vc = MutableVideoComposition::videoComposition();  // render size zero
  // No size override is given either, so nothing replaces the zero size before validation.
  EXPECT_FALSE(FrameEngine::create(clip, vc, &error));
  EXPECT_EQ(error.code, kMediaErrorInvalidArgument);
}

}  // namespace
}  // namespace media
