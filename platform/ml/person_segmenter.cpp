#include "platform/ml/person_segmenter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/core/paths.h"

namespace ml {

namespace {

constexpr int kInputSize = 256;  // the converted model takes 1 x 3 x 256 x 256

core::Error makeError(int64_t code, std::string message) {
  return core::Error{PersonSegmenter::kErrorDomain, code, std::move(message)};
}

// Turns src (already at the model's square size) upright.
void makeUpright(const cv::Mat& src, int orientation, cv::Mat& dst) {
  switch (orientation) {
    case 1:
      cv::rotate(src, dst, cv::ROTATE_180);
      break;
    case 2:
      cv::rotate(src, dst, cv::ROTATE_90_COUNTERCLOCKWISE);
      break;
    case 3:
      cv::rotate(src, dst, cv::ROTATE_90_CLOCKWISE);
      break;
    case 4:
      cv::flip(src, dst, 1);
      break;
    case 5:
      cv::flip(src, dst, 0);
      break;
    case 6:
      cv::transpose(src, dst);
      break;
    case 7: {
      cv::transpose(src, dst);
      cv::flip(dst, dst, -1);
      break;
    }
    default:
      src.copyTo(dst);
      break;
  }
}

}  // namespace

struct PersonSegmenter::Impl {
  cv::dnn::Net net;
  cv::Mat scaled;   // the frame at the model's size, BGRA
  cv::Mat upright;  // the same turned upright
  cv::Mat blob;     // 1 x 3 x H x W, RGB 0..1
  std::vector<cv::Mat> outputs;
  std::vector<cv::String> outputNames;

  std::expected<void, core::Error> run(Mask& mask) {
    try {
      net.setInput(blob);
      net.forward(outputs, outputNames);
    } catch (const std::exception& e) {  // cv::Exception, or out of memory
      return std::unexpected(makeError(inferenceFailed, std::string("model run failed: ") + e.what()));
    }
    if (outputs.empty()) return std::unexpected(makeError(inferenceFailed, "model gave no output"));
    const cv::Mat& out = outputs.front();
    if (out.dims != 4 || out.size[0] != 1 || out.size[1] != 1 || out.type() != CV_32F || !out.isContinuous())
      return std::unexpected(makeError(inferenceFailed, "model output is not a 1 x 1 x rows x columns array"));
    mask.rows = out.size[2];
    mask.columns = out.size[3];
    const size_t n = static_cast<size_t>(mask.rows) * mask.columns;
    mask.values.resize(n);
    const float* p = out.ptr<float>();
    for (size_t i = 0; i < n; ++i) {
      const float v = p[i];
      mask.values[i] = std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
    }
    return {};
  }
};

PersonSegmenter::PersonSegmenter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PersonSegmenter::~PersonSegmenter() = default;

std::string PersonSegmenter::modelPath(const std::string& bundleDir) {
  return (std::filesystem::path(bundleDir) / "models" / kModelFileName).string();
}

std::expected<std::unique_ptr<PersonSegmenter>, core::Error> PersonSegmenter::loadFromBundle(int threads) {
  return load(modelPath(core::Paths::bundle()), threads);
}

std::expected<std::unique_ptr<PersonSegmenter>, core::Error> PersonSegmenter::load(const std::string& path,
                                                                                   int threads) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return std::unexpected(makeError(modelMissing, "person segmentation model not found: " + path));
  auto impl = std::make_unique<Impl>();
  try {
    impl->net = cv::dnn::readNetFromONNX(path);
    if (impl->net.empty())
      return std::unexpected(makeError(modelInvalid, "person segmentation model is empty: " + path));
    impl->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    impl->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    impl->outputNames = impl->net.getUnconnectedOutLayersNames();
  } catch (const std::exception& e) {
    return std::unexpected(makeError(modelInvalid, "cannot load person segmentation model " + path + ": " + e.what()));
  }
  const int shape[] = {1, 3, kInputSize, kInputSize};
  impl->blob.create(4, shape, CV_32F);
  impl->blob.setTo(0);
  impl->scaled.create(kInputSize, kInputSize, CV_8UC4);
  impl->upright.create(kInputSize, kInputSize, CV_8UC4);
  // OpenCV's thread pool is process-wide, and setting it rebuilds the pool under any model
  // running on another thread (a crash inside a run); so it changes only when the count does.
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  {
    static std::mutex poolMutex;
    std::lock_guard lock(poolMutex);
    if (cv::getNumThreads() != threads) cv::setNumThreads(threads);
  }
  // One run now: it checks that the model takes this input and sets up the network's buffers,
  // so the first frame costs no more than the others.
  Mask probe;
  if (auto ok = impl->run(probe); !ok)
    return std::unexpected(makeError(modelInvalid, "person segmentation model does not run: " + ok.error().message));
  return std::unique_ptr<PersonSegmenter>(new PersonSegmenter(std::move(impl)));
}

int PersonSegmenter::inputWidth() const { return kInputSize; }
int PersonSegmenter::inputHeight() const { return kInputSize; }

std::expected<void, core::Error> PersonSegmenter::segment(const FrameView& frame, int orientation, Mask& mask) {
  if (orientation < 0 || orientation > 7)
    return std::unexpected(makeError(badOrientation, "unknown image orientation " + std::to_string(orientation)));
  if (frame.data == nullptr || frame.width <= 0 || frame.height <= 0 ||
      frame.bytesPerRow < static_cast<size_t>(frame.width) * 4)
    return std::unexpected(makeError(badFrame, "frame has no pixels or a row stride shorter than its width"));
  Impl& m = *impl_;
  try {
    const cv::Mat src(frame.height, frame.width, CV_8UC4, const_cast<uint8_t*>(frame.data), frame.bytesPerRow);
    // Stretch first, turn second: the model's input is square, so the order does not change
    // the result, and turning 256 x 256 is far cheaper than turning the whole frame.
    const cv::Size scaledSize(kInputSize, kInputSize);
    const bool shrinking = frame.width >= scaledSize.width && frame.height >= scaledSize.height;
    cv::resize(src, m.scaled, scaledSize, 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    const cv::Mat* upright = &m.scaled;
    if (orientation != 0) {
      makeUpright(m.scaled, orientation, m.upright);
      upright = &m.upright;
    }
    // BGRA bytes to planar RGB floats 0..1.
    const size_t plane = static_cast<size_t>(kInputSize) * kInputSize;
    float* r = m.blob.ptr<float>();
    float* g = r + plane;
    float* b = g + plane;
    constexpr float scale = 1.f / 255.f;
    for (int y = 0; y < kInputSize; ++y) {
      const uint8_t* px = upright->ptr<uint8_t>(y);
      const size_t row = static_cast<size_t>(y) * kInputSize;
      for (int x = 0; x < kInputSize; ++x, px += 4) {
        b[row + x] = px[0] * scale;
        g[row + x] = px[1] * scale;
        r[row + x] = px[2] * scale;
      }
    }
  } catch (const std::exception& e) {
    return std::unexpected(makeError(badFrame, std::string("cannot prepare frame: ") + e.what()));
  }
  return m.run(mask);
}

std::expected<Mask, core::Error> PersonSegmenter::segment(const FrameView& frame, int orientation) {
  Mask mask;
  if (auto ok = segment(frame, orientation, mask); !ok) return std::unexpected(ok.error());
  return mask;
}

}  // namespace ml
