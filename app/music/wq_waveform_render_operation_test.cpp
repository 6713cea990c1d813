/*
 * Checks loading, reducing and drawing end to end on generated sound files whose loud and silent
 * seconds are known. The parameterised tests compare column values for two encodings; the others
 * run whole operations and look at the image, the null results and cancellation. Callbacks may
 * arrive on a worker, so results are passed through promises and awaited.
 */
#include "app/music/wq_waveform_render_operation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <numbers>

#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace sonvelle {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;

// 1 s of 440 Hz, 1 s of silence, 1 s of 440 Hz; stereo, left at 0.5 and right at 0.25.
std::string toneSilenceTone(const std::string& name) {
  // The bar separates the left expression from the right one, and the backslashes keep the commas
  // inside their expression.
  return testsupport::sound(name,
                            "if(between(t\\,1\\,2)\\,0\\,0.5*sin(2*PI*440*t))|"
                            "if(between(t\\,1\\,2)\\,0\\,0.25*sin(2*PI*440*t))",
                            3.0, kRate);
}

template <class T>
T await(std::future<T>& f) {
  // EXPECT because gtest allows ASSERT only in functions that return void.
  EXPECT_EQ(f.wait_for(20s), std::future_status::ready);
  return f.get();
}

std::shared_ptr<WQAudioContext> load(const std::string& path) {
  std::promise<std::shared_ptr<WQAudioContext>> p;
  auto f = p.get_future();
  // Capturing p by reference works because load() does not return before the callback has
  // delivered its value.
  WQAudioContext::loadAudioContext(core::URL::fileURL(path), [&](auto c) { p.set_value(c); });
  return await(f);
}

// Painted pixels in one image column.
int painted(const ui::Image& image, int x) {
  int n = 0;
  for (int y = 0; y < image.pixelHeight(); ++y) n += image.pixel(x, y).alpha > 0.5;
  return n;
}

// The parameter is the file extension, which selects the encoding.
class WaveformFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WaveformFileTest, SilentColumnsSitAtTheFloorAndLoudOnesAtTheirLevel) {
  auto context = load(toneSilenceTone(std::string("wave.") + GetParam()));
  ASSERT_TRUE(context);
  EXPECT_EQ(context->totalSamples(), 3 * kRate);
  EXPECT_EQ(context->channelCount(), 2);

  // Mean of |x| over both channels: (0.5 + 0.25) / 2 x 2 / pi x 32768.
  const double loudLinear = 0.375 * 2 / std::numbers::pi * 32768;
  // 300 columns over 3 s make 10 ms each, so column 105 starts at 1.05 s, in the silence, and
  // column 210 at 2.1 s, in the second tone.
  auto linear =
      WQWaveformRenderOperation::readAndReduce(*context, {0, 3 * kRate}, 300, WQWaveformType::linear(), nullptr);
  ASSERT_TRUE(linear);
  ASSERT_EQ(linear->values.size(), 300u);
  // The expected level is about 7823. A column holds 4.4 periods of the tone, not a whole number,
  // so its mean varies a little.
  for (int c : {10, 50, 90, 210, 290}) EXPECT_NEAR(linear->values[c], loudLinear, loudLinear * 0.05) << c;
  // These columns keep 50 ms away from the tone's edges, and lossy coding may leave faint noise,
  // so the limit is not 0.
  for (int c : {105, 150, 195}) EXPECT_LT(linear->values[c], 30) << c;

  auto log = WQWaveformRenderOperation::readAndReduce(*context, {0, 3 * kRate}, 300, WQWaveformType::logarithmic(-50),
                                                      nullptr);
  ASSERT_TRUE(log);
  for (int c : {105, 150, 195}) EXPECT_NEAR(log->values[c], -50, 0.5) << c;
  // The mean of 20 log10 |sin| is about -6 dB. Left at 0.5 (-6 dB) averages -12 and right at 0.25
  // (-12 dB) averages -18, which together make -15.
  for (int c : {10, 290}) EXPECT_NEAR(log->values[c], -15, 3) << c;
}

TEST_P(WaveformFileTest, ARangeInTheMiddleReadsExactlyItsFrames) {
  auto context = load(toneSilenceTone(std::string("wave.") + GetParam()));
  ASSERT_TRUE(context);
  // Half a second of tone then half a second of silence: 100 columns split down the middle.
  auto r = WQWaveformRenderOperation::readAndReduce(*context, {kRate / 2, kRate * 3 / 2}, 100, WQWaveformType::linear(),
                                                    nullptr);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->values.size(), 100u);
  // Each column covers 441 frames and the tone stops 22050 frames into the range, at column 50.
  // The columns next to that edge are left out because coding blurs it.
  for (int c : {2, 25, 47}) EXPECT_GT(r->values[c], 5000) << c;
  for (int c : {53, 75, 99}) EXPECT_LT(r->values[c], 30) << c;
}

