#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/core/geometry.h"
#include "platform/core/time.h"

namespace media {
class AssetTrack;
}

namespace reelforge {

// Four (x, y) corners in triangle-strip order: bottom-left, bottom-right, top-left, top-right.
using QuadCoordinates = std::array<float, 8>;

// Quad and texture coordinates for the GPU passes, track orientation, and two time helpers.
class RFUtils {
public:
  static void calculateVertexCoordinates(QuadCoordinates& vertices, core::Size trackSize, core::Size renderSize);
  // Orientation 0 up, 1 down, 2 left, 3 right; any other value leaves the array unchanged.
  static void calculateTextureCoordinates(QuadCoordinates& texture, int64_t orientation);
  static core::Rect calculateFrameRectFromVideoSize(core::Size videoSize, core::Size renderSize);
  // Mode 2 fills (crops), any other mode fits.
  static core::Rect calculateFrameRectFromVideoSize(core::Size videoSize, core::Size renderSize, int64_t contentMode);
  static core::Point getVertexPositionFromViewPosition(core::Point position, core::Size viewSize);
  static core::Point getViewPositionFromVertexPosition(core::Point position, core::Size viewSize);
  static int64_t assetVideoTrackOrientation(const std::shared_ptr<media::AssetTrack>& track);
  static bool isAssetVideoTrackPortrait(const std::shared_ptr<media::AssetTrack>& track);
  static bool isTransformationPortrait(const core::AffineTransform& transform);
  static core::AffineTransform getAspectFitTransformFromPreffered(const core::AffineTransform& preferred,
                                                                  core::Size assetSize, core::Size renderSize,
                                                                  core::Size* newSize);
  static void setVertexData(QuadCoordinates& vertices, QuadCoordinates& texture, core::Size renderSize,
                            core::Size assetSize, int64_t contentMode);
  static void setTextureData(QuadCoordinates& texture, core::Rect frameRect, core::Size size);
  static void setVertexData(QuadCoordinates& vertices, core::Rect frameRect, core::Size size);
  static void setStandardVertexData(QuadCoordinates& vertices, QuadCoordinates& texture);
  static void setStandardVertexData(QuadCoordinates& vertices);
  static void setStandardTextureData(QuadCoordinates& texture);
  // a / b as (a.value * b.timescale) / (a.timescale * b.value). When that timescale does not
  // fit in 32 bits the fraction is reduced, or else rounded to the largest timescale that fits.
  static core::Time getCMTimeWithDividend(core::Time dividend, core::Time divisor);
  static core::Time maxTimeOfA(core::Time a, core::Time b);  // a when a > b, else b
  static uint64_t availableDeviceSpaceInBytes();
};

}  // namespace reelforge
