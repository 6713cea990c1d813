#include "platform/media/frame_engine.h"

#include <algorithm>
#include <condition_variable>
#include <list>

#include "platform/media/video_ffmpeg.h"

namespace media {

using namespace detail;

// ---- VideoTrackDecoder ----

struct VideoTrackDecoder::Impl {
  std::string path;
  FormatPtr format;
  CodecPtr codec;
  AVStream* stream = nullptr;
  int streamIndex = -1;
  PacketPtr packet{av_packet_alloc()};
  FramePtr cur{av_frame_alloc()};
  FramePtr next{av_frame_alloc()};
  FramePtr dstFrame{av_frame_alloc()};
  bool hasCur = false, hasNext = false;
  int64_t curPts = 0, nextPts = 0;
  bool demuxEnded = false;                 // flush packet sent
  bool eof = false;                        // decoder drained
  bool atStart = true;                     // no seek since open: the first frame is the stream's first
  int64_t firstPts = AV_NOPTS_VALUE;       // first frame of the stream, when read from the start
  std::shared_ptr<PixelBuffer> converted;  // cur as BGRA
  std::shared_ptr<PixelBufferPool> pool;
  SwsPtr sws;
  int swsW = 0, swsH = 0, swsFormat = -1;
  int64_t frameStep = 1;  // one frame in stream time base (estimate)
  int64_t expectedEnd = AV_NOPTS_VALUE;
  int seeks = 0;
  int decoded = 0;

  // Decodes the next frame into `out`. 1: a frame, 0: end of stream, <0: error.
  int decodeInto(AVFrame* out, core::Error* error);
  bool seekTo(int64_t ts);
  bool convertCurrent(core::Error* error);
};

int VideoTrackDecoder::Impl::decodeInto(AVFrame* out, core::Error* error) {
  int failures = 0;
  for (;;) {
    int err = avcodec_receive_frame(codec.get(), out);
    if (err == 0) {
      int64_t pts = out->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) pts = out->pts;
      if (pts == AV_NOPTS_VALUE) pts = hasCur ? curPts + frameStep : 0;
      out->pts = pts;
      if (atStart && firstPts == AV_NOPTS_VALUE) firstPts = pts;
      ++decoded;
      return 1;
    }
    if (err == AVERROR_EOF) return 0;
    if (err != AVERROR(EAGAIN)) {
      // A broken frame: the decoder recovers at the next one; give up only on a run of them.
      if (++failures > 64) {
        if (error)
          *error = makeMediaError(kMediaErrorDecodeFailed, "cannot decode " + path + ": " + averrorString(err));
        return -1;
      }
      continue;
    }
    if (demuxEnded) return 0;
    // Needs input.
    for (;;) {
      err = av_read_frame(format.get(), packet.get());
      if (err < 0) {
        demuxEnded = true;
        avcodec_send_packet(codec.get(), nullptr);
        break;
      }
      if (packet->stream_index != streamIndex) {
        av_packet_unref(packet.get());
        continue;
      }
      err = avcodec_send_packet(codec.get(), packet.get());
      av_packet_unref(packet.get());
      if (err < 0 && err != AVERROR(EAGAIN) && ++failures > 64) {
        if (error) *error = makeMediaError(kMediaErrorDecodeFailed, "corrupt video data in " + path);
        return -1;
      }
      break;
    }
  }
}

