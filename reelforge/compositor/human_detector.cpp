/*
 * Runs person segmentation on a frame and passes the mask to a callback within the same call. The
 * model is loaded once, on construction; if that fails, the error is logged and later requests
 * return without calling back.
 */
#include "reelforge/compositor/human_detector.h"

#include "platform/core/log.h"
#include "platform/media/pixel_buffer.h"

namespace reelforge {

HumanDetector::HumanDetector() { initializeVision(); }
HumanDetector::~HumanDetector() = default;

void HumanDetector::initializeVision() {
  auto loaded = ml::PersonSegmenter::loadFromBundle();
  if (!loaded) {
    core::log("{}", loaded.error().message);
    return;
  }
  visionModel = std::move(*loaded);
}

int HumanDetector::exifOrientation(int64_t imageOrientation) {
  // Indexed by the image orientation, so 3 gives EXIF 6.
  static constexpr int kExif[8] = {1, 3, 8, 6, 2, 4, 5, 7};
  return imageOrientation >= 0 && imageOrientation < 8 ? kExif[imageOrientation] : 1;
}

void HumanDetector::generateMaskImageUsingCoreML(const std::shared_ptr<media::PixelBuffer>& of, int64_t orientation,
                                                 const std::function<void(const MLMultiArray&)>& completion) {
  if (!visionModel || !of) return;
  ml::FrameView frame{of->baseAddress(), of->width(), of->height(), of->bytesPerRow()};
  // The segmenter takes the image-orientation numbering and turns the frame upright itself.
  auto done = visionModel->segment(frame, static_cast<int>(orientation), mask_);
  if (!done) {
    core::log("{}", done.error().message);
    return;
  }
  // The shape promises rows * columns values, so a shorter buffer is dropped before a reader can
  // run past its end.
  if (mask_.rows <= 0 || mask_.columns <= 0 ||
      mask_.values.size() < static_cast<size_t>(mask_.rows) * static_cast<size_t>(mask_.columns)) {
    return;
  }
  // Points into `mask_`, which the next frame overwrites; a callback that needs the values longer
  // must copy them.
  MLMultiArray array{{1, 1, mask_.rows, mask_.columns}, mask_.values.data()};
  if (completion) completion(array);
}

}  // namespace reelforge
