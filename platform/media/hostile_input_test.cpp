// Damaged, odd and lying movies through every reader of the module: each must end in the
// documented error or status, never a crash, a hang or a partial file reported as a success.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include "platform/media/asset.h"
#include "platform/media/audio_renderer.h"
#include "platform/media/export_session.h"
#include "platform/media/frame_engine.h"
#include "platform/media/image_generator.h"
#include "testsupport/probe.h"
#include "testsupport/run.h"
#include "testsupport/temp_dir.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using testsupport::probeEntries;
using testsupport::processDir;
using testsupport::run;

constexpr int kOK = 0;  // expected outcome: success

core::Time sec(double s) { return core::Time::makeWithSeconds(s, 600); }

// Aborts the process when `work` does not return in time: a hang must fail loudly, not stall CI.
void withinWatchdog(const std::string& what, const std::function<void()>& work) {
  // `work` stays on the calling thread and only the wait moves to the second one. That thread
  // shares these three locals by reference, so it is joined before they go out of scope.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread dog([&] {
    std::unique_lock lock(m);
    // With the predicate, wait_for returns the value of `done`: a spurious wake goes back to
    // waiting, work that ended before the wait began is noticed at once, and false means five
    // minutes have passed.
    if (!cv.wait_for(lock, std::chrono::minutes(5), [&] { return done; })) {
      std::fprintf(stderr, "watchdog: %s did not finish\n", what.c_str());
      std::abort();
    }
  });
  work();
  {
    // `done` changes under the mutex, so the change cannot fall between the watchdog's check of
    // the flag and its going to sleep, which would lose the notification.
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  dog.join();
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string writeBytes(const std::string& name, const std::string& bytes) {
  std::string path = processDir().string() + "/" + name;
  // The stream is a temporary and closes at the end of this statement, so the file is written out
  // before its path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Puts the output path last, where ffmpeg applies the options before it to that file. `-y`
// overwrites a file of the same name without asking. An exit code other than 0 gives an empty
// path.
std::string ffmpeg(const std::string& name, std::vector<std::string> args) {
  std::string path = processDir().string() + "/" + name;
  std::vector<std::string> all = {"ffmpeg", "-v", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(path);
  return run(all) == 0 ? path : "";
}

// 3 s of 64x48 picture and a tone; `faststart` puts the index first.
std::string movieWithSound(const std::string& name, bool faststart) {
  std::vector<std::string> args = {"-f",   "lavfi",   "-i",       "testsrc2=s=64x48:r=30:d=3",
                                   "-f",   "lavfi",   "-i",       "sine=frequency=440:sample_rate=44100:d=3",
                                   "-c:v", "libx264", "-preset",  "ultrafast",
                                   "-g",   "15",      "-pix_fmt", "yuv420p",
                                   "-c:a", "aac",     "-shortest"};
  if (faststart) args.insert(args.end(), {"-movflags", "+faststart"});
  return ffmpeg(name, args);
}

std::string cut(const std::string& source, const std::string& name, double fraction) {
  std::string bytes = readBytes(source);
  return writeBytes(name, bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * fraction)));
}

// Multiplies the durations the index states (movie, tracks, media, edits) by `factor`.
std::string lyingDuration(const std::string& source, const std::string& name, uint32_t factor) {
  std::string b = readBytes(source);
  // Finds each box by its four-letter type. `offset` counts from the end of the type to the
  // duration: in a version 0 mvhd or mdhd it skips version and flags, two dates and the timescale,
  // 4 bytes each, hence 16. tkhd has a track ID and a reserved word in place of the timescale,
  // hence 20; elst has version and flags and an entry count, hence 8, which reaches its first
  // entry.
  auto patch = [&](const char* box, size_t offset) {
    for (size_t at = b.find(box); at != std::string::npos; at = b.find(box, at + 4)) {
      if (static_cast<uint8_t>(b[at + 4]) != 0) continue;  // version 0 boxes only
      size_t p = at + 4 + offset;
      uint32_t v = 0;
      // Box fields are big-endian: the value is built from the highest byte down and written back
      // from the lowest up. With factor 20 a stored 3000 (00 00 0B B8) becomes 60000 (00 00 EA
      // 60).
      for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(b[p + i]);
      v *= factor;
      for (int i = 3; i >= 0; --i, v >>= 8) b[p + i] = static_cast<char>(v & 0xff);
    }
  };
  patch("mvhd", 16);
  patch("mdhd", 16);
  patch("tkhd", 20);
  patch("elst", 8);
  return writeBytes(name, b);
}

// The table fills this by position, so the order of the fields is also the order of the codes in
// its rows.
struct Outcome {
  int engine = kOK;      // FrameEngine frame at 0.1 s
  int image = kOK;       // AssetImageGenerator image at 0.1 s
  // The unreadable files expect kOK here too: the renderer has to end without an error where the
  // other readers fail.
  int audio = kOK;       // AudioRenderer reading to its end
  int exportCode = kOK;  // whole-asset export: Completed, or Failed with this code
};

struct Case {
  std::string name;
  std::function<std::string()> make;  // fixtures are made on first use: each case runs in its own process
  bool readable;
  Outcome expect;
};

constexpr int kUnreadable = kMediaErrorFileNotReadable;
constexpr int kNoVideo = kMediaErrorNoVideoTrack;
constexpr int kDecode = kMediaErrorDecodeFailed;

std::vector<Case> makeCases() {
  // Copies of the lambda share this static, so the movie is encoded once per process however many
  // cases cut it.
  auto plain = [] {
    static std::string p = movieWithSound("plain.mp4", false);
    return p;
  };
  auto fast = [] {
    static std::string p = movieWithSound("fast.mp4", true);
    return p;
  };
  auto noise = [] {
    std::mt19937 rng(7);
    std::string bytes(50000, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
  };
  auto noiseWithHeader = [noise] {
    std::string bytes = noise();
    // Overwrites the first 12 bytes with the start of a file type box: length 0x18 (24), type
    // `ftyp`, brand `isom`. The explicit count is needed because the text begins with zero bytes,
    // where a plain C string would end.
    bytes.replace(0, 12,
                  std::string("\0\0\0\x18"
                              "ftypisom",
                              12));
    return bytes;
  };
  return {
      {"zero-byte file",
       [] { return writeBytes("empty.mp4", ""); },
       false,
       {kUnreadable, kUnreadable, kOK, kUnreadable}},
      {"random bytes",
       [=] { return writeBytes("noise.mp4", noise()); },
       false,
       {kUnreadable, kUnreadable, kOK, kUnreadable}},
      {"random bytes after a real header",
       [=] { return writeBytes("noisehdr.mp4", noiseWithHeader()); },
       false,
       {kUnreadable, kUnreadable, kOK, kUnreadable}},
      {"index at the end, cut at 10%",
       [=] { return cut(plain(), "plain10.mp4", 0.1); },
       false,
       {kUnreadable, kUnreadable, kOK, kUnreadable}},
      {"index at the end, cut at 99%",
       [=] { return cut(plain(), "plain99.mp4", 0.99); },
       false,
       {kUnreadable, kUnreadable, kOK, kUnreadable}},
      {"index first, cut inside the index",
       [=] { return cut(fast(), "fast1.mp4", 0.01); },
       false,
       {kUnreadable, kUnreadable, kOK, kUnreadable}},
      {"index first, cut at 30%", [=] { return cut(fast(), "fast30.mp4", 0.3); }, true, {kOK, kOK, kOK, kDecode}},
      {"index first, cut at 70%", [=] { return cut(fast(), "fast70.mp4", 0.7); }, true, {kOK, kOK, kOK, kDecode}},
      {"index first, cut at 95%", [=] { return cut(fast(), "fast95.mp4", 0.95); }, true, {kOK, kOK, kOK, kDecode}},
      {"only audio",
       [] {
         return ffmpeg("tone.mp4", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:d=1", "-c:a", "aac"});
       },
       true,
       {kNoVideo, kNoVideo, kOK, kNoVideo}},
      {"only video",
       [] {
         return ffmpeg("picture.mp4", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=30:d=1", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-pix_fmt", "yuv420p"});
       },
       true,
       {kOK, kOK, kOK, kOK}},
      {"1x1 video",
       [] {
         // yuv444p, because 4:2:0 colour halves both sides and so needs even ones.
         return ffmpeg("one.mp4", {"-f", "lavfi", "-i", "color=c=gray:s=16x16:r=30:d=0.5", "-vf", "scale=1:1", "-c:v",
                                   "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"});
       },
       true,
       {kOK, kOK, kOK, kOK}},
      {"odd-sized video",
       [] {
         return ffmpeg("odd.mp4", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=30:d=0.5", "-vf", "scale=63:47", "-c:v",
                                   "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"});
       },
       true,
       {kOK, kOK, kOK, kOK}},
      // Raw pictures whose header claims 16000x16000 (a 1 GB frame) over a few bytes of data: no
      // frame decodes and the asset has no length, so the engine shows nothing (black) at 0.1 s.
      {"huge declared size",
       [] {
         // One 4:2:0 picture of this size takes 16000 * 16000 * 3 / 2 = 384,000,000 bytes, and
         // only 64 follow the FRAME line.
         return writeBytes("huge.mp4",
                           "YUV4MPEG2 W16000 H16000 F30:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(64, 'x'));
       },
       true,
       {kOK, kDecode, kOK, kMediaErrorInvalidTimeRange}},
      // The sample tables hold: the movie is as long as its media, not as its header says.
      {"duration metadata twenty times too long",
       [=] { return lyingDuration(fast(), "lying.mp4", 20); },
       true,
       {kOK, kOK, kOK, kOK}},
  };
}

// The parameter is a row index and not a Case, so registering the tests does not build the table;
// the first call of cases() does.
class HostileInput : public ::testing::TestWithParam<size_t> {
protected:
  static const std::vector<Case>& cases() {
    static const std::vector<Case> all = makeCases();
    return all;
  }
};

// Takes one movie through asset, engine, image generator, audio renderer and export in turn and
// compares each reader's code with the row. The fixture is made before the watchdog starts, so the
// five minutes cover the readers alone.
TEST_P(HostileInput, GivesTheDocumentedErrorOrStatus) {
  const Case& k = cases()[GetParam()];
  SCOPED_TRACE(k.name);
  std::string path = k.make();
  ASSERT_FALSE(path.empty()) << "fixture not made";

  // An ASSERT that fails in here leaves only the lambda, so the watchdog is still told that the
  // work has ended.
  withinWatchdog(k.name, [&] {
    auto asset = Asset::assetWithPath(path);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->isReadable(), k.readable);
    if (!k.readable) {
      EXPECT_FALSE(asset->duration().isValid());
      ASSERT_TRUE(asset->loadError());
      EXPECT_EQ(asset->loadError()->code, kUnreadable);
    }
    for (auto& t : asset->tracksWithMediaType(MediaType::Video)) {
      EXPECT_GT(t->naturalSize().width, 0);
      EXPECT_GT(t->naturalSize().height, 0);
    }

    // Composition engine.
    core::Error error;
    // `error` serves both steps, creating the engine and fetching the frame, so the one comparison
    // below covers a failure in either.
    auto engine = FrameEngine::create(asset, nullptr, &error);
    std::shared_ptr<PixelBuffer> frame = engine ? engine->frameAtTime(sec(0.1), &error) : nullptr;
    EXPECT_EQ(frame ? kOK : error.code, k.expect.engine) << error.message;
    if (frame) {
      EXPECT_EQ(frame->width(), static_cast<int>(engine->renderSize().width));
      EXPECT_EQ(frame->height(), static_cast<int>(engine->renderSize().height));
    }
    engine.reset();

    // Image generator, synchronous and asynchronous.
    auto generator = AssetImageGenerator::assetImageGeneratorWithAsset(asset);
    generator->maximumSize = {32, 32};
    error = {};
    auto image = generator->copyCGImageAtTime(sec(0.1), nullptr, &error);
    EXPECT_EQ(image ? kOK : error.code, k.expect.image) << error.message;
    if (image) {
      EXPECT_LE(image->width(), 32);
      EXPECT_LE(image->height(), 32);
    }
    std::mutex m;
    std::condition_variable cv;
    int answers = 0;
    // 2.5 s lies past the end of the fixtures that last 1 s or less. Whatever the outcome, both
    // times must be answered, and an image must come exactly when the result is Succeeded.
    generator->generateCGImagesAsynchronouslyForTimes(
        {sec(0.1), sec(2.5)},
        [&](core::Time, std::shared_ptr<PixelBuffer> img, core::Time, AssetImageGeneratorResult r, const core::Error&) {
          EXPECT_EQ(img != nullptr, r == AssetImageGeneratorResult::Succeeded);
          std::lock_guard lock(m);
          ++answers;
          // Notifying under the lock keeps the waiting thread from going on before the handler is
          // done with `cv`.
          cv.notify_all();
        });
    {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return answers == 2; });
    }
    // The destructor joins the worker, so its handler is finished with `m`, `cv` and `answers`
    // from here on.
    generator.reset();

    // Audio renderer: reads to its end, never past the asset's length.
    AudioRenderer renderer(asset, nullptr);
    std::vector<float> pcm(2 * 4096);
    int64_t total = 0;
    int result = 0;
    error = {};
    while ((result = renderer.read(pcm.data(), 4096, &error)) > 0) {
      total += result;
      // One buffer of slack is allowed beyond the stated length. A renderer that never reports its
      // end fails here instead of running until the watchdog aborts the process.
      ASSERT_LE(total, renderer.lengthInFrames() + 4096);
    }
    EXPECT_EQ(result < 0 ? error.code : kOK, k.expect.audio) << error.message;

    // Export of the whole asset.
    std::string out = processDir().string() + "/out_" + std::to_string(GetParam()) + ".mp4";
    fs::remove(out);
    auto session = AssetExportSession::exportSessionWithAsset(asset, AssetExportPreset640x480);
    session->outputURL = out;
    std::promise<void> finished;
    session->exportAsynchronously([&] { finished.set_value(); });
    finished.get_future().wait();
    if (k.expect.exportCode == kOK) {
      EXPECT_EQ(session->status(), AssetExportSessionStatus::Completed)
          << (session->error() ? session->error()->message : "");
      EXPECT_NE(probeEntries(out, "stream=codec_type", "v:0"), "");
      std::string d = probeEntries(out, "format=duration");
      // The number starts after the nine characters of `duration=`, so `duration=3.000000` gives
      // 3.0. Other output gives -1, which is no valid length.
      double seconds = d.starts_with("duration=") ? std::atof(d.c_str() + 9) : -1;
      EXPECT_NEAR(seconds, asset->duration().seconds(), 0.1);
      core::Size size = session->outputSize();
      // 4:2:0 video needs even sides, so sources of 63x47 and 1x1 must come out at another size.
      EXPECT_EQ(static_cast<int>(size.width) % 2, 0);
      EXPECT_EQ(static_cast<int>(size.height) % 2, 0);
    } else {
      EXPECT_EQ(session->status(), AssetExportSessionStatus::Failed);
      ASSERT_TRUE(session->error());
      EXPECT_EQ(session->error()->code, k.expect.exportCode) << session->error()->message;
      EXPECT_FALSE(fs::exists(out)) << "a failed export left its partial output";
    }
  });
}

// Gives the indices 0 to 14, as the end is not included. The bound has to match the number of rows
// in makeCases(), because cases() is indexed without a range check.
INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::Range<size_t>(0, 15));

}  // namespace
}  // namespace media
