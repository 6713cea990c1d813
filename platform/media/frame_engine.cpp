/*
 * Turns a composition time into a picture by decoding the source frames it needs and passing them
 * to a compositor. create settles the video composition, compositor, render context and track
 * sources once, and every later request reads them. requestFrame looks up the instruction for the
 * time, gathers frames through sourceFrame and decoderFor, then either answers directly or starts
 * a compositor request; frameAtTime wraps this in a wait. The decoder lists and the seek count
 * change during decoding without a lock, so decoding calls must not overlap.
 */
#include "platform/media/frame_engine.h"

#include <algorithm>
#include <condition_variable>
#include <list>

#include "platform/media/video_ffmpeg.h"

namespace media {

using namespace detail;

namespace {

// A cached open decoder; path and stream together are its key, since one file can hold several
// video streams.
struct SourceDecoder {
  std::string path;
  int stream = -1;
  std::unique_ptr<VideoTrackDecoder> decoder;
};

// One required track: a composition track's edit list, or a file track read as it is.
struct TrackSource {
  int32_t trackID = 0;
  std::shared_ptr<const AssetTrack> fileTrack;    // file asset
  std::vector<CompositionTrackSegment> segments;  // composition (snapshot)
  bool isComposition = false;
  std::list<SourceDecoder> decoders;  // most recently used first
};

// A track cut from several files keeps this many open, so alternating between them does not reopen
// a file at each cut. A fourth distinct source closes the one unused for longest.
constexpr size_t kMaxDecodersPerTrack = 3;

}  // namespace

struct FrameEngine::Impl {
  std::shared_ptr<const Asset> asset;
  std::shared_ptr<const MutableVideoComposition> videoComposition;
  std::shared_ptr<VideoCompositing> compositor;
  std::shared_ptr<RenderContext> renderContext;
  std::map<int32_t, TrackSource> sources;
  // Seeks made by decoders that have since been evicted, kept so that totalSeekCount does not fall
  // when one is closed.
  int retiredSeeks = 0;

