#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/error.h"

namespace ml {

// A BGRA image in memory, row 0 at the top. Not owned.
struct FrameView {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  size_t bytesPerRow = 0;
};

// How the stored frame must be turned to stand upright, in the image-orientation numbering:
// 0 up, 1 down, 2 left, 3 right, 4..7 the mirrored forms of those.
enum class Orientation : int {
  up = 0,
  down = 1,
  left = 2,
  right = 3,
  upMirrored = 4,
  downMirrored = 5,
  leftMirrored = 6,
  rightMirrored = 7,
};

// The model's output: person probability 0..1 per mask point, row after row, row 0 at the top
// of the upright frame.
struct Mask {
  int rows = 0;
  int columns = 0;
  std::vector<float> values;

  float at(int row, int column) const { return values[static_cast<size_t>(row) * columns + column]; }
};

// Runs the person-segmentation model on video frames. The frame is made upright and stretched to
// the model's input (aspect not kept). One instance per user; not safe for concurrent calls.
class PersonSegmenter {
public:
  static constexpr const char* kModelFileName = "selfie_segmentation.onnx";
  static constexpr const char* kErrorDomain = "ml.PersonSegmenter";
  enum ErrorCode : int64_t {
    modelMissing = 1,
    modelInvalid = 2,
    badFrame = 3,
    badOrientation = 4,
    inferenceFailed = 5
  };

  // <bundle>/models/selfie_segmentation.onnx
  static std::string modelPath(const std::string& bundleDir);
  // threads: worker threads for the model; 0 takes the number of processors.
  static std::expected<std::unique_ptr<PersonSegmenter>, core::Error> load(const std::string& modelPath,
                                                                           int threads = 0);
  // The model in the bundle folder of core::Paths.
  static std::expected<std::unique_ptr<PersonSegmenter>, core::Error> loadFromBundle(int threads = 0);

  // Fills mask (reusing its storage) with the person probability of the frame.
  std::expected<void, core::Error> segment(const FrameView& frame, int orientation, Mask& mask);
  std::expected<Mask, core::Error> segment(const FrameView& frame, int orientation);

  int inputWidth() const;
  int inputHeight() const;

  ~PersonSegmenter();
  PersonSegmenter(const PersonSegmenter&) = delete;
  PersonSegmenter& operator=(const PersonSegmenter&) = delete;

private:
  struct Impl;
  explicit PersonSegmenter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ml
