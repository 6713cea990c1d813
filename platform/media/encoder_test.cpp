/*
 * Encodes small synthetic movies with the encoder and checks the results from outside, through
 * ffprobe, ffmpeg and the order of the file's top-level boxes. The parameterized test paints one
 * flat colour, feeds video and then audio, finishes the file and inspects what was written. The
 * other tests cover the paths that must fail: abort, early destruction, finishing without frames,
 * repeated times and bad open arguments. Those look at the disk as well as the error, since
 * leaving no partial file behind is part of the contract.
 */
#include "platform/media/encoder.h"
#include "testsupport/probe.h"
#include "testsupport/run.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace media {
namespace {

using testsupport::TempDir;

void paint(PixelBuffer& b, uint8_t r, uint8_t g, uint8_t bl) {
  // Memory order differs by format: BGRA is B,G,R,A and ARGB is A,R,G,B.
  for (int y = 0; y < b.height(); ++y) {
    // Rows are stepped by bytesPerRow, not 4 * width, so any padding at a row's end is skipped.
    uint8_t* row = b.baseAddress() + b.bytesPerRow() * y;
    for (int x = 0; x < b.width(); ++x) {
      uint8_t* p = row + 4 * x;
      if (b.format() == PixelFormat::BGRA32) {
        p[0] = bl, p[1] = g, p[2] = r, p[3] = 255;
      } else {
        p[0] = 255, p[1] = r, p[2] = g, p[3] = bl;
      }
    }
  }
}

// The first decoded frame as RGB24.
std::vector<uint8_t> firstFrameRGB(const std::string& path) {
  std::string out;
  // The trailing "-" sends the raw pixels to standard output, which is captured in out. A failed
  // decode shows up as a wrong size, which the caller asserts.
  testsupport::run({"ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                   &out);
  return {out.begin(), out.end()};
}

// One movie to encode. The name becomes the test's suffix, so it must be unique and made of
// letters, digits and underscores; fileType serves both as the setting and as the file extension.
struct Case {
  const char* name;
  std::string fileType;
  int width, height;
  PixelFormat format;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EncoderFormats : public ::testing::TestWithParam<Case> {};

TEST_P(EncoderFormats, WritesAMovieThatFfprobeReads) {
  const Case& c = GetParam();
  TempDir dir;
  std::string path = dir.file(std::string("out.") + c.fileType);
  EncoderSettings s;
  s.width = c.width;
  s.height = c.height;
  s.fileType = c.fileType;
  core::Error err;
  auto enc = MovieEncoder::open(path, s, &err);
  ASSERT_TRUE(enc) << err.describe();

  auto frame = PixelBuffer::create(c.width, c.height, c.format);
  paint(*frame, 220, 30, 40);
  // 15 frames at 1/30 s make the 0.5 s expected below. No end time is set, so the last frame
  // starts at 14/30 and lasts the default 1/30.
  const int kFrames = 15;
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_TRUE(enc->appendVideo(*frame, core::Time::make(i, 30), &err)) << err.describe();
  }
  // Half a second of a loud sine, past full scale: the encoder clamps it.
  std::vector<float> pcm(22050 * 2);
  // 0.0627 radians per sample at 44100 Hz is a tone of about 440 Hz, the same in both channels.
  for (size_t i = 0; i < pcm.size() / 2; ++i) pcm[2 * i] = pcm[2 * i + 1] = 1.5f * std::sin(i * 0.0627f);
  // Blocks of 1000 frames do not line up with AAC's 1024-sample frames, so the encoder has to
  // carry remainders over. 22050 frames give 22 full blocks and a last one of 50.
  for (size_t off = 0; off < pcm.size() / 2; off += 1000) {
    int n = static_cast<int>(std::min<size_t>(1000, pcm.size() / 2 - off));
    ASSERT_TRUE(enc->appendAudio(pcm.data() + off * 2, n, &err)) << err.describe();
  }
  ASSERT_TRUE(enc->finish(&err)) << err.describe();

  auto j = testsupport::probeJson(path);
  const auto* v = testsupport::streamOfType(j, "video");
  const auto* a = testsupport::streamOfType(j, "audio");
  ASSERT_TRUE(v && a) << j.dump();
  EXPECT_EQ((*v)["codec_name"], "h264");
  EXPECT_EQ((*v)["pix_fmt"], "yuv420p");
  // 75 becomes 76 & ~1 = 76, while 320 becomes 321 & ~1 = 320.
  EXPECT_EQ((*v)["width"], (c.width + 1) & ~1);  // odd sizes grow to even
  EXPECT_EQ((*v)["height"], (c.height + 1) & ~1);
  EXPECT_EQ(testsupport::number(*v, "nb_read_frames"), kFrames);
  EXPECT_NEAR(testsupport::number(*v, "duration"), 0.5, 0.001);
  EXPECT_EQ((*a)["codec_name"], "aac");
  EXPECT_EQ((*a)["channels"], 2);
  EXPECT_EQ((*a)["sample_rate"], "44100");
  EXPECT_NEAR(testsupport::number(*a, "duration"), 0.5, 0.05);

  // The sound was clamped to full scale before encoding (AAC itself would keep the 1.5 peaks).
  std::string decoded;
  testsupport::run({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "f32le", "-"}, &decoded);
  ASSERT_GT(decoded.size(), 40000u);
  float peak = 0;
  for (size_t i = 0; i + 4 <= decoded.size(); i += 4) {
    float v;
    // Copied rather than cast, because a string's bytes are not float objects and need not be
    // aligned for them.
    std::memcpy(&v, decoded.data() + i, 4);
    peak = std::max(peak, std::abs(v));
  }
  // The lower bound proves the tone survived; the upper one leaves room for AAC's overshoot yet
  // stays well under the unclamped 1.5.
  EXPECT_GT(peak, 0.9f);
  EXPECT_LT(peak, 1.15f);

  auto boxes = testsupport::topLevelBoxes(path);
  auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end());
  EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin()) << "index must precede the media data";

  // Channels land where they belong whatever the pixel format.
  auto rgb = firstFrameRGB(path);
  const int w = (c.width + 1) & ~1, h = (c.height + 1) & ~1;
  ASSERT_EQ(rgb.size(), static_cast<size_t>(w * h * 3));
  // Byte offset of the centre pixel: for 320x240 it is (120 * 320 + 160) * 3 = 115680.
  size_t mid = (static_cast<size_t>(h / 2) * w + w / 2) * 3;
  // The tolerance absorbs the trip through YUV and lossy coding. Swapped channels would miss by
  // far more, as 220 is far from 30 and 40.
  EXPECT_NEAR(rgb[mid], 220, 12);
  EXPECT_NEAR(rgb[mid + 1], 30, 12);
  EXPECT_NEAR(rgb[mid + 2], 40, 12);
}

INSTANTIATE_TEST_SUITE_P(All, EncoderFormats,
                         ::testing::Values(Case{"mp4_bgra", "mp4", 320, 240, PixelFormat::BGRA32},
                                           Case{"mov_argb", "mov", 64, 64, PixelFormat::ARGB32},
                                           Case{"odd_size", "mp4", 75, 41, PixelFormat::BGRA32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Encoder, AbortAndFailuresLeaveNoFile) {
  TempDir dir;
  EncoderSettings s;
  s.width = 64;
  s.height = 64;
  core::Error err;

  std::string path = dir.file("aborted.mp4");
  auto enc = MovieEncoder::open(path, s, &err);
  ASSERT_TRUE(enc);
  auto frame = PixelBuffer::create(64, 64);
  ASSERT_TRUE(enc->appendVideo(*frame, core::Time::zero(), &err));
  enc->abort();
  EXPECT_FALSE(std::filesystem::exists(path));

  // Dropping an unfinished encoder is an abort too.
  enc = MovieEncoder::open(path, s, &err);
  ASSERT_TRUE(enc);
  enc.reset();
  EXPECT_FALSE(std::filesystem::exists(path));

  // Finishing without a frame is an error, not an empty movie.
  enc = MovieEncoder::open(path, s, &err);
  ASSERT_TRUE(enc);
  EXPECT_FALSE(enc->finish(&err));
  EXPECT_FALSE(std::filesystem::exists(path));

  // Frames out of order are refused without breaking the movie.
  enc = MovieEncoder::open(path, s, &err);
  ASSERT_TRUE(enc->appendVideo(*frame, core::Time::make(1, 30), &err));
  // The same time again, not an earlier one: times must strictly increase.
  EXPECT_FALSE(enc->appendVideo(*frame, core::Time::make(1, 30), &err));
  EXPECT_EQ(err.code, kMediaErrorInvalidArgument);
  EXPECT_TRUE(enc->finish(&err)) << err.describe();
}

TEST(Encoder, OpenErrors) {
  TempDir dir;
  EncoderSettings s;
  s.width = 64;
  s.height = 64;
  core::Error err;
  EXPECT_FALSE(MovieEncoder::open(dir.file("missing/folder/x.mp4"), s, &err));
  EXPECT_EQ(err.code, kMediaErrorCannotWrite);
  EXPECT_NE(err.message.find("missing/folder"), std::string::npos) << err.message;

  EncoderSettings bad = s;
  // Zero width with a nonzero height is invalid; the sound-only mode needs both to be 0.
  bad.width = 0;
  EXPECT_FALSE(MovieEncoder::open(dir.file("a.mp4"), bad, &err));
  EXPECT_EQ(err.code, kMediaErrorInvalidArgument);
  bad = s;
  bad.fileType = "avi";
  EXPECT_FALSE(MovieEncoder::open(dir.file("a.mp4"), bad, &err));
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.mp4")));

  // An existing file is left alone when replacing it is not allowed.
  std::string existing = dir.file("existing.mov");
  // The temporary stream closes at the end of this statement, so the four bytes are on disk before
  // open() looks.
  std::ofstream(existing) << "keep";
  EncoderSettings once = s;
  once.failIfExists = true;
  EXPECT_FALSE(MovieEncoder::open(existing, once, &err));
  EXPECT_NE(err.message.find("exists"), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(existing), 4u);
}

}  // namespace
}  // namespace media
