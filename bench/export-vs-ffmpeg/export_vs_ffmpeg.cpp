// Exports a movie through a composition and the pass-through compositor, like the app's export,
// and prints how long it took: export_seconds=<s>.
//   export_vs_ffmpeg <input> <output> <preset> <crf>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/media/audio_mix.h"
#include "platform/media/composition.h"
#include "platform/media/export_session.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <input> <output> <x264 preset> <crf>\n", argv[0]);
    return 2;
  }
  // Started before the input is opened, so reading its tracks and building the composition count
  // towards the result as well as the export.
  auto started = std::chrono::steady_clock::now();
  auto asset = media::Asset::assetWithPath(argv[1]);
  auto video = asset->tracksWithMediaType(media::MediaType::Video);
  auto audio = asset->tracksWithMediaType(media::MediaType::Audio);
  if (video.empty()) {
    std::fprintf(stderr, "no video in %s\n", argv[1]);
    return 1;
  }
  auto composition = media::MutableComposition::composition();
  core::TimeRange whole = video[0]->timeRange();
  core::Error error;
  if (!composition->addMutableTrack(media::MediaType::Video)
           ->insertTimeRange(whole, video[0], core::Time::zero(), &error)) {
    std::fprintf(stderr, "%s\n", error.message.c_str());
    return 1;
  }
  if (!audio.empty()) {
    // Cuts the sound to the picture's length so that it cannot make the composition longer: 12 s
    // of sound under 10 s of video becomes 10 s, while 8 s stays 8 s.
    core::TimeRange a =
        core::TimeRange::make(core::Time::zero(), core::minimum(audio[0]->timeRange().duration, whole.duration));
    composition->addMutableTrack(media::MediaType::Audio)->insertTimeRange(a, audio[0], core::Time::zero(), &error);
  }
  auto vc = media::MutableVideoComposition::videoComposition();
  vc->renderSize = video[0]->naturalSize();
  // One frame each thirtieth of a second, whatever the rate of the input.
  vc->frameDuration = core::Time::make(1, 30);
  vc->customVideoCompositorFactory = [] { return std::make_shared<media::PassthroughCompositor>(); };
  auto instruction = media::MutableVideoCompositionInstruction::videoCompositionInstruction();
  // Taken after both inserts, so that the single instruction spans the finished composition from
  // start to end.
  instruction->setTimeRange(core::TimeRange::make(core::Time::zero(), composition->duration()));
  // Relies on the video track, which was added first, having ID 1.
  instruction->setRequiredSourceTrackIDs({1});
  vc->instructions = {instruction};

  auto session = media::AssetExportSession::exportSessionWithAsset(composition, media::AssetExportPreset1920x1080);
  std::remove(argv[2]);
  session->outputURL = argv[2];
  session->outputFileType = media::FileTypeMPEG4;
  session->videoComposition = vc;
  // A mix without input parameters, so no volume changes are asked for.
  session->audioMix = media::MutableAudioMix::audioMix();
  session->x264Preset = argv[3];
  session->crf = std::stoi(argv[4]);
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  session->exportAsynchronously([&] {
    std::lock_guard lock(m);
    done = true;
    // Notifying with the lock held keeps main from getting past the wait, and so from destroying
    // cv, until this call has returned.
    cv.notify_all();
  });
  {
    std::unique_lock lock(m);
    // The flag covers both a completion that comes before the wait begins and a spurious wake-up.
    cv.wait(lock, [&] { return done; });
  }
  // Read before the status check, so that only the export and its setup are measured.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (session->status() != media::AssetExportSessionStatus::Completed) {
    std::fprintf(stderr, "export failed: %s\n", session->error() ? session->error()->message.c_str() : "?");
    return 1;
  }
  std::printf("export_seconds=%.3f\n", seconds);
  return 0;
}