INSTANTIATE_TEST_SUITE_P(Formats, WaveformFileTest, ::testing::Values("mp3", "m4a"));

const WQWaveformRenderFormat kFormat(WQWaveformType::logarithmic(-50), ui::Color::blackColor(), 2);

TEST(WaveformRenderOperation, RendersMirroredColumnsOnAWorker) {
  auto context = load(toneSilenceTone("wave.mp3"));
  ASSERT_TRUE(context);
  std::promise<std::shared_ptr<ui::Image>> done;
  auto f = done.get_future();
  // A second render would fulfil the promise twice, which throws, so this also guards the repeated
  // start() below.
  auto op = WQWaveformRenderOperation::make(context, {150, 40}, std::nullopt, kFormat,
                                            [&](auto image) { done.set_value(image); });
  op->start();
  op->start();  // a second start does nothing
  auto image = await(f);
  ASSERT_TRUE(image);
  EXPECT_TRUE(op->isFinished());
  EXPECT_EQ(image->pixelWidth(), 300);
  EXPECT_EQ(image->pixelHeight(), 80);
  EXPECT_EQ(image->scale(), 2);
  // Column 150 of 300 lies at 1.5 s, in the middle of the silence.
  EXPECT_EQ(painted(*image, 150), 0);          // silence: a zero-length line
  EXPECT_GE(painted(*image, 30), 70);          // loud: about the full height...
  EXPECT_GT(image->pixel(30, 40).alpha, 0.5);  // ...around the middle row
  testsupport::TempDir dir("waveform");
  EXPECT_TRUE(image->writePNG(dir.file("waveform.png")));
}

TEST(WaveformRenderOperation, EmptyRangeOrZeroSizeFinishesWithNoImage) {
  auto context = load(toneSilenceTone("wave.mp3"));
  ASSERT_TRUE(context);
  struct Case {
    core::Size size;
    std::optional<WQSampleRange> range;
  };
  // Each case trips a different condition at the top of render(): no width, no height, and a
  // half-open range with equal ends.
  for (const Case& c :
       {Case{{0, 40}, std::nullopt}, Case{{100, 0}, std::nullopt}, Case{{100, 40}, WQSampleRange{5, 5}}}) {
    std::promise<std::shared_ptr<ui::Image>> done;
    auto f = done.get_future();
    auto op = WQWaveformRenderOperation::make(context, c.size, c.range, kFormat, [&](auto i) { done.set_value(i); });
    op->start();
    EXPECT_FALSE(await(f));
  }
}

TEST(WaveformRenderOperation, NoAudioFailsBeforeReturning) {
  // A plain bool is enough: without an audio stream the callback runs on this thread, inside the
  // call.
  bool called = false;
  std::shared_ptr<WQAudioContext> got;
  WQAudioContext::loadAudioContext(
      core::URL::fileURL(testsupport::fixture("noaudio.mp4", {"-f", "lavfi", "-i", "testsrc=d=0.5:s=64x64", "-an"})),
      [&](auto c) { called = true, got = c; });
  EXPECT_TRUE(called);
  EXPECT_FALSE(got);
}

// Fulfils its promise when the operation (which owns the completion handler) is gone.
struct Released {
  std::promise<void> promise;
  ~Released() { promise.set_value(); }
};

TEST(WaveformRenderOperation, CancelledOperationsNeverCallBack) {
  auto context = load(toneSilenceTone("wave.mp3"));
  ASSERT_TRUE(context);
  for (bool beforeStart : {true, false}) {
    auto released = std::make_shared<Released>();
    auto gone = released->promise.get_future();
    // Atomic because the handler would write it from the worker.
    std::atomic<bool> called{false};
    auto op = WQWaveformRenderOperation::make(context, {1000, 40}, std::nullopt, kFormat,
                                              [&called, released](auto) { called = true; });
    // Leaves the handler's copy as the last one, so the promise is fulfilled exactly when the
    // handler is destroyed.
    released.reset();
    if (beforeStart) op->cancel();
    op->start();
    if (!beforeStart) op->cancel();
    EXPECT_FALSE(op->isFinished());
    op.reset();  // the worker holds it until its render ends
    // Once the handler is gone no call can follow, so the check of called below is final.
    ASSERT_EQ(gone.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(called) << beforeStart;
  }
}

}  // namespace
}  // namespace sonvelle
