/*
 * Places a video inside a render area and writes the result as eight-float quads: positions from
 * -1 to 1 for vertices, fractions of the image for textures. One fit-or-fill calculation yields
 * the rectangle, and the quad writers convert its corners. Orientation comes from exact matrix
 * entries of a track's transform and is the number that selects a texture row. The functions are
 * static and write into arrays the caller owns, so no call depends on an earlier one. A quotient
 * of two times and a free-space query stand apart from this geometry.
 */
#include "reelforge/model/rf_utils.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <numeric>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/media/asset.h"

namespace reelforge {

// `__extension__` keeps GCC and Clang from warning about this non-standard type in pedantic
// builds.
__extension__ typedef __int128 Int128;

namespace {

// Texture y runs against vertex y in this pair: the vertex (-1, -1) takes texture (0, 1), and (-1,
// 1) takes (0, 0).
constexpr QuadCoordinates kStandardVertices = {-1, -1, 1, -1, -1, 1, 1, 1};
constexpr QuadCoordinates kStandardTexture = {0, 1, 1, 1, 0, 0, 1, 0};

// A null track yields an all-zero matrix, which matches none of the orientation patterns, so the
// caller ends at its default of 0.
core::AffineTransform transformOf(const std::shared_ptr<media::AssetTrack>& track) {
  if (!track) return core::AffineTransform{0, 0, 0, 0, 0, 0};
  return track->preferredTransform();
}

}  // namespace

core::Rect RFUtils::calculateFrameRectFromVideoSize(core::Size videoSize, core::Size renderSize) {
  return calculateFrameRectFromVideoSize(videoSize, renderSize, 1);
}

// Scales the video evenly and centres it. For 1920x1080 in 1080x1080 the width ratio 1.78 beats
// the height ratio 1, so fit scales by 0.5625 to 1080x607.5 at y 236.25, while fill scales by 1
// and starts at x -420. Both sizes serve as divisors, so no side may be zero.
core::Rect RFUtils::calculateFrameRectFromVideoSize(core::Size v, core::Size r, int64_t contentMode) {
  float s;
  if (contentMode == 2)
    s = static_cast<float>(v.width / r.width < v.height / r.height ? r.width / v.width : r.height / v.height);
  else
    s = static_cast<float>(v.width / r.width > v.height / r.height ? r.width / v.width : r.height / v.height);
  // In fill mode one side can exceed the render size, which makes that origin negative: the
  // overhang is split equally between both ends.
  double w = v.width * s, h = v.height * s;
  return core::Rect{{(r.width - w) / 2, (r.height - h) / 2}, {w, h}};
}

// Maps 0..size to -1..1 without flipping y: 270 of 1080 becomes (0.25 - 0.5) * 2 = -0.5. The
// quotient is rounded to float, so going there and back is close but not exact.
core::Point RFUtils::getVertexPositionFromViewPosition(core::Point p, core::Size size) {
  return {(static_cast<float>(p.x / size.width) - 0.5) * 2, (static_cast<float>(p.y / size.height) - 0.5) * 2};
}

core::Point RFUtils::getViewPositionFromVertexPosition(core::Point p, core::Size size) {
  return {static_cast<float>((p.x + 1) / 2) * size.width, static_cast<float>((p.y + 1) / 2) * size.height};
}

// Divides the corners by the size, so the frame's origin goes to the first vertex and y is not
// flipped. A frame at x 420, 1080 wide, in a width of 1920 gives 0.21875 to 0.78125.
void RFUtils::setTextureData(QuadCoordinates& t, core::Rect f, core::Size size) {
  const float corners[8] = {float(f.origin.x),
                            float(f.origin.y),
                            float(f.origin.x + f.size.width),
                            float(f.origin.y),
                            float(f.origin.x),
                            float(f.origin.y + f.size.height),
                            float(f.origin.x + f.size.width),
                            float(f.origin.y + f.size.height)};
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = static_cast<float>(corners[2 * i] / size.width);
    t[2 * i + 1] = static_cast<float>(corners[2 * i + 1] / size.height);
  }
}

