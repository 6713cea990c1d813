#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ml/person_segmenter.h"

namespace media {
class PixelBuffer;
}

namespace reelforge {

// The model's output as the mask drawer reads it: shape (1, 1, rows, columns), 4-byte values
// stored row after row. Valid only during the completion it is handed to.
struct MLMultiArray {
  std::vector<int64_t> shape;
  const float* dataPointer = nullptr;
};

// Runs the built-in person-segmentation model on a frame.
class HumanDetector {
public:
  HumanDetector();
  ~HumanDetector();

  // Calls completion with the model's output before it returns; not at all without a model or
  // when the frame cannot be read (the reason is logged).
  void generateMaskImageUsingCoreML(const std::shared_ptr<media::PixelBuffer>& of, int64_t orientation,
                                    const std::function<void(const MLMultiArray&)>& completion);
  bool hasModel() const { return visionModel != nullptr; }

  // The EXIF number of an image orientation (0 up ... 7 right-mirrored); 1 for anything else.
  static int exifOrientation(int64_t imageOrientation);

private:
  void initializeVision();
  std::unique_ptr<ml::PersonSegmenter> visionModel;
  ml::Mask mask_;  // reused by every frame
};

}  // namespace reelforge
