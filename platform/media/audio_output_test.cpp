/*
 * Exercises the null sink with a decoded tone and the system output with callbacks that run on
 * SDL's thread. The SDL tests set the driver's environment variable before they start an output.
 */
#include "platform/media/audio_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>

#include "platform/media/audio_renderer.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace media {
namespace {

TEST(AudioOutput, NullSinkPullsTheRendererAtItsVolume) {
  testsupport::TempDir dir;
  const std::string path = dir.file("tone.wav");
  ASSERT_TRUE(testsupport::makeSound(path, "0.8*sin(2*PI*441*t)", 1));
  AudioRenderer renderer(Asset::assetWithPath(path), nullptr);
  NullAudioOutput out;
  out.setVolume(0.5f);
  ASSERT_TRUE(out.start(44100, 2, [&](float* pcm, int frames) { renderer.read(pcm, frames); }));
  // At 44100 Hz a 441 Hz tone repeats every 100 frames, so 4410 frames cover its full swing and
  // the peak is 0.8 * 0.5 = 0.4.
  EXPECT_EQ(out.pull(4410), 4410);
  EXPECT_NEAR(out.lastPeak(), 0.4f, 0.01f);
  EXPECT_EQ(renderer.position(), 4410);
  out.stop();
  EXPECT_EQ(out.pull(4410), 0) << "a stopped output pulls nothing";
  EXPECT_EQ(out.framesPlayed(), 4410);
  EXPECT_FALSE(out.start(44100, 2, nullptr));
}

// SDL's dummy driver consumes sound in real time without hardware.
TEST(AudioOutput, SystemOutputPullsFromItsOwnThread) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto out = makeSystemAudioOutput();
  std::mutex m;
  std::condition_variable cv;
  int calls = 0;
  ASSERT_TRUE(out->start(44100, 2, [&](float* pcm, int frames) {
    std::fill(pcm, pcm + frames * 2, 0.25f);
    // The callback runs on another thread, so the counter needs the lock that the waiting test
    // also takes.
    std::lock_guard lock(m);
    ++calls;
    cv.notify_all();
  }));
  EXPECT_TRUE(out->isRunning());
  {
    std::unique_lock lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return calls >= 2; }));
  }
  // Needed before the test returns: the mutex, the condition variable and the counter are declared
  // after the output, so they are destroyed before it while the callback still refers to them.
  out->stop();
  EXPECT_FALSE(out->isRunning());
}

TEST(AudioOutput, WithoutADeviceSoundIsDiscarded) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto out = makeSystemAudioOutput();
  EXPECT_TRUE(out->start(44100, 2, [](float*, int) {}));
  EXPECT_TRUE(out->isRunning());
  out->stop();
  EXPECT_FALSE(out->isRunning());
}

}  // namespace
}  // namespace media
