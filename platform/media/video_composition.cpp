/*
 * Describes how source frames become composed ones and supplies a plain compositor that does it. A
 * composition holds the render size, the frame duration and time-ordered instructions; a request
 * carries the source frames for one time and passes only its first answer to the completion.
 * PassthroughCompositor answers inside startRequest: it takes the first required frame that is
 * present and hands it on, or has FrameScaler turn and fit it into a buffer from the render
 * context.
 */
#include "platform/media/video_composition.h"

#include <cmath>
#include <cstring>

#include "platform/media/asset.h"
#include "platform/media/video_ffmpeg.h"

namespace media {

using namespace detail;

// ---- instructions ----

std::shared_ptr<MutableVideoCompositionInstruction> MutableVideoCompositionInstruction::videoCompositionInstruction() {
  return std::make_shared<MutableVideoCompositionInstruction>();
}

// ---- render context ----

RenderContext::RenderContext(core::Size size, std::shared_ptr<PixelBufferPool> pool)
    : size_(size), pool_(std::move(pool)) {}

// Null without a pool, so callers have to check the result.
std::shared_ptr<PixelBuffer> RenderContext::newPixelBuffer() { return pool_ ? pool_->createPixelBuffer() : nullptr; }

// ---- request ----

AsynchronousVideoCompositionRequest::AsynchronousVideoCompositionRequest(
    core::Time compositionTime, std::shared_ptr<const VideoCompositionInstruction> instruction,
    std::map<int32_t, std::shared_ptr<PixelBuffer>> sourceFrames, std::shared_ptr<RenderContext> renderContext,
    Completion completion)
    : compositionTime_(compositionTime),
      instruction_(std::move(instruction)),
      sourceFrames_(std::move(sourceFrames)),
      renderContext_(std::move(renderContext)),
      completion_(std::move(completion)) {}

// A compositor that lets go of a request without answering still triggers the completion, as a
// failure, so whoever waits for the frame is not left hanging.
AsynchronousVideoCompositionRequest::~AsynchronousVideoCompositionRequest() {
  if (!finished_.load())
    finish(Result{Outcome::Failed, nullptr,
                  makeMediaError(kMediaErrorCompositorFailed, "composition request dropped without an answer")});
}

// The IDs come out in ascending order because the frames sit in a std::map; this is not the order
// the instruction asks for them in.
std::vector<int32_t> AsynchronousVideoCompositionRequest::sourceTrackIDs() const {
  std::vector<int32_t> ids;
  for (auto& [id, frame] : sourceFrames_) ids.push_back(id);
  return ids;
}

std::shared_ptr<PixelBuffer> AsynchronousVideoCompositionRequest::sourceFrameByTrackID(int32_t trackID) const {
  auto it = sourceFrames_.find(trackID);
  return it == sourceFrames_.end() ? nullptr : it->second;
}

void AsynchronousVideoCompositionRequest::finishWithComposedVideoFrame(
    std::shared_ptr<PixelBuffer> composedVideoFrame) {
  // A null frame is turned into a failure here, so a Composed result always carries a buffer.
  if (!composedVideoFrame) {
    finish(Result{Outcome::Failed, nullptr,
                  makeMediaError(kMediaErrorCompositorFailed, "compositor finished with no frame")});
    return;
  }
  finish(Result{Outcome::Composed, std::move(composedVideoFrame), {}});
}

void AsynchronousVideoCompositionRequest::finishCancelledRequest() {
  finish(Result{Outcome::Cancelled, nullptr, makeMediaError(kMediaErrorCancelled, "composition request cancelled")});
}

void AsynchronousVideoCompositionRequest::finishWithError(core::Error error) {
  finish(Result{Outcome::Failed, nullptr, std::move(error)});
}

void AsynchronousVideoCompositionRequest::finish(Result r) {
  bool expected = false;
  // The atomic swap lets racing threads and the destructor all call finish, with one winner; the
  // losers' results are discarded.
  if (!finished_.compare_exchange_strong(expected, true)) return;  // only the first answer counts
  // Moved into a local so that whatever the completion captured is released when this call ends,
  // not when the request dies. It runs on the thread that gave the answer.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion(std::move(r));
}

// ---- video composition ----

std::shared_ptr<MutableVideoComposition> MutableVideoComposition::videoComposition() {
  return std::make_shared<MutableVideoComposition>();
}

// Builds a composition that shows the asset as it is: upright size and frame rate from the first
// video track, and one instruction over the whole duration. A null asset gives the defaults, and
// without a video track the size and frame duration keep theirs.
std::shared_ptr<MutableVideoComposition> MutableVideoComposition::videoCompositionWithPropertiesOfAsset(
    const std::shared_ptr<Asset>& asset) {
  auto vc = videoComposition();
  if (!asset) return vc;
  auto videoTracks = asset->tracksWithMediaType(MediaType::Video);
  float rate = 0;
  if (!videoTracks.empty()) {
    auto& track = videoTracks.front();
    core::Size natural = track->naturalSize();
    // The track's rotation can make an extent negative: 1920x1080 turned by a quarter may come out
    // as -1080x1920, hence the absolute values below.
    core::Size upright = track->preferredTransform().apply(natural);
    vc->renderSize = core::Size{std::fabs(upright.width), std::fabs(upright.height)};
    rate = track->nominalFrameRate();
  }
  if (rate > 0) {
    double rounded = std::round(rate);
    // Rates within 0.01 of a whole number become 1/rate. Others are taken as fractions over 1001:
    // 29.97 is 0.03 away from 30, and 29.97 * 1001 rounds to 30000, giving 1001/30000 s per frame.
    if (std::fabs(rate - rounded) < 0.01)
      vc->frameDuration = core::Time::make(1, static_cast<int32_t>(rounded));
    else
      vc->frameDuration = core::Time::make(1001, static_cast<int32_t>(std::lround(rate * 1001.0)));
  }
  auto instruction = MutableVideoCompositionInstruction::videoCompositionInstruction();
  core::Time duration = asset->duration();
  // An unknown or infinite duration gives an empty range at zero, so the instruction keeps a
  // numeric range.
  instruction->setTimeRange(
      core::TimeRange::make(core::Time::zero(), duration.isNumeric() ? duration : core::Time::zero()));
  std::vector<int32_t> ids;
  for (auto& t : videoTracks) ids.push_back(t->trackID());
  instruction->setRequiredSourceTrackIDs(ids);
  vc->instructions.push_back(instruction);
  return vc;
}

std::shared_ptr<MutableVideoComposition> MutableVideoComposition::copy() const {
  return std::make_shared<MutableVideoComposition>(*this);
}

// The first instruction in list order whose range contains t; null in a gap between instructions
// or outside all of them.
std::shared_ptr<VideoCompositionInstruction> MutableVideoComposition::instructionForTime(core::Time t) const {
  for (auto& i : instructions)
    if (i && i->timeRange().containsTime(t)) return i;
  return nullptr;
}

// Stops at the first broken rule and describes it in error, which may be null. Gaps between
// instructions and an empty list are accepted; overlaps, wrong order and null entries are not.
bool MutableVideoComposition::isValid(core::Error* error) const {
  auto fail = [&](std::string message) {
    if (error) *error = makeMediaError(kMediaErrorInvalidArgument, std::move(message));
    return false;
  };
  // Written as a negated list of conditions so that a NaN size, for which every comparison is
  // false, is rejected as well.
  if (!(renderSize.width >= 1 && renderSize.height >= 1 && renderSize.width <= 16384 && renderSize.height <= 16384))
    return fail("video composition has no usable render size");
  if (!frameDuration.isNumeric() || frameDuration <= core::Time::zero())
    return fail("video composition has no frame duration");
  // Starting at negative infinity lets the first instruction begin anywhere.
  core::Time previousEnd = core::Time::negativeInfinity();
  for (auto& i : instructions) {
    if (!i) return fail("video composition has a null instruction");
    core::TimeRange r = i->timeRange();
    if (!r.isValid()) return fail("instruction with an invalid time range");
    // Touching ranges pass: after 0 to 2 s an instruction may start at 2 s, but one starting at 1
    // s is refused.
    if (r.start < previousEnd) return fail("instructions overlap or are out of order");
    previousEnd = r.end();
  }
  return true;
}

// ---- scaler ----

struct FrameScaler::Impl {
  // Both members are kept from call to call to avoid setting them up for each frame, so one scaler
  // must not be used by two threads at once.
  SwsContext* sws = nullptr;  // cached by sws_getCachedContext
  std::shared_ptr<PixelBuffer> rotated;
  ~Impl() { sws_freeContext(sws); }
};

FrameScaler::FrameScaler() : impl_(std::make_unique<Impl>()) {}
FrameScaler::~FrameScaler() = default;

namespace {

// Turns the picture by quarter steps of 90 degrees, moving whole 4-byte pixels so the channel
// order does not matter. For 1 and 3, dst must already have width and height swapped. With a 4x2
// source, the top left pixel lands at (1, 0), top right, for a clockwise turn and at (0, 3),
// bottom left, for the other.
void rotateInto(const PixelBuffer& src, PixelBuffer& dst, int quarter) {
  const int w = src.width(), h = src.height();
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(src.baseAddress() + src.bytesPerRow() * y);
    for (int x = 0; x < w; ++x) {
      int dx, dy;
      switch (quarter) {
        case 1:
          dx = h - 1 - y;
          dy = x;
          break;  // clockwise
        case 2:
          dx = w - 1 - x;
          dy = h - 1 - y;
          break;
        default:
          dx = y;
          dy = w - 1 - x;
          break;  // counter-clockwise
      }
      *reinterpret_cast<uint32_t*>(dst.baseAddress() + dst.bytesPerRow() * dy + 4 * dx) = row[x];
    }
  }
}

// Does no clipping, so the rectangle must lie inside dst. A width or height of zero writes
// nothing, which lets the caller pass all four bars without testing them.
void fillRect(PixelBuffer& dst, int x0, int y0, int w, int h, uint32_t value) {
  for (int y = y0; y < y0 + h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(dst.baseAddress() + dst.bytesPerRow() * y);
    for (int x = x0; x < x0 + w; ++x) row[x] = value;
  }
}

}  // namespace