void RFUtils::setVertexData(QuadCoordinates& v, core::Rect f, core::Size size) {
  const float corners[8] = {float(f.origin.x),
                            float(f.origin.y),
                            float(f.origin.x + f.size.width),
                            float(f.origin.y),
                            float(f.origin.x),
                            float(f.origin.y + f.size.height),
                            float(f.origin.x + f.size.width),
                            float(f.origin.y + f.size.height)};
  for (int i = 0; i < 4; ++i) {
    auto p = getVertexPositionFromViewPosition({corners[2 * i], corners[2 * i + 1]}, size);
    v[2 * i] = static_cast<float>(p.x);
    v[2 * i + 1] = static_cast<float>(p.y);
  }
}

// The render size is passed twice: once to place the video, then as the view that spans -1 to 1.
void RFUtils::calculateVertexCoordinates(QuadCoordinates& vertices, core::Size trackSize, core::Size renderSize) {
  setVertexData(vertices, calculateFrameRectFromVideoSize(trackSize, renderSize), renderSize);
}

void RFUtils::calculateTextureCoordinates(QuadCoordinates& t, int64_t orientation) {
  // The source point shown at each corner (bottom-left, bottom-right, top-left, top-right):
  // upright, a half turn, a quarter turn to the left and one to the right.
  static constexpr QuadCoordinates table[4] = {
      {0, 1, 1, 1, 0, 0, 1, 0},
      {1, 0, 0, 0, 1, 1, 0, 1},
      {0, 0, 0, 1, 1, 0, 1, 1},
      {1, 1, 1, 0, 0, 1, 0, 0},
  };
  // The number indexes the table directly, so it has to be checked first.
  if (orientation < 0 || orientation > 3) return;
  t = table[orientation];
}

// Entries are compared exactly and the translation is not looked at. A mirrored or scaled matrix
// matches no pattern and counts as upright.
int64_t RFUtils::assetVideoTrackOrientation(const std::shared_ptr<media::AssetTrack>& track) {
  auto t = transformOf(track);
  if (t.a == 0 && t.b == 1 && t.c == -1 && t.d == 0) return 3;
  if (t.a == 0 && t.b == -1 && t.c == 1 && t.d == 0) return 2;
  if (t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1) return 0;
  if (t.a == -1 && t.b == 0 && t.c == 0 && t.d == -1) return 1;
  return 0;
}

// Recognises quarter turns only; an upright track that is taller than wide yields false.
bool RFUtils::isTransformationPortrait(const core::AffineTransform& t) {
  return (t.a == 0 && t.b == 1 && t.c == -1 && t.d == 0) || (t.a == 0 && t.b == -1 && t.c == 1 && t.d == 0);
}

bool RFUtils::isAssetVideoTrackPortrait(const std::shared_ptr<media::AssetTrack>& track) {
  return track && isTransformationPortrait(track->preferredTransform());
}

core::AffineTransform RFUtils::getAspectFitTransformFromPreffered(const core::AffineTransform& preferred,
                                                                  core::Size asset, core::Size render,
                                                                  core::Size* newSize) {
  double s;
  core::Size size;
  if (isTransformationPortrait(preferred)) {
    // After a quarter turn the stored height is the shown width, so the asset's sides swap roles
    // in both the scale and the resulting size.
    s = std::min(render.width / asset.height, render.height / asset.width);
    size = {asset.height * s, asset.width * s};
  } else {
    s = std::min(render.width / asset.width, render.height / asset.height);
    size = {asset.width * s, asset.height * s};
  }
  if (newSize) *newSize = size;
  // The scale is applied after the preferred transform, so its translation shrinks along with the
  // picture.
  return preferred.concat(core::AffineTransform::makeScale(s, s));
}