bool VideoTrackDecoder::Impl::seekTo(int64_t ts) {
  ++seeks;
  int err = avformat_seek_file(format.get(), streamIndex, INT64_MIN, ts, ts, 0);
  if (err < 0) err = av_seek_frame(format.get(), streamIndex, ts, AVSEEK_FLAG_BACKWARD);
  if (err < 0) err = av_seek_frame(format.get(), streamIndex, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
  avcodec_flush_buffers(codec.get());
  hasCur = hasNext = false;
  demuxEnded = eof = false;
  converted.reset();
  atStart = false;
  return err >= 0;
}

bool VideoTrackDecoder::Impl::convertCurrent(core::Error* error) {
  if (converted) return true;
  AVFrame* f = cur.get();
  if (!pool || pool->width() != f->width || pool->height() != f->height)
    pool = PixelBufferPool::create(f->width, f->height, PixelFormat::BGRA32);
  if (!sws || swsW != f->width || swsH != f->height || swsFormat != f->format) {
    sws = makeScaler(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height, AV_PIX_FMT_BGRA,
                     SWS_BILINEAR, 0);
    swsW = f->width;
    swsH = f->height;
    swsFormat = f->format;
    if (sws) {
      int srcRange = f->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
      int space = f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
      sws_setColorspaceDetails(sws.get(), sws_getCoefficients(space), srcRange, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                               0, 1 << 16, 1 << 16);
    }
  }
  std::shared_ptr<PixelBuffer> out = pool ? pool->createPixelBuffer() : nullptr;
  if (!sws || !out) {
    if (error) *error = makeMediaError(kMediaErrorDecodeFailed, "cannot convert video frames of " + path);
    return false;
  }
  // The scaler writes straight into the pooled buffer; the reference wrapper frees nothing.
  AVFrame* dst = dstFrame.get();
  av_frame_unref(dst);
  dst->format = AV_PIX_FMT_BGRA;
  dst->width = f->width;
  dst->height = f->height;
  dst->data[0] = out->baseAddress();
  dst->linesize[0] = static_cast<int>(out->bytesPerRow());
  dst->buf[0] = av_buffer_create(
      out->baseAddress(), out->dataSize(), [](void*, uint8_t*) {}, nullptr, 0);
  int err = dst->buf[0] ? sws_scale_frame(sws.get(), dst, f) : AVERROR(ENOMEM);
  av_frame_unref(dst);
  if (err < 0) {
    if (error) *error = makeMediaError(kMediaErrorDecodeFailed, "cannot convert a frame of " + path);
    return false;
  }
  converted = std::move(out);
  return true;
}

VideoTrackDecoder::VideoTrackDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoTrackDecoder::~VideoTrackDecoder() = default;

std::unique_ptr<VideoTrackDecoder> VideoTrackDecoder::open(const std::string& path, int streamIndex,
                                                           core::Error* error) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->format = openInput(path, error);
  if (!impl->format) return nullptr;
  if (streamIndex < 0 || streamIndex >= static_cast<int>(impl->format->nb_streams) ||
      impl->format->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
    if (error)
      *error =
          makeMediaError(kMediaErrorNoVideoTrack, "no video stream " + std::to_string(streamIndex) + " in " + path);
    return nullptr;
  }
  impl->streamIndex = streamIndex;
  impl->stream = impl->format->streams[streamIndex];
  for (unsigned i = 0; i < impl->format->nb_streams; ++i)
    if (static_cast<int>(i) != streamIndex) impl->format->streams[i]->discard = AVDISCARD_ALL;
  const AVCodec* decoder = avcodec_find_decoder(impl->stream->codecpar->codec_id);
  if (!decoder) {
    if (error) *error = makeMediaError(kMediaErrorNoVideoTrack, "no decoder for the video of " + path);
    return nullptr;
  }
  impl->codec.reset(avcodec_alloc_context3(decoder));
  if (!impl->codec || avcodec_parameters_to_context(impl->codec.get(), impl->stream->codecpar) < 0) {
    if (error) *error = makeMediaError(kMediaErrorDecodeFailed, "cannot set up the decoder for " + path);
    return nullptr;
  }
  impl->codec->thread_count = 0;
  impl->codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  impl->codec->pkt_timebase = impl->stream->time_base;
  if (avcodec_open2(impl->codec.get(), decoder, nullptr) < 0) {
    if (error) *error = makeMediaError(kMediaErrorDecodeFailed, "cannot open the decoder for " + path);
    return nullptr;
  }
  AVRational rate = impl->stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = av_guess_frame_rate(impl->format.get(), impl->stream, nullptr);
  if (rate.num > 0 && rate.den > 0)
    impl->frameStep = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), impl->stream->time_base));
  if (impl->stream->duration > 0) {
    int64_t start = impl->stream->start_time == AV_NOPTS_VALUE ? 0 : impl->stream->start_time;
    impl->expectedEnd = start + impl->stream->duration;
  }
  for (auto* f : {impl->cur.get(), impl->next.get(), impl->dstFrame.get()})
    if (!f) return nullptr;
  if (!impl->packet) return nullptr;
  return std::unique_ptr<VideoTrackDecoder>(new VideoTrackDecoder(std::move(impl)));
}