  std::shared_ptr<PixelBuffer> sourceFrame(int32_t trackID, core::Time t, core::Error* error);
  VideoTrackDecoder* decoderFor(TrackSource& source, const AssetTrack& track, core::Error* error);
};

// Finds or opens the decoder for a file track and moves it to the front of the list. The returned
// pointer is borrowed: a later call for the same source may evict and destroy that decoder, so use
// it at once and do not store it.
VideoTrackDecoder* FrameEngine::Impl::decoderFor(TrackSource& source, const AssetTrack& track, core::Error* error) {
  for (auto it = source.decoders.begin(); it != source.decoders.end(); ++it) {
    if (it->path == track.sourcePath() && it->stream == track.streamIndex()) {
      // splice relinks the node without moving the decoder, and `it` stays valid.
      if (it != source.decoders.begin()) source.decoders.splice(source.decoders.begin(), source.decoders, it);
      return source.decoders.front().decoder.get();
    }
  }
  if (track.sourcePath().empty() || track.streamIndex() < 0) {
    if (error) *error = makeMediaError(kMediaErrorNoVideoTrack, "segment source is not a file track");
    return nullptr;
  }
  // Opened before anything is evicted, so a failed open leaves the cached decoders as they were.
  auto decoder = VideoTrackDecoder::open(track.sourcePath(), track.streamIndex(), error);
  if (!decoder) return nullptr;
  if (source.decoders.size() >= kMaxDecodersPerTrack) {
    retiredSeeks += source.decoders.back().decoder->seekCount();
    source.decoders.pop_back();
  }
  source.decoders.push_front(SourceDecoder{track.sourcePath(), track.streamIndex(), std::move(decoder)});
  return source.decoders.front().decoder.get();
}

// Null has two meanings here. For an unknown track, a gap or an empty segment `error` is left
// untouched; a failed open or decode is reported through it. requestFrame tells them apart by the
// error code.
std::shared_ptr<PixelBuffer> FrameEngine::Impl::sourceFrame(int32_t trackID, core::Time t, core::Error* error) {
  auto it = sources.find(trackID);
  if (it == sources.end()) return nullptr;  // unknown id: no frame, like an empty segment
  TrackSource& source = it->second;
  if (!source.isComposition) {
    VideoTrackDecoder* decoder = decoderFor(source, *source.fileTrack, error);
    return decoder ? decoder->frameAtTime(t, nullptr, error) : nullptr;
  }
  // Finds the first segment that ends after t, which needs the segments in time order. Ends are
  // exclusive: with segments 0-0.5 and 0.5-1, t = 0.5 is not before the first end and so lands in
  // the second.
  auto seg = std::upper_bound(source.segments.begin(), source.segments.end(), t,
                              [](core::Time v, const CompositionTrackSegment& s) { return v < s.target.end(); });
  // The search looks at ends alone, so containsTime is still needed to reject a t that lies in a
  // hole before the segment found.
  if (seg == source.segments.end() || !seg->target.containsTime(t) || seg->isEmpty || !seg->sourceTrack) return nullptr;
  VideoTrackDecoder* decoder = decoderFor(source, *seg->sourceTrack, error);
  return decoder ? decoder->frameAtTime(sourceTimeForSegment(*seg, t), nullptr, error) : nullptr;
}

FrameEngine::FrameEngine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FrameEngine::~FrameEngine() {
  // The compositor is shared and may outlive the engine, so its pending requests are cancelled
  // before the engine lets go of it.
  if (impl_ && impl_->compositor) impl_->compositor->cancelAllPendingVideoCompositionRequests();
}

std::unique_ptr<FrameEngine> FrameEngine::create(std::shared_ptr<const Asset> asset,
                                                 std::shared_ptr<const MutableVideoComposition> videoComposition,
                                                 core::Error* error, core::Size renderSizeOverride) {
  if (!asset) {
    if (error) *error = makeMediaError(kMediaErrorInvalidArgument, "no asset");
    return nullptr;
  }
  // The load error is passed on only when the asset has no tracks at all; a file that loaded with,
  // say, audio alone gets the more exact "no video track".
  if (asset->tracksWithMediaType(MediaType::Video).empty()) {
    if (error)
      *error = asset->loadError() && asset->tracks().empty()
                   ? *asset->loadError()
                   : makeMediaError(kMediaErrorNoVideoTrack, "asset has no video track");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->asset = asset;
  // Stays 0 when the caller supplies a video composition; it is used only by the fallback
  // compositor below.
  int rotation = 0;
  if (!videoComposition) {
    auto self = std::const_pointer_cast<Asset>(asset);
    auto vc = MutableVideoComposition::videoCompositionWithPropertiesOfAsset(self);
    auto firstVideo = asset->tracksWithMediaType(MediaType::Video).front();
    rotation = firstVideo->rotationDegrees();
    if (asset->isComposition()) {
      // A composition's own tracks carry the transform they were given.
      core::AffineTransform t = firstVideo->preferredTransform();
      // Only exact quarter turns are recognised, and the translation is not looked at. A matrix
      // that also scales, such as a = 0, b = 2, c = -2, d = 0, falls through to 0.
      if (t.a == 0 && t.b == 1 && t.c == -1 && t.d == 0)
        rotation = 90;
      else if (t.a == -1 && t.d == -1 && t.b == 0 && t.c == 0)
        rotation = 180;
      else if (t.a == 0 && t.b == -1 && t.c == 1 && t.d == 0)
        rotation = 270;
      else
        rotation = 0;
    }
    videoComposition = vc;
  }
  core::Error invalid;
  // Works on a copy, so the size override does not reach the caller's object. Validation comes
  // after the override, which can therefore supply a size the composition lacks; an override below
  // 1 in either direction is ignored.
  auto check = std::make_shared<MutableVideoComposition>(*videoComposition);
  if (renderSizeOverride.width >= 1 && renderSizeOverride.height >= 1) check->renderSize = renderSizeOverride;
  if (!check->isValid(&invalid)) {
    if (error) *error = invalid;
    return nullptr;
  }
  impl->videoComposition = check;
  // A factory may return null; the pass-through compositor then takes its place.
  if (check->customVideoCompositorFactory) impl->compositor = check->customVideoCompositorFactory();
  if (!impl->compositor) {
    auto passthrough = std::make_shared<PassthroughCompositor>();
    passthrough->setRotation(rotation);
    impl->compositor = passthrough;
  }
  // Fractions are cut off, 1919.6 becoming 1919, and the context gets the cut size too, so that it
  // agrees with the buffers from the pool.
  int w = static_cast<int>(check->renderSize.width), h = static_cast<int>(check->renderSize.height);
  impl->renderContext = std::make_shared<RenderContext>(core::Size{double(w), double(h)},
                                                        PixelBufferPool::create(w, h, PixelFormat::BGRA32));
  // Has to come before the first request, since a compositor may take its output buffers from this
  // context.
  impl->compositor->renderContextChanged(impl->renderContext);

  for (auto& track : asset->tracksWithMediaType(MediaType::Video)) {
    TrackSource source;
    source.trackID = track->trackID();
    if (auto comp = std::dynamic_pointer_cast<const MutableCompositionTrack>(track)) {
      source.isComposition = true;
      source.segments = comp->segments();
    } else {
      source.fileTrack = track;
    }
    // emplace keeps the first entry if two tracks share an id.
    impl->sources.emplace(source.trackID, std::move(source));
  }
  return std::unique_ptr<FrameEngine>(new FrameEngine(std::move(impl)));
}

bool FrameEngine::requestFrame(core::Time t, Completion completion, core::Error* error) {
  Impl& e = *impl_;
  if (!t.isNumeric()) {
    if (error) *error = makeMediaError(kMediaErrorInvalidTimeRange, "invalid composition time");
    return false;
  }
  // May be null when no instruction covers t. The request still goes to the compositor, with no
  // source frames.
  std::shared_ptr<const VideoCompositionInstruction> instruction = e.videoComposition->instructionForTime(t);
  std::map<int32_t, std::shared_ptr<PixelBuffer>> frames;
  if (instruction && instruction->passthroughTrackID() != 0) {
    // A pass-through stretch shows that track's frame as it is, without the compositor, when it
    // already has the render size.
    core::Error decodeError;
    auto frame = e.sourceFrame(instruction->passthroughTrackID(), t, &decodeError);
    if (!frame && decodeError.code != 0) {
      if (error) *error = decodeError;
      return false;
    }
    core::Size size = e.renderContext->size();
    if (frame && frame->width() == static_cast<int>(size.width) && frame->height() == static_cast<int>(size.height)) {
      // This completion runs on the calling thread before requestFrame returns, so a caller must
      // not hold a lock that its completion takes.
      if (completion) completion(Result{AsynchronousVideoCompositionRequest::Outcome::Composed, std::move(frame), {}});
      return true;
    }
    // A frame of another size goes on to the compositor with the rest.
    if (frame) frames[instruction->passthroughTrackID()] = std::move(frame);
  }
  if (instruction) {
    for (int32_t id : instruction->requiredSourceTrackIDs()) {
      core::Error decodeError;
      decodeError.code = 0;
      auto frame = e.sourceFrame(id, t, &decodeError);
      if (!frame && decodeError.code != 0) {
        if (error) *error = decodeError;
        return false;
      }
      // A track without a frame at t is left out of the map instead of failing the request, so the
      // compositor must cope with missing ids.
      if (frame) frames[id] = std::move(frame);
    }
  }
  auto request = std::make_shared<AsynchronousVideoCompositionRequest>(t, instruction, std::move(frames),
                                                                       e.renderContext, std::move(completion));
  e.compositor->startRequest(std::move(request));
  return true;
}

std::shared_ptr<PixelBuffer> FrameEngine::frameAtTime(core::Time t, core::Error* error) {
  struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    Result result;
  };
  // Shared with the completion, so the mutex and condition stay alive while the other thread is
  // still leaving the callback, even if this function has already returned.
  auto waiter = std::make_shared<Waiter>();
  bool started = requestFrame(
      t,
      [waiter](Result r) {
        std::lock_guard lock(waiter->mutex);
        waiter->result = std::move(r);
        waiter->done = true;
        waiter->cv.notify_all();
      },
      error);
  // A request that did not start never calls its completion, so waiting would not end.
  if (!started) return nullptr;
  std::unique_lock lock(waiter->mutex);
  // The predicate also covers an answer that came before the wait began, as on the direct
  // pass-through path.
  waiter->cv.wait(lock, [&] { return waiter->done; });
  if (waiter->result.outcome != AsynchronousVideoCompositionRequest::Outcome::Composed) {
    if (error) *error = waiter->result.error;
    return nullptr;
  }
  return waiter->result.frame;
}

void FrameEngine::cancelAllPendingRequests() { impl_->compositor->cancelAllPendingVideoCompositionRequests(); }

core::Size FrameEngine::renderSize() const { return impl_->renderContext->size(); }
core::Time FrameEngine::frameDuration() const { return impl_->videoComposition->frameDuration; }
const std::shared_ptr<VideoCompositing>& FrameEngine::compositor() const { return impl_->compositor; }

std::shared_ptr<PixelBuffer> FrameEngine::sourceFrame(int32_t trackID, core::Time t, core::Error* error) {
  return impl_->sourceFrame(trackID, t, error);
}

// Adds the seeks of open decoders to those of evicted ones.
int FrameEngine::totalSeekCount() const {
  int n = impl_->retiredSeeks;
  for (auto& [id, s] : impl_->sources)
    for (auto& d : s.decoders) n += d.decoder->seekCount();
  return n;
}

}  // namespace media