// The quad covers the whole target in either mode; only the texture differs. Fill narrows the
// sampled part, while other modes map the full texture.
void RFUtils::setVertexData(QuadCoordinates& vertices, QuadCoordinates& texture, core::Size render, core::Size asset,
                            int64_t contentMode) {
  setStandardVertexData(vertices);
  if (contentMode == 2) {
    core::Rect fill = calculateFrameRectFromVideoSize(asset, render, 2);
    core::Size s = fill.size;
    // Fits the render shape back into the filled size to find the visible part. For 1920x1080 in
    // 1080x1080 the window is 1080x1080 at x 420.
    core::Rect window = calculateFrameRectFromVideoSize(render, s, 1);
    setTextureData(texture, window, s);
    setStandardVertexData(vertices);
  } else {
    setStandardTextureData(texture);
  }
}

void RFUtils::setStandardVertexData(QuadCoordinates& vertices, QuadCoordinates& texture) {
  vertices = kStandardVertices;
  texture = kStandardTexture;
}

void RFUtils::setStandardVertexData(QuadCoordinates& vertices) { vertices = kStandardVertices; }

void RFUtils::setStandardTextureData(QuadCoordinates& texture) { texture = kStandardTexture; }

core::Time RFUtils::getCMTimeWithDividend(core::Time a, core::Time b) {
  // A 64-bit value times a 32-bit timescale can exceed 64 bits, so both products are formed in
  // 128.
  Int128 value = Int128(a.value) * b.timescale;
  Int128 timescale = Int128(a.timescale) * b.value;
  // A negative divisor makes the new timescale negative; moving the sign to the value keeps the
  // quotient and leaves a positive timescale.
  if (timescale < 0) {
    value = -value;
    timescale = -timescale;
  }
  constexpr Int128 kMaxScale = std::numeric_limits<int32_t>::max();
  constexpr Int128 kMaxValue = std::numeric_limits<int64_t>::max();
  if (timescale > kMaxScale) {
    core::log("CMTime become invalid in this step!!!");
    // Keep the quotient meaningful: reduce the fraction, else round onto the largest scale.
    Int128 x = value < 0 ? -value : value, y = timescale;
    // Euclid's algorithm: x ends as the greatest common divisor.
    while (y != 0) {
      Int128 r = x % y;
      x = y;
      y = r;
    }
    if (x > 1) {
      value /= x;
      timescale /= x;
    }
    if (timescale > kMaxScale) {
      // The value is at most 2^94 in size, so multiplying by a 31-bit scale still fits in 128
      // bits.
      Int128 scaled = value * kMaxScale;
      Int128 q = scaled / timescale, rem = scaled % timescale;
      // Rounds to nearest, with halves going away from zero for both signs.
      if (2 * (rem < 0 ? -rem : rem) >= timescale) q += scaled < 0 ? -1 : 1;
      value = q;
      timescale = kMaxScale;
    }
  }
  // A zero divisor value arrives here as timescale 0 and gives an invalid time.
  if (timescale <= 0 || value > kMaxValue || value < -kMaxValue) return core::Time::invalid();
  return core::Time::make(static_cast<int64_t>(value), static_cast<int32_t>(timescale));
}

core::Time RFUtils::maxTimeOfA(core::Time a, core::Time b) { return a > b ? a : b; }

uint64_t RFUtils::availableDeviceSpaceInBytes() {
  std::error_code ec;
  // The error-code overload reports failure through `ec` instead of throwing; callers then get 0,
  // the same answer as for a full disk.
  auto info = std::filesystem::space(core::Paths::documents(), ec);
  if (ec) {
    core::log("Error Obtaining System Memory Info: Domain = {}, Code = {}", ec.category().name(), ec.value());
    return 0;
  }
  core::log("Memory Capacity of {} MiB with {} MiB Free memory available.", info.capacity >> 20, info.available >> 20);
  return info.available;
}

}  // namespace reelforge