int VideoTrackDecoder::width() const { return impl_->stream->codecpar->width; }
int VideoTrackDecoder::height() const { return impl_->stream->codecpar->height; }
int VideoTrackDecoder::seekCount() const { return impl_->seeks; }
int VideoTrackDecoder::decodedCount() const { return impl_->decoded; }

std::shared_ptr<PixelBuffer> VideoTrackDecoder::frameAtTime(core::Time t, core::Time* actualTime, core::Error* error) {
  Impl& d = *impl_;
  if (!t.isNumeric()) {
    if (error) *error = makeMediaError(kMediaErrorInvalidTimeRange, "invalid frame time");
    return nullptr;
  }
  AVRational tb = d.stream->time_base;
  int64_t ts = streamTimestamp(t, tb);

  // Seek only on jumps: backwards, or forwards past the next key frame.
  bool seek = false;
  // A time before the stream's first frame shows that frame; no seek can do better.
  if (d.hasCur && ts < d.curPts && !(d.atStart && d.curPts == d.firstPts)) seek = true;
  int64_t position = d.hasNext ? d.nextPts : d.hasCur ? d.curPts : (d.atStart ? INT64_MIN : 0);
  if (!seek && ts > position) {
    int entry = av_index_search_timestamp(d.stream, ts, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* key = entry >= 0 ? avformat_index_get_entry(d.stream, entry) : nullptr;
    if (key) {
      seek = key->timestamp > position + d.frameStep && (d.hasCur || key->timestamp > 0);
    } else if (position != INT64_MIN) {
      seek = ts - position > av_rescale_q(2, AVRational{1, 1}, tb);  // no index: a 2 s jump
    }
  }
  if (seek) d.seekTo(ts);

  for (;;) {
    if (!d.hasNext && !d.eof) {
      int got = d.decodeInto(d.next.get(), error);
      if (got < 0) return nullptr;
      if (got == 0)
        d.eof = true;
      else {
        d.hasNext = true;
        d.nextPts = d.next->pts;
      }
    }
    if (d.hasNext && (!d.hasCur || d.nextPts <= ts)) {
      std::swap(d.cur, d.next);
      d.curPts = d.nextPts;
      d.hasCur = true;
      d.hasNext = false;
      d.converted.reset();
      continue;
    }
    break;
  }
  if (!d.hasCur) {
    if (error) *error = makeMediaError(kMediaErrorDecodeFailed, "no decodable video frames in " + d.path);
    return nullptr;
  }
  // The stream ended well before its stated length: a truncated file.
  if (d.eof && d.expectedEnd != AV_NOPTS_VALUE && ts > d.curPts + 2 * d.frameStep &&
      d.curPts + 2 * d.frameStep < d.expectedEnd) {
    if (error) *error = makeMediaError(kMediaErrorDecodeFailed, "video data of " + d.path + " ends early (truncated?)");
    return nullptr;
  }
  if (!d.convertCurrent(error)) return nullptr;
  if (actualTime) *actualTime = timeFromStream(d.curPts, tb);
  return d.converted;
}

// ---- FrameEngine ----

namespace {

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

constexpr size_t kMaxDecodersPerTrack = 3;

}  // namespace

struct FrameEngine::Impl {
  std::shared_ptr<const Asset> asset;
  std::shared_ptr<const MutableVideoComposition> videoComposition;
  std::shared_ptr<VideoCompositing> compositor;
  std::shared_ptr<RenderContext> renderContext;
  std::map<int32_t, TrackSource> sources;
  int retiredSeeks = 0;

  std::shared_ptr<PixelBuffer> sourceFrame(int32_t trackID, core::Time t, core::Error* error);
  VideoTrackDecoder* decoderFor(TrackSource& source, const AssetTrack& track, core::Error* error);
};

VideoTrackDecoder* FrameEngine::Impl::decoderFor(TrackSource& source, const AssetTrack& track, core::Error* error) {
  for (auto it = source.decoders.begin(); it != source.decoders.end(); ++it) {
    if (it->path == track.sourcePath() && it->stream == track.streamIndex()) {
      if (it != source.decoders.begin()) source.decoders.splice(source.decoders.begin(), source.decoders, it);
      return source.decoders.front().decoder.get();
    }
  }
  if (track.sourcePath().empty() || track.streamIndex() < 0) {
    if (error) *error = makeMediaError(kMediaErrorNoVideoTrack, "segment source is not a file track");
    return nullptr;
  }
  auto decoder = VideoTrackDecoder::open(track.sourcePath(), track.streamIndex(), error);
  if (!decoder) return nullptr;
  if (source.decoders.size() >= kMaxDecodersPerTrack) {
    retiredSeeks += source.decoders.back().decoder->seekCount();
    source.decoders.pop_back();
  }
  source.decoders.push_front(SourceDecoder{track.sourcePath(), track.streamIndex(), std::move(decoder)});
  return source.decoders.front().decoder.get();
}

std::shared_ptr<PixelBuffer> FrameEngine::Impl::sourceFrame(int32_t trackID, core::Time t, core::Error* error) {
  auto it = sources.find(trackID);
  if (it == sources.end()) return nullptr;  // unknown id: no frame, like an empty segment
  TrackSource& source = it->second;
  if (!source.isComposition) {
    VideoTrackDecoder* decoder = decoderFor(source, *source.fileTrack, error);
    return decoder ? decoder->frameAtTime(t, nullptr, error) : nullptr;
  }
  auto seg = std::upper_bound(source.segments.begin(), source.segments.end(), t,
                              [](core::Time v, const CompositionTrackSegment& s) { return v < s.target.end(); });
  if (seg == source.segments.end() || !seg->target.containsTime(t) || seg->isEmpty || !seg->sourceTrack) return nullptr;
  VideoTrackDecoder* decoder = decoderFor(source, *seg->sourceTrack, error);
  return decoder ? decoder->frameAtTime(sourceTimeForSegment(*seg, t), nullptr, error) : nullptr;
}

FrameEngine::FrameEngine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FrameEngine::~FrameEngine() {
  if (impl_ && impl_->compositor) impl_->compositor->cancelAllPendingVideoCompositionRequests();
}

std::unique_ptr<FrameEngine> FrameEngine::create(std::shared_ptr<const Asset> asset,
                                                 std::shared_ptr<const MutableVideoComposition> videoComposition,
                                                 core::Error* error, core::Size renderSizeOverride) {
  if (!asset) {
    if (error) *error = makeMediaError(kMediaErrorInvalidArgument, "no asset");
    return nullptr;
  }
  if (asset->tracksWithMediaType(MediaType::Video).empty()) {
    if (error)
      *error = asset->loadError() && asset->tracks().empty()
                   ? *asset->loadError()
                   : makeMediaError(kMediaErrorNoVideoTrack, "asset has no video track");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->asset = asset;
  int rotation = 0;
  if (!videoComposition) {
    auto self = std::const_pointer_cast<Asset>(asset);
    auto vc = MutableVideoComposition::videoCompositionWithPropertiesOfAsset(self);
    auto firstVideo = asset->tracksWithMediaType(MediaType::Video).front();
    rotation = firstVideo->rotationDegrees();
    if (asset->isComposition()) {
      // A composition's own tracks carry the transform they were given.
      core::AffineTransform t = firstVideo->preferredTransform();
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
  auto check = std::make_shared<MutableVideoComposition>(*videoComposition);
  if (renderSizeOverride.width >= 1 && renderSizeOverride.height >= 1) check->renderSize = renderSizeOverride;
  if (!check->isValid(&invalid)) {
    if (error) *error = invalid;
    return nullptr;
  }
  impl->videoComposition = check;
  if (check->customVideoCompositorFactory) impl->compositor = check->customVideoCompositorFactory();
  if (!impl->compositor) {
    auto passthrough = std::make_shared<PassthroughCompositor>();
    passthrough->setRotation(rotation);
    impl->compositor = passthrough;
  }
  int w = static_cast<int>(check->renderSize.width), h = static_cast<int>(check->renderSize.height);
  impl->renderContext = std::make_shared<RenderContext>(core::Size{double(w), double(h)},
                                                        PixelBufferPool::create(w, h, PixelFormat::BGRA32));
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
      if (completion) completion(Result{AsynchronousVideoCompositionRequest::Outcome::Composed, std::move(frame), {}});
      return true;
    }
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
  if (!started) return nullptr;
  std::unique_lock lock(waiter->mutex);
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

int FrameEngine::totalSeekCount() const {
  int n = impl_->retiredSeeks;
  for (auto& [id, s] : impl_->sources)
    for (auto& d : s.decoders) n += d.decoder->seekCount();
  return n;
}

}  // namespace media
