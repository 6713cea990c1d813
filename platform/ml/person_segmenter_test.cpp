/*
 * Runs the real segmentation model on one photo and on synthetic frames, and checks masks and
 * error codes. The photo and the loaded model are function-local statics, so the decoding and the
 * bundle model's load happen once and are shared by the tests in the process. The mask tests
 * compare probabilities by region or by mean difference, taking the upright frame's mask as the
 * reference for turned copies. The error tests expect failures as returned values with a code, for
 * bad frames as well as for bad model files.
 */
#include "platform/ml/person_segmenter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/run.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace {

constexpr int kWidth = 640;  // the person-mask export size
constexpr int kHeight = 480;

// Owns the pixels, tightly packed at four bytes each. view() points into bgra, so the Image must
// outlive the view and bgra must not be resized meanwhile.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
  ml::FrameView view() const { return {bgra.data(), width, height, static_cast<size_t>(width) * 4}; }
};

// The test photo of a person, stretched to the export size, as BGRA (decoded by ffmpeg).
const Image& astronaut() {
  static const Image image = [] {
    Image im{kWidth, kHeight, std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 4)};
    std::string raw;
    testsupport::run({"ffmpeg", "-v", "error", "-i", ML_ASTRONAUT_PNG, "-vf", "scale=640:480", "-f", "rawvideo",
                      "-pix_fmt", "bgra", "-"},
                     &raw);
    // A full frame is 640 * 480 * 4 = 1228800 bytes. With any other length, such as no output at
    // all, the buffer is emptied, and the tests check for that before they use the pixels.
    if (raw.size() == im.bgra.size())
      im.bgra.assign(raw.begin(), raw.end());
    else
      im.bgra.clear();
    return im;
  }();
  return image;
}

// Loads the model on first use. The function returns a reference and has none to give when loading
// fails, so it records the message and ends the process.
ml::PersonSegmenter& segmenter() {
  static auto loaded = ml::PersonSegmenter::load(ml::PersonSegmenter::modelPath(SONVELLE_BUNDLE_DIR));
  if (!loaded) {
    ADD_FAILURE() << loaded.error().message;
    std::abort();
  }
  return **loaded;
}

// Mean probability over a box given in fractions of the mask.
double boxMean(const ml::Mask& m, double x0, double y0, double x1, double y1) {
  double sum = 0;
  int n = 0;
  // The edges are truncated to whole points and the upper edge is left out: on a 256-row mask,
  // 0.08 to 0.28 covers rows 20 to 70. A box must cover at least one point, as the sum is divided
  // by their number.
  for (int r = static_cast<int>(y0 * m.rows); r < static_cast<int>(y1 * m.rows); ++r)
    for (int c = static_cast<int>(x0 * m.columns); c < static_cast<int>(x1 * m.columns); ++c, ++n) sum += m.at(r, c);
  return sum / n;
}

// Both masks must have the same size, because b is read at a's indices.
double meanAbsDiff(const ml::Mask& a, const ml::Mask& b) {
  double sum = 0;
  for (size_t i = 0; i < a.values.size(); ++i) sum += std::abs(a.values[i] - b.values[i]);
  return sum / static_cast<double>(a.values.size());
}

TEST(PersonSegmenter, MaskCoversThePersonInAPhoto) {
  ASSERT_FALSE(astronaut().bgra.empty()) << "could not decode " << ML_ASTRONAUT_PNG;
  auto mask = segmenter().segment(astronaut().view(), 0);
  ASSERT_TRUE(mask) << mask.error().message;
  EXPECT_EQ(mask->rows, 256);
  EXPECT_EQ(mask->columns, 256);
  ASSERT_EQ(mask->values.size(), 256u * 256u);
  // Written as two comparisons that must hold, so a NaN fails as well.
  for (float v : mask->values) ASSERT_TRUE(v >= 0.f && v <= 1.f);
  EXPECT_GT(boxMean(*mask, 0.35, 0.08, 0.52, 0.28), 0.8) << "head";
  EXPECT_GT(boxMean(*mask, 0.20, 0.62, 0.55, 0.95), 0.8) << "body";
  EXPECT_LT(boxMean(*mask, 0.80, 0.03, 0.97, 0.35), 0.2) << "background, top right";
}

