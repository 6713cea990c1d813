// The converted model as OpenCV's DNN module runs it must give what the numpy interpreter of
// the original TFLite graph gives for the same photo.
#include <cmath>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

namespace {

std::vector<float> readFloats(const char* path, size_t count) {
  std::vector<float> v(count);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(count * sizeof(float)));
  if (in.gcount() != static_cast<std::streamsize>(count * sizeof(float))) v.clear();
  return v;
}

TEST(SegmentationModel, OpenCVRunMatchesTheTFLiteReference) {
  constexpr int kSize = 256;
  auto input = readFloats(REFERENCE_INPUT, 3 * kSize * kSize);
  const auto want = readFloats(REFERENCE_OUTPUT, kSize * kSize);
  ASSERT_FALSE(input.empty());
  ASSERT_FALSE(want.empty());
  cv::dnn::Net net = cv::dnn::readNetFromONNX(MODEL_ONNX);
  ASSERT_FALSE(net.empty());
  const int shape[] = {1, 3, kSize, kSize};
  net.setInput(cv::Mat(4, shape, CV_32F, input.data()));
  const cv::Mat out = net.forward();
  ASSERT_EQ(out.dims, 4);
  ASSERT_EQ(out.size[2], kSize);
  ASSERT_EQ(out.size[3], kSize);
  const float* got = out.ptr<float>();
  double maxDiff = 0;
  int person = 0;
  for (int i = 0; i < kSize * kSize; ++i) {
    maxDiff = std::max(maxDiff, static_cast<double>(std::abs(got[i] - want[i])));
    person += want[i] > 0.5f;
  }
  EXPECT_LT(maxDiff, 1e-3);
  EXPECT_GT(person, kSize * kSize / 5);  // the photo's person is there to compare
}

}  // namespace
