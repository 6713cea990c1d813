/*
 * Plays generated clips through Player on a virtual clock and checks time, frames, status,
 * observers and sound. A test moves time with advance and lets queued work run with idle, which
 * leaves the playing time where it was. Frames are told apart by the index read back from their
 * pixels, so a time maps to a number: at 30 frames a second, 0.5 s is frame 15. Sound goes to a
 * NullAudioOutput that the test pulls by hand. The clock and the shared audio output are global,
 * so the fixture sets them up and puts them back around each test.
 */
#include "platform/media/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/notification_center.h"
#include "platform/core/queue.h"
#include "platform/media/audio_renderer.h"
#include "platform/media/shared_audio_output.h"
#include "testsupport/frame_index.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace media {
namespace {

using testsupport::frameIndexOf;

core::Time sec(double s) { return core::Time::makeWithSeconds(s, 600); }

class PlayerTest : public ::testing::Test {
protected:
  // The shared output outlives a single test, so it is reset before this test's sink goes in.
  void SetUp() override {
    core::Clock::useVirtual();
    SharedAudioOutput::shared().resetForTesting();
    sink = std::make_shared<NullAudioOutput>();
    SharedAudioOutput::shared().setOutput(sink);
  }
  // Work still queued is run out while the virtual clock is in place; only then does the real
  // clock come back.
  void TearDown() override {
    core::Clock::current().runUntilIdle();
    SharedAudioOutput::shared().resetForTesting();
    core::Clock::useReal();
  }
  static std::shared_ptr<Player> playerFor(const std::string& path) {
    return Player::playerWithPlayerItem(PlayerItem::playerItemWithAsset(Asset::assetWithPath(path)));
  }
  // A missing frame gives -100, which no test expects, so it cannot pass for frame 0 or for the -1
  // that the seek test starts from.
  static int shownIndex(Player& player) {
    auto frame = player.currentFrame();
    return frame ? frameIndexOf(*frame) : -100;
  }
  void idle() { core::Clock::current().runUntilIdle(); }
  std::shared_ptr<NullAudioOutput> sink;
};

TEST_F(PlayerTest, PlaysOnTheClockAndStopsAtTheEndOnce) {
  auto player = playerFor(testsupport::indexClip("idx30", {}));
  int ends = 0;
  // Observes this one item, so an end notice from another item would not be counted.
  auto token = core::NotificationCenter::defaultCenter().addObserver(
      PlayerItemDidPlayToEndTimeNotification, player->currentItem().get(), [&](const core::Notification&) { ++ends; });
  auto& clock = core::Clock::current();
  idle();
  EXPECT_EQ(shownIndex(*player), 0);
  player->play();
  clock.advance(0.5);
  idle();
  EXPECT_NEAR(player->currentTime().seconds(), 0.5, 1e-3);
  player->currentFrame();  // the queue catches up with the clock
  idle();
  EXPECT_EQ(shownIndex(*player), 15);
  player->pause();
  clock.advance(1.0);
  EXPECT_NEAR(player->currentTime().seconds(), 0.5, 1e-3);  // paused: time stands
  player->setRate(2.0f);
  clock.advance(0.2);
  // 0.2 s at rate 2 adds 0.4 s to the 0.5 s where the player was paused.
  EXPECT_NEAR(player->currentTime().seconds(), 0.9, 1e-3);
  // Another second at rate 2 would lead to 2.9 s, but the clip lasts 1 s: time stops there, the
  // rate falls to 0 and the notice comes once.
  clock.advance(1.0);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(player->rate(), 0.0f);
  EXPECT_NEAR(player->currentTime().seconds(), 1.0, 1e-3);
  player->currentFrame();
  idle();
  EXPECT_EQ(shownIndex(*player), 29);  // the last frame stays
  core::NotificationCenter::defaultCenter().removeObserver(token);
}

// Zero-tolerance seeks land on the frame containing the target, and the completion runs only
// once that frame is what a draw shows.
TEST_F(PlayerTest, ExactSeeksShowTheTargetFrameWhenTheyComplete) {
  testsupport::ClipOptions o;
  o.frames = 90;  // 3 s
  auto player = playerFor(testsupport::indexClip("idx90", o));
  idle();
  // The expected frame is the target times 30, rounded down: 1.51 s gives 45.3, so 45, and 0.34 s
  // gives 10.2, so 10. Targets outside the clip land on its first or last frame: 7.0 s on 89, -1.0
  // s on 0.
  struct Case {
    const char* what;
    double target;
    bool playing;
    int frame;
  } cases[] = {
      {"forward", 1.51, false, 45}, {"back", 0.34, false, 10},        {"past the end", 7.0, false, 89},
      {"before 0", -1.0, false, 0}, {"while playing", 2.0, true, 60}, {"back while playing", 0.5, true, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    player->setRate(c.playing ? 1.0f : 0.0f);
    int shownAtCompletion = -1;
    bool finished = false;
    player->seekToTime(sec(c.target), core::Time::zero(), core::Time::zero(), [&](bool f) {
      finished = f;
      // Drawn inside the completion, because a draw after idle could not tell whether the frame
      // was there when the completion ran.
      shownAtCompletion = shownIndex(*player);
    });
    // The clock does not advance here, so in the playing cases the player is still at the target
    // when the frame is drawn.
    idle();
    EXPECT_TRUE(finished);
    EXPECT_EQ(shownAtCompletion, c.frame);
  }
  player->pause();
  std::vector<bool> results;
  // Two seeks with no idle between them: the second overtakes the first, whose completion must
  // still run, with false. The frame shown belongs to the second, 1.0 s times 30.
  player->seekToTime(sec(0.25), core::Time::zero(), core::Time::zero(), [&](bool f) { results.push_back(f); });
  player->seekToTime(sec(1.0), core::Time::zero(), core::Time::zero(), [&](bool f) { results.push_back(f); });
  idle();
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
  EXPECT_EQ(shownIndex(*player), 30);
}

TEST_F(PlayerTest, PeriodicObserverTicksAtEachMultipleWhilePlaying) {
  auto player = playerFor(testsupport::indexClip("idx30", {}));
  auto& clock = core::Clock::current();
  std::vector<double> ticks;
  // 1,000,000 over a timescale of 1,000,000,000 is an interval of 1 ms.
  auto token = player->addPeriodicTimeObserverForInterval(core::Time::make(1'000'000, 1'000'000'000), nullptr,
                                                          [&](core::Time t) { ticks.push_back(t.seconds()); });
  ASSERT_TRUE(token);
  EXPECT_EQ(token->player(), player);
  idle();
  EXPECT_EQ(ticks.size(), 1u);  // once when added
  clock.advance(0.2);
  EXPECT_EQ(ticks.size(), 1u);  // paused: no ticks
  player->play();
  ticks.clear();
  clock.advance(0.5);
  // 0.5 s holds 500 intervals of 1 ms, and play itself adds one tick at the start.
  ASSERT_EQ(ticks.size(), 501u);  // the rate change, then 500 multiples of 1 ms
  EXPECT_NEAR(ticks.back(), 0.5, 1e-6);
  ticks.clear();
  player->seekToTime(sec(0.1));
  idle();
  // A seek ticks once even though the clock stands still; the pause below adds the second tick,
  // still at 0.1 s.
  EXPECT_EQ(ticks.size(), 1u);
  player->pause();
  idle();
  EXPECT_EQ(ticks.size(), 2u);
  EXPECT_NEAR(ticks.back(), 0.1, 1e-3);

  auto other = playerFor(testsupport::indexClip("idx30", {}));
  EXPECT_FALSE(other->removeTimeObserver(token));  // the token belongs to its own player
  EXPECT_TRUE(player->removeTimeObserver(token));
  // With the observer removed, neither the rate change nor the passing intervals may add a tick.
  ticks.clear();
  player->play();
  clock.advance(0.1);
  EXPECT_TRUE(ticks.empty());
}

TEST_F(PlayerTest, ItemStatusIsObservedPerContextAndFailsForUnreadableFiles) {
  auto good = PlayerItem::playerItemWithAsset(Asset::assetWithPath(testsupport::indexClip("idx30", {})));
  auto bad = PlayerItem::playerItemWithAsset(Asset::assetWithPath((testsupport::processDir() / "missing.mov").string()));
  // Only the addresses of these two matter: they are the keys under which observers are added and
  // removed.
  int contextA = 0, contextB = 0;
  std::vector<std::string> seen;
  good->addStatusObserver(&contextA, [&](PlayerItem& item) {
    seen.push_back(item.status() == PlayerItemStatus::ReadyToPlay ? "good ready" : "good other");
  });
  bad->addStatusObserver(&contextA, [&](PlayerItem& item) {
    seen.push_back(item.status() == PlayerItemStatus::Failed ? "bad failed" : "bad other");
  });
  // Nothing was added under contextB, so there is nothing to remove, and the observer under
  // contextA stays.
  EXPECT_FALSE(good->removeStatusObserver(&contextB));
  EXPECT_EQ(good->status(), PlayerItemStatus::Unknown);  // nothing composed before a player has it

  auto output = PlayerItemVideoOutput::make();
  good->addOutput(output);
  auto player = Player::playerWithPlayerItem(good);
  auto broken = Player::playerWithPlayerItem(bad);
  idle();
  // The test does not rely on which of the two items reports first, so the list is sorted before
  // comparing.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"bad failed", "good ready"}));
  ASSERT_TRUE(bad->error());
  EXPECT_EQ(bad->error()->code, kMediaErrorFileNotReadable);
  EXPECT_FALSE(broken->currentFrame());
  // Starts as true so that the false expected below proves the completion ran.
  bool brokenSeek = true;
  broken->seekToTime(sec(0.5), core::Time::zero(), core::Time::zero(), [&](bool f) { brokenSeek = f; });
  broken->play();
  core::Clock::current().advance(1.0);  // nothing to play: no hang, time stays at zero
  EXPECT_FALSE(brokenSeek);
  EXPECT_EQ(broken->currentTime(), core::Time::zero());

  // The output hands out the frame for any time: queued, or composed at once.
  auto queued = output->copyPixelBufferForItemTime(sec(0.0));
  // 0.8 s times 30 is frame 24, asked for while the player stands at 0.
  auto composedNow = output->copyPixelBufferForItemTime(sec(0.8));
  ASSERT_TRUE(queued && composedNow);
  EXPECT_EQ(frameIndexOf(*queued), 0);
  EXPECT_EQ(frameIndexOf(*composedNow), 24);
  good->removeOutput(output);
  // Removal cuts the output's link to the item, so even time 0, which worked a moment ago, gives
  // null.
  EXPECT_FALSE(output->copyPixelBufferForItemTime(sec(0.0)));
  EXPECT_TRUE(good->removeStatusObserver(&contextA));
  EXPECT_FALSE(good->removeStatusObserver(&contextA));
}

TEST_F(PlayerTest, TruncatedFilePlaysToItsEndWithoutHanging) {
  auto player = playerFor(testsupport::truncatedClip());
  idle();
  player->play();
  // 40 steps of 0.1 s make 4 s of playing. Each step also draws, so the queue is asked for frames
  // all the way.
  for (int i = 0; i < 40; ++i) {
    core::Clock::current().advance(0.1);
    player->currentFrame();
    idle();
  }
  EXPECT_EQ(player->rate(), 0.0f);
  // Whether a cut-off file counts as ready or failed is left open; it only has to be decided.
  EXPECT_NE(player->currentItem()->status(), PlayerItemStatus::Unknown);
}

// Holds every request until the test lets one go, as a compositor that needs 100 ms a frame.
class GatedCompositor : public VideoCompositing {
public:
  void renderContextChanged(std::shared_ptr<RenderContext> c) override { context_ = std::move(c); }
  void startRequest(std::shared_ptr<AsynchronousVideoCompositionRequest> r) override {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(r));
    // Wakes finishOne, which may already be waiting for a request.
    cv_.notify_all();
  }
  void cancelAllPendingVideoCompositionRequests() override {
    std::lock_guard lock(mutex_);
    // Each request is answered, not just forgotten: PreviewQueue counts a request as in flight
    // until its result arrives.
    for (auto& r : pending_) r->finishCancelledRequest();
    pending_.clear();
  }
  // Waits for a request and finishes it with its source frame.
  void finishOne() {
    // The request is taken out under the lock but finished after it is released, because finishing
    // may lead to a new startRequest, which needs the same mutex.
    std::shared_ptr<AsynchronousVideoCompositionRequest> r;
    {
      std::unique_lock lock(mutex_);
      // There is no timeout, so call this only when a request is held or on its way.
      cv_.wait(lock, [&] { return !pending_.empty(); });
      r = pending_.front();
      pending_.pop_front();
    }
    r->finishWithComposedVideoFrame(
        r->sourceFrameByTrackID(r->videoCompositionInstruction()->requiredSourceTrackIDs().at(0)));
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<AsynchronousVideoCompositionRequest>> pending_;
  std::shared_ptr<RenderContext> context_;
};

TEST_F(PlayerTest, ASlowCompositorNeverBlocksTheDrawAndItsDropsAreCounted) {
  testsupport::ClipOptions o;
  o.frames = 90;
  auto asset = Asset::assetWithPath(testsupport::indexClip("idx90", o));
  auto compositor = std::make_shared<GatedCompositor>();
  auto vc = MutableVideoComposition::videoCompositionWithPropertiesOfAsset(asset);
  // The factory hands out the test's own instance, so the test can let its requests go one at a
  // time.
  vc->customVideoCompositorFactory = [compositor] { return compositor; };
  auto instruction = MutableVideoCompositionInstruction::videoCompositionInstruction();
  instruction->setTimeRange(core::TimeRange{core::Time::zero(), asset->duration()});
  // finishOne answers with the frame of the first track listed here, so the list must not be
  // empty.
  instruction->setRequiredSourceTrackIDs({asset->tracksWithMediaType(MediaType::Video).at(0)->trackID()});
  vc->instructions = {instruction};
  auto item = PlayerItem::playerItemWithAsset(asset);
  item->setVideoComposition(vc);
  auto player = Player::playerWithPlayerItem(item);
  // Finished before playing starts, so that there is a picture to show from the first draw on.
  // Later draws repeat the last frame when no newer one is ready, which is how all 30 can show
  // something.
  compositor->finishOne();  // the first frame
  player->play();
  int shown = 0;
  for (int step = 0; step < 10; ++step) {
    // Drawing answers at once while the compositor holds its request.
    for (int draw = 0; draw < 3; ++draw) {
      if (player->currentFrame()) ++shown;
      core::Clock::current().advance(1.0 / 30);
    }
    compositor->finishOne();  // 100 ms after it was asked
  }
  EXPECT_EQ(shown, 30);
  // The loop passes 30 frame times but finishes only ten requests, so many frames miss their time.
  // The bound is loose because the exact count depends on how the threads interleave.
  EXPECT_GE(player->droppedFrameCount(), 10);
  player->pause();
  player.reset();
  // Answers the requests still held after the test has let go of its player.
  compositor->cancelAllPendingVideoCompositionRequests();
}

// ---- sound ----

class PlayerSoundTest : public PlayerTest {
protected:
  // Pulls the sink in 10 ms steps of virtual time, as a device would.
  void playFor(double seconds, const std::function<void()>& afterPull = {}) {
    // Rounded, not cut off: 0.3 / 0.01 comes out just under 30 in doubles and would lose a step.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.01)); ++i) {
      // 441 frames are 10 ms at 44100 Hz, the same span the clock advances below. The pull and the
      // check come before the advance, so the samples are compared at the time they were mixed
      // for.
      sink->pull(441);
      if (afterPull) afterPull();
      core::Clock::current().advance(0.01);
      idle();
    }
  }
  // Renders the asset directly, with no mix, from its start, as interleaved stereo. A read may
  // return fewer frames than asked, hence the loop; if the sound ends early the rest stays zero.
  static std::vector<float> referenceMix(const std::shared_ptr<Asset>& asset, int frames) {
    AudioRenderer renderer(asset, nullptr);
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    int got = 0;
    while (got < frames) {
      int n = renderer.read(samples.data() + static_cast<size_t>(got) * 2, frames - got);
      if (n <= 0) break;
      got += n;
    }
    return samples;
  }
  static bool silent(const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
  }
};

TEST_F(PlayerSoundTest, SinkPlaysTheMixAtThePlayersTime) {
  testsupport::ClipOptions o;
  o.frames = 90;
  o.tone = true;
  auto asset = Asset::assetWithPath(testsupport::indexClip("tone90", o));
  auto reference = referenceMix(asset, 44100 * 3);
  auto player = Player::playerWithPlayerItem(PlayerItem::playerItemWithAsset(asset));
  idle();

  playFor(0.1);
  EXPECT_TRUE(silent(sink->lastSamples()));  // paused
  player->play();
  // Finds the player's place in the reference: at 2.0 s that is frame 88200, so sample 176400 with
  // two channels. The length is asserted first, because the loop indexes the reference without a
  // check.
  auto matchesReference = [&] {
    auto samples = sink->lastSamples();
    double at = player->currentTime().seconds();
    auto start = static_cast<size_t>(std::llround(at * 44100)) * 2;
    ASSERT_LE(start + samples.size(), reference.size());
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(samples[i], reference[start + i], 1e-5) << "at " << at;
  };
  playFor(0.5, matchesReference);
  EXPECT_NEAR(sink->lastPeak(), 0.125, 0.01);

  // At volume 0 the ring is still used up in step with the clock, so the sound stays in place
  // while it cannot be heard.
  player->setVolume(0.0f);
  playFor(0.1);
  EXPECT_TRUE(silent(sink->lastSamples()));
  // The volume goes back up first, so that the silence checked next can only come from muting.
  player->setVolume(1.0f);
  player->setMuted(true);
  playFor(0.1);
  EXPECT_TRUE(silent(sink->lastSamples()));
  player->setMuted(false);

  player->seekToTime(sec(2.0), core::Time::zero(), core::Time::zero());
  // Until the feeder has taken up the seek, the mix adds silence, which would not match the
  // reference.
  idle();
  playFor(0.3, matchesReference);
  EXPECT_NEAR(player->currentTime().seconds(), 2.3, 1e-3);
}

TEST_F(PlayerSoundTest, SoundStaysWithinFortyMillisecondsOverTenSeconds) {
  testsupport::ClipOptions o;
  // One second longer than the run of 1000 steps of 10 ms, so the end of the clip is not reached.
  o.frames = 330;  // 11 s
  o.tone = true;
  o.width = 32;
  o.height = 32;
  auto player = playerFor(testsupport::indexClip("tone330", o));
  idle();
  player->play();
  double worst = 0;
  int checked = 0;
  // Pulls of 1024 frames, the device's size, while the clock runs 10 ms at a time.
  double pulled = 0;
  for (int i = 0; i < 1000; ++i) {
    double now = player->currentTime().seconds();
    // A pull covers 1024 / 44100, about 23.2 ms, so one falls due every two or three steps. The
    // pull due at 23.2 ms happens at 30 ms, so up to 10 ms of the measured distance comes from the
    // step size.
    while (pulled <= now) {
      sink->pull(1024);
      double mixed = player->lastMixedSoundSeconds();
      // NaN means no sound has been mixed yet, so there is nothing to measure.
      if (!std::isnan(mixed)) {
        worst = std::max(worst, std::abs(mixed - player->currentTime().seconds()));
        ++checked;
      }
      pulled += 1024.0 / 44100;
    }
    core::Clock::current().advance(0.01);
    idle();
  }
  // Ten seconds hold about 431 pulls. Asking for more than 400 allows a few silent ones at the
  // start, but fails if the sound drops out for long.
  EXPECT_GT(checked, 400);
  EXPECT_LE(worst, 0.040);
}

}  // namespace
}  // namespace media