// A stored frame that must be turned by the orientation to stand upright gives the mask of the
// upright frame; a wrong turn would move the person.
TEST(PersonSegmenter, OrientationMakesTheFrameUprightFirst) {
  ASSERT_FALSE(astronaut().bgra.empty());
  auto upright = segmenter().segment(astronaut().view(), 0);
  ASSERT_TRUE(upright);
  // Wraps the shared photo without copying it. The const_cast holds because the store functions
  // only read from their source.
  const cv::Mat up(kHeight, kWidth, CV_8UC4, const_cast<uint8_t*>(astronaut().bgra.data()));
  struct Case {
    int orientation;
    void (*store)(const cv::Mat&, cv::Mat&);  // upright -> as stored
  };
  // Each function applies the inverse of the turn its orientation asks for. Orientation 2 is
  // turned left to stand upright, so the upright photo is stored turned clockwise; 3 is the
  // reverse. The half turn, the flips and the two transposed forms are their own inverses. Cases
  // 2, 3, 6 and 7 store a frame 480 wide and 640 high.
  const Case cases[] = {
      {1, [](const cv::Mat& s, cv::Mat& d) { cv::rotate(s, d, cv::ROTATE_180); }},
      {2, [](const cv::Mat& s, cv::Mat& d) { cv::rotate(s, d, cv::ROTATE_90_CLOCKWISE); }},
      {3, [](const cv::Mat& s, cv::Mat& d) { cv::rotate(s, d, cv::ROTATE_90_COUNTERCLOCKWISE); }},
      {4, [](const cv::Mat& s, cv::Mat& d) { cv::flip(s, d, 1); }},
      {5, [](const cv::Mat& s, cv::Mat& d) { cv::flip(s, d, 0); }},
      {6, [](const cv::Mat& s, cv::Mat& d) { cv::transpose(s, d); }},
      {7,
       [](const cv::Mat& s, cv::Mat& d) {
         cv::transpose(s, d);
         // Flipping both axes after the transpose mirrors the frame about its other diagonal: the
         // upright pixel at row 0, column 0 ends at row 639, column 479.
         cv::flip(d, d, -1);
       }},
  };
  for (const Case& c : cases) {
    cv::Mat stored;
    c.store(up, stored);
    stored = stored.clone();
    const ml::FrameView view{stored.data, stored.cols, stored.rows, stored.step[0]};
    auto mask = segmenter().segment(view, c.orientation);
    ASSERT_TRUE(mask) << c.orientation;
    EXPECT_LT(meanAbsDiff(*mask, *upright), 0.03) << "orientation " << c.orientation;
    // The counter-check: the same pixels read as already upright must give a clearly different
    // mask. Otherwise the small difference above could also come from an orientation that is
    // ignored.
    auto unturned = segmenter().segment(view, 0);
    ASSERT_TRUE(unturned);
    EXPECT_GT(meanAbsDiff(*unturned, *upright), 0.1) << "orientation " << c.orientation << " changes nothing";
  }
}

TEST(PersonSegmenter, ReadsRowsByTheirStride) {
  ASSERT_FALSE(astronaut().bgra.empty());
  // A row takes 2560 bytes and the stride is 2624. Code that took the rows as packed would start
  // row y 64 * y bytes too early, which is 16 * y pixels, and would read the 0xAB filler as
  // picture.
  const size_t stride = kWidth * 4 + 64;
  std::vector<uint8_t> padded(stride * kHeight, 0xAB);
  for (int y = 0; y < kHeight; ++y)
    std::copy_n(astronaut().bgra.data() + static_cast<size_t>(y) * kWidth * 4, kWidth * 4, padded.data() + y * stride);
  ml::Mask tight, loose;
  ASSERT_TRUE(segmenter().segment(astronaut().view(), 0, tight));
  ASSERT_TRUE(segmenter().segment({padded.data(), kWidth, kHeight, stride}, 0, loose));
  // The pixels are the same and only the padding differs, so the masks must match exactly, without
  // a tolerance.
  EXPECT_EQ(tight.values, loose.values);
}

TEST(PersonSegmenter, RefusesBadFramesAndOrientations) {
  const std::vector<uint8_t> px(64 * 64 * 4, 128);
  struct Case {
    const char* name;
    ml::FrameView frame;
    int orientation;
    int64_t code;
  };
  // Each case breaks one thing and keeps the rest valid, so the code can only come from that
  // fault. A row of 64 pixels needs 256 bytes, which makes 255 one too few; -1 and 8 lie just
  // outside the valid range 0 to 7.
  const Case cases[] = {
      {"no pixels", {nullptr, 64, 64, 256}, 0, ml::PersonSegmenter::badFrame},
      {"zero width", {px.data(), 0, 64, 256}, 0, ml::PersonSegmenter::badFrame},
      {"negative height", {px.data(), 64, -1, 256}, 0, ml::PersonSegmenter::badFrame},
      {"stride shorter than a row", {px.data(), 64, 64, 255}, 0, ml::PersonSegmenter::badFrame},
      {"orientation -1", {px.data(), 64, 64, 256}, -1, ml::PersonSegmenter::badOrientation},
      {"orientation 8", {px.data(), 64, 64, 256}, 8, ml::PersonSegmenter::badOrientation},
  };
  for (const Case& c : cases) {
    ml::Mask mask;
    auto r = segmenter().segment(c.frame, c.orientation, mask);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().code, c.code) << c.name;
    EXPECT_EQ(r.error().domain, ml::PersonSegmenter::kErrorDomain);
  }
  // A tiny frame is fine: it is stretched up to the model's input.
  auto small = segmenter().segment({px.data(), 2, 2, 8}, 3);
  ASSERT_TRUE(small) << small.error().message;
  EXPECT_EQ(small->values.size(), 256u * 256u);
}

TEST(PersonSegmenter, ModelFileErrorsAreValues) {
  const testsupport::TempDir temp("ml-test");
  const auto& dir = temp.path();
  const auto junk = dir / "junk.onnx";
  std::ofstream(junk) << "not a model";
  const auto truncated = dir / "truncated.onnx";
  {
    // Keeps only the first 4096 bytes of the real model, so the file begins like a model but ends
    // early. gcount() limits the write to what was really read.
    std::ifstream in(ml::PersonSegmenter::modelPath(SONVELLE_BUNDLE_DIR), std::ios::binary);
    std::vector<char> head(4096);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(truncated, std::ios::binary).write(head.data(), in.gcount());
  }
  struct Case {
    std::filesystem::path path;
    int64_t code;
  };
  // A folder given as the path counts as a missing model, while a file that exists but cannot be
  // loaded counts as an invalid one.
  const Case cases[] = {
      {dir / "missing.onnx", ml::PersonSegmenter::modelMissing},
      {dir, ml::PersonSegmenter::modelMissing},
      {junk, ml::PersonSegmenter::modelInvalid},
      {truncated, ml::PersonSegmenter::modelInvalid},
  };
  for (const Case& c : cases) {
    auto r = ml::PersonSegmenter::load(c.path.string(), 1);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().code, c.code) << c.path << ": " << r.error().message;
  }
}

}  // namespace