bool FrameScaler::scaleAspectFit(const PixelBuffer& srcIn, PixelBuffer& dst, int rotation) {
  const PixelBuffer* src = &srcIn;
  // Brings any multiple of 90 into 0 to 3: 450 gives 5 % 4 = 1, and -90 gives -1 + 4 = 3,
  // counter-clockwise. The added 4 is needed because % keeps the sign in C++. Angles in between
  // are cut towards zero, so 100 counts as 90.
  int quarter = ((rotation / 90) % 4 + 4) % 4;
  if (quarter != 0) {
    int rw = quarter == 2 ? srcIn.width() : srcIn.height();
    int rh = quarter == 2 ? srcIn.height() : srcIn.width();
    // The intermediate buffer is replaced only when the turned size changes, so a steady stream of
    // frames reuses it.
    if (!impl_->rotated || impl_->rotated->width() != rw || impl_->rotated->height() != rh)
      impl_->rotated = PixelBuffer::create(rw, rh, srcIn.format());
    if (!impl_->rotated) return false;
    rotateInto(srcIn, *impl_->rotated, quarter);
    src = impl_->rotated.get();
  }
  const int sw = src->width(), sh = src->height(), dw = dst.width(), dh = dst.height();
  if (sw == dw && sh == dh) {
    size_t row = static_cast<size_t>(sw) * 4;
    // Equal strides allow one copy of the whole buffer; otherwise it goes row by row, because the
    // padding at the row ends differs.
    if (src->bytesPerRow() == dst.bytesPerRow()) {
      std::memcpy(dst.baseAddress(), src->baseAddress(), dst.dataSize());
    } else {
      for (int y = 0; y < sh; ++y)
        std::memcpy(dst.baseAddress() + dst.bytesPerRow() * y, src->baseAddress() + src->bytesPerRow() * y, row);
    }
    return true;
  }
  // Fit inside, centred, with black bars on the other axis.
  double scale = std::min(static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
  // For 640x480 into 640x360 the scale is 0.75, so the picture is 480x360 with 80 pixels of bar
  // left and right. The clamp keeps a very flat source visible: 4000x1 into 100x100 would round to
  // a height of 0 and gets 1.
  int fw = std::clamp(static_cast<int>(std::lround(sw * scale)), 1, dw);
  int fh = std::clamp(static_cast<int>(std::lround(sh * scale)), 1, dh);
  int x0 = (dw - fw) / 2, y0 = (dh - fh) / 2;
  uint32_t black = 0;
  // Opaque black written as bytes in memory order, alpha last for BGRA and first otherwise, so the
  // result does not depend on the machine's byte order.
  std::memcpy(&black, dst.format() == PixelFormat::BGRA32 ? "\0\0\0\xff" : "\xff\0\0\0", 4);
  if (fw != dw || fh != dh) {
    // The far bars take what is left over rather than repeating x0 or y0: with 5 spare rows the
    // top gets 2 and the bottom 3, and no row keeps old pixels from a reused buffer.
    fillRect(dst, 0, 0, dw, y0, black);
    fillRect(dst, 0, y0 + fh, dw, dh - y0 - fh, black);
    fillRect(dst, 0, y0, x0, fh, black);
    fillRect(dst, x0 + fw, y0, dw - x0 - fw, fh, black);
  }
  // Both sides carry the same channel order, so a BGRA description fits either.
  impl_->sws = sws_getCachedContext(impl_->sws, sw, sh, AV_PIX_FMT_BGRA, fw, fh, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                    nullptr, nullptr);
  // The cached call frees the old context when the sizes change, so its result has to replace
  // impl_->sws even when it is null; keeping the old pointer would free it twice.
  if (!impl_->sws) return false;
  const uint8_t* srcData[4] = {src->baseAddress(), nullptr, nullptr, nullptr};
  int srcStride[4] = {static_cast<int>(src->bytesPerRow()), 0, 0, 0};
  // Points at the top left corner of the fitted picture while the stride stays that of the full
  // row, so scaling leaves the bars alone.
  uint8_t* dstData[4] = {dst.baseAddress() + dst.bytesPerRow() * y0 + 4 * x0, nullptr, nullptr, nullptr};
  int dstStride[4] = {static_cast<int>(dst.bytesPerRow()), 0, 0, 0};
  sws_scale(impl_->sws, srcData, srcStride, 0, sh, dstData, dstStride);
  return true;
}

// ---- pass-through compositor ----

PassthroughCompositor::PassthroughCompositor() : scaler_(std::make_unique<FrameScaler>()) {}
PassthroughCompositor::~PassthroughCompositor() = default;

void PassthroughCompositor::renderContextChanged(std::shared_ptr<RenderContext> newRenderContext) {
  std::lock_guard lock(mutex_);
  context_ = std::move(newRenderContext);
}

// Composes on the calling thread and answers before returning. The lock is held throughout because
// the scaler's buffers and the stored context are shared between requests, so the completion runs
// under it too.
void PassthroughCompositor::startRequest(std::shared_ptr<AsynchronousVideoCompositionRequest> request) {
  ++requests_;
  std::lock_guard lock(mutex_);
  // The context that came with the request wins; the stored one is only a fallback.
  std::shared_ptr<RenderContext> context = request->renderContext() ? request->renderContext() : context_;
  std::shared_ptr<PixelBuffer> source;
  // The order of the required IDs decides: the first one with a frame is shown and the rest are
  // ignored, as nothing is blended here.
  if (auto& instruction = request->videoCompositionInstruction()) {
    for (int32_t id : instruction->requiredSourceTrackIDs())
      if ((source = request->sourceFrameByTrackID(id))) break;
  }
  // A frame that already has the render size and needs no turn is handed on as it is: buffers
  // are shared read-only, so a copy would change nothing.
  if (source && context && rotation_ % 360 == 0 && source->width() == static_cast<int>(context->size().width) &&
      source->height() == static_cast<int>(context->size().height) && source->format() == PixelFormat::BGRA32) {
    request->finishWithComposedVideoFrame(std::move(source));
    return;
  }
  std::shared_ptr<PixelBuffer> out = context ? context->newPixelBuffer() : nullptr;
  if (!out) {
    request->finishWithError(makeMediaError(kMediaErrorCompositorFailed, "no output buffer from the render context"));
    return;
  }
  // With no source frame at this time the answer is an opaque black picture, not an error. The
  // fill is needed because pool buffers may hold an earlier frame.
  if (!source) {
    out->fill(0, 0, 0, 255);
  } else if (!scaler_->scaleAspectFit(*source, *out, rotation_)) {
    request->finishWithError(makeMediaError(kMediaErrorCompositorFailed, "cannot scale the source frame"));
    return;
  }
  request->finishWithComposedVideoFrame(std::move(out));
}

void PassthroughCompositor::cancelAllPendingVideoCompositionRequests() {
  // Requests are answered inside startRequest; nothing is ever pending.
}

}  // namespace media
