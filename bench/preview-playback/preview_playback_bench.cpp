// Plays a one-clip project with a lookup filter and a music track through the player's preview
// queue and MRWVideoCompositor at the preview render size, on the real clock, presenting 30
// times a second while a thread pulls the null sound sink in real time.
//   preview_playback_bench <clip> <music> <lookup.png> <home folder>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/gpu/image.h"
#include "platform/media/player.h"
#include "platform/media/shared_audio_output.h"
#include "reelforge/compositor/mrw_video_compositor.h"
#include "reelforge/model/facade/data_controller.h"

// Exits with 2 on a wrong argument count, 1 when the project cannot be built or made ready, and 0
// after printing the figures. The early returns all come before the sound thread starts, so none
// leaves it unjoined.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <clip> <music> <lookup.png> <home folder>\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  using Clock = std::chrono::steady_clock;
  core::Paths::setHome(argv[4]);

  auto sink = std::make_shared<media::NullAudioOutput>();
  media::SharedAudioOutput::shared().setOutput(sink);

  using reelforge::DataController;
  auto dc = DataController::sharedInstance();
  dc->setDynamicRenderSize({1280, 720});  // the preview render size
  dc->addVideoProperty(core::URL::fileURL(fs::absolute(argv[1]).string()), false);
  dc->addMusicPropertyWithURL(core::URL::fileURL(fs::absolute(argv[2]).string()));
  auto lookup = gpu::Image::load(argv[3]);
  if (!lookup) {
    std::fprintf(stderr, "cannot read %s\n", argv[3]);
    return 1;
  }
  dc->setLookUpImage(lookup->pixels);
  auto rec = dc->createVideoComposition();
  if (!rec || !rec->avComposition || !rec->avVideoComposition) {
    std::fprintf(stderr, "no composition\n");
    return 1;
  }
  auto item = media::PlayerItem::playerItemWithAsset(rec->avComposition);
  item->setVideoComposition(rec->avVideoComposition);
  item->setAudioMix(rec->avAudioMix);
  auto player = media::Player::playerWithPlayerItem(item);

  // Ready once the first frame is composed.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  // Nothing else here turns the main run loop, so it is run by hand between looks at the status;
  // the short sleep keeps the wait from spinning.
  while (item->status() == media::PlayerItemStatus::Unknown && Clock::now() < deadline) {
    core::RunLoop::main().runOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Catches a failed item as well as one still Unknown after 30 s.
  if (item->status() != media::PlayerItemStatus::ReadyToPlay) {
    std::fprintf(stderr, "item not ready: %s\n", item->error() ? item->error()->message.c_str() : "timeout");
    return 1;
  }

  // The sound device: 1024 frames whenever their time has come.
  std::atomic<bool> playing{true};
  std::thread device([&] {
    const auto start = Clock::now();
    int64_t pulled = 0;
    while (playing) {
      // Frames owed since the thread began, at 44100 a second: after 50 ms that is 2205, so two
      // pulls of 1024 are due and a third is not. Counting from the start lets a late wake-up
      // catch up.
      const double due = std::chrono::duration<double>(Clock::now() - start).count() * 44100;
      while (pulled + 1024 <= due) pulled += sink->pull(1024);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  player->play();
  const auto start = Clock::now();
  int presented = 0, shown = 0;
  while (player->rate() != 0.0f) {
    // Presentation times are counted from the start, not from the previous one, so delays do not
    // add up: number 45 is due at 1.5 s. A late loop skips the wait below.
    const auto next = start + std::chrono::microseconds(static_cast<int64_t>(presented * 1e6 / 30));
    while (Clock::now() < next) {
      core::RunLoop::main().runOnce();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (player->currentFrame()) ++shown;
    ++presented;
    // Needed because the wait above does not turn the run loop at all when the presentation is
    // already late.
    core::RunLoop::main().runOnce();
  }
  // Taken before the join, so the sound thread's last sleep is not counted.
  const double played = std::chrono::duration<double>(Clock::now() - start).count();
  playing = false;
  device.join();

  const double seconds = item->duration().seconds();
  std::printf("cores=%u\n", std::thread::hardware_concurrency());
  std::printf("played %.2f s of %.2f s, %d presentations (%d with a frame), sound %lld frames\n", played, seconds,
              presented, shown, static_cast<long long>(sink->framesPlayed()));
  std::printf("mean_compose_ms=%.2f\n", player->meanComposeSeconds() * 1000);
  // Scaled by the movie's length: 3 drops in 15 s print 2.0. A length of zero falls back to 10 s,
  // which prints the bare count.
  std::printf("preview_dropped_frames_per_10s=%.1f\n",
              static_cast<double>(player->droppedFrameCount()) * 10.0 / (seconds > 0 ? seconds : 10.0));
  return 0;
}
