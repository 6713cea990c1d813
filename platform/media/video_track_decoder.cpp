/*
 * Finds the picture shown at a given time by holding two decoded frames, the current one and its
 * successor, and stepping forward until the successor starts after the wanted time. Each request
 * first becomes a stream timestamp, then may cause a seek, then pulls packets through the decoder,
 * and finally converts the current frame to BGRA. A seek drops both frames and the converted
 * picture, so the stepping loop refills them from the new position. The state changes on every
 * read, so calls must not overlap.
 */
#include "platform/media/video_track_decoder.h"

#include "platform/media/asset.h"
#include "platform/media/video_ffmpeg.h"

namespace media {

using namespace detail;

// All timestamps here are in the stream's time base and still include origin. curPts and nextPts
// mean something only while hasCur and hasNext are set.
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
  // Must be cleared whenever cur changes, or an old picture would be returned for the new frame.
  std::shared_ptr<PixelBuffer> converted;  // cur as BGRA
  std::shared_ptr<PixelBufferPool> pool;
  SwsPtr sws;
  int swsW = 0, swsH = 0, swsFormat = -1;
  int64_t frameStep = 1;  // one frame in stream time base (estimate)
  // origin plus the stated duration; AV_NOPTS_VALUE, when no duration is stated, turns the
  // truncation check off.
  int64_t expectedEnd = AV_NOPTS_VALUE;
  int64_t origin = 0;  // the stream timestamp of track time zero (its first decoded frame)
  int seeks = 0;
  int decoded = 0;

  // Decodes the next frame into `out`. 1: a frame, 0: end of stream, <0: error.
  int decodeInto(AVFrame* out, core::Error* error);
  bool seekTo(int64_t ts);
  bool convertCurrent(core::Error* error);
};

// Asks the decoder for a frame first and feeds it one packet only when it wants input, since one
// packet may yield no frame or several. Receive and send errors share one counter, which starts
// afresh on each call: 64 are tolerated and the next one ends the call.
int VideoTrackDecoder::Impl::decodeInto(AVFrame* out, core::Error* error) {
  int failures = 0;
  for (;;) {
    int err = avcodec_receive_frame(codec.get(), out);
    if (err == 0) {
      int64_t pts = out->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) pts = out->pts;
      // A frame without any timestamp is placed one step after the current frame: curPts 6000 with
      // a step of 3000 gives 9000. Without a current frame it gets 0.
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
        // The null packet starts draining, so frames the decoder held back for reordering still
        // come out before it reports the end.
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

// Tries to land at or before ts, then falls back to a plain backward seek, and last to timestamp 0
// on any frame. The state below is reset whatever the outcome.
bool VideoTrackDecoder::Impl::seekTo(int64_t ts) {
  ++seeks;
  int err = avformat_seek_file(format.get(), streamIndex, INT64_MIN, ts, ts, 0);
  if (err < 0) err = av_seek_frame(format.get(), streamIndex, ts, AVSEEK_FLAG_BACKWARD);
  if (err < 0) err = av_seek_frame(format.get(), streamIndex, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
  // Without the flush, frames from before the jump could still come out after it.
  avcodec_flush_buffers(codec.get());
  hasCur = hasNext = false;
  demuxEnded = eof = false;
  converted.reset();
  // The next frame need no longer be the stream's first, so it must not be recorded as firstPts.
  atStart = false;
  return err >= 0;
}

// Converts cur at most once and keeps the result. The pool and scaler are rebuilt when the frame
// size changes, and the scaler also when the pixel format does, as either can happen in
// mid-stream.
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
      // Output is full range; 0 and the two 1 << 16 values are neutral brightness, contrast and
      // saturation. Only frames tagged BT.709 use its coefficients, the rest use swscale's
      // default.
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
  // sws_scale_frame allocates its own output when the target has no buffer reference, and the
  // pixels would then miss the pooled buffer.
  dst->buf[0] = av_buffer_create(
      out->baseAddress(), out->dataSize(), [](void*, uint8_t*) {}, nullptr, 0);
  int err = dst->buf[0] ? sws_scale_frame(sws.get(), dst, f) : AVERROR(ENOMEM);
  av_frame_unref(dst);
  if (err < 0) {
    if (error) *error = makeMediaError(kMediaErrorDecodeFailed, "cannot convert a frame of " + path);
    return false;
  }
  // Stored only on success, so a failed conversion is tried again on the next call.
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
  // Lets the demuxer skip the other streams; decodeInto still drops any of their packets that come
  // through.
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
  // Zero lets FFmpeg choose the thread count. These fields must be set before avcodec_open2.
  impl->codec->thread_count = 0;
  impl->codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  impl->codec->pkt_timebase = impl->stream->time_base;
  if (avcodec_open2(impl->codec.get(), decoder, nullptr) < 0) {
    if (error) *error = makeMediaError(kMediaErrorDecodeFailed, "cannot open the decoder for " + path);
    return nullptr;
  }
  AVRational rate = impl->stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = av_guess_frame_rate(impl->format.get(), impl->stream, nullptr);
  // One frame's duration in stream units: 25 fps in a 1/90000 base gives 3600. The minimum of 1
  // covers bases too coarse to express a frame.
  if (rate.num > 0 && rate.den > 0)
    impl->frameStep = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), impl->stream->time_base));
  // Only a positive start shifts track time; a negative or unknown one leaves origin at 0.
  if (impl->stream->start_time != AV_NOPTS_VALUE && impl->stream->start_time > 0)
    impl->origin = impl->stream->start_time;
  if (impl->stream->duration > 0) impl->expectedEnd = impl->origin + impl->stream->duration;
  for (auto* f : {impl->cur.get(), impl->next.get(), impl->dstFrame.get()})
    if (!f) return nullptr;
  if (!impl->packet) return nullptr;
  return std::unique_ptr<VideoTrackDecoder>(new VideoTrackDecoder(std::move(impl)));
}

// Size stated by the stream parameters; returned buffers take the size of the decoded frame
// instead.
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
  int64_t ts = streamTimestamp(t, tb) + d.origin;

  // Seek only on jumps: backwards, or forwards past the next key frame.
  bool seek = false;
  // A time before the stream's first frame shows that frame; no seek can do better.
  if (d.hasCur && ts < d.curPts && !(d.atStart && d.curPts == d.firstPts)) seek = true;
  // The furthest point decoded so far. INT64_MIN marks a newly opened stream, and 0 stands in when
  // a seek left no frame.
  int64_t position = d.hasNext ? d.nextPts : d.hasCur ? d.curPts : (d.atStart ? INT64_MIN : 0);
  if (!seek && ts > position) {
    int entry = av_index_search_timestamp(d.stream, ts, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* key = entry >= 0 ? avformat_index_get_entry(d.stream, entry) : nullptr;
    if (key) {
      // Seeking pays only if a key frame lies beyond what plain reading reaches next. At position
      // 9000 with step 3000, a key frame at 45000 causes a seek, one at 12000 does not. On the
      // first read, a key frame at 0 or earlier needs none.
      seek = key->timestamp > position + d.frameStep && (d.hasCur || key->timestamp > 0);
    } else if (position != INT64_MIN) {
      seek = ts - position > av_rescale_q(2, AVRational{1, 1}, tb);  // no index: a 2 s jump
    }
  }
  if (seek) d.seekTo(ts);

  // With frames at 0, 3000 and 6000 and ts 4000, cur becomes 0, then 3000, and the loop stops with
  // 6000 waiting in next. The first frame is taken even if it starts after ts.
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
      // Swapping the pointers reuses the old current frame as the next decode target.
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
    // Two frames of slack absorb estimated steps. With step 3000, last frame 30000 and expected
    // end 90000, ts 36000 still gets the last frame, while 40000 fails.
    if (error) *error = makeMediaError(kMediaErrorDecodeFailed, "video data of " + d.path + " ends early (truncated?)");
    return nullptr;
  }
  if (!d.convertCurrent(error)) return nullptr;
  if (actualTime) *actualTime = timeFromStream(d.curPts - d.origin, tb);
  // Later calls within the same frame's interval return this same buffer, so a caller that draws
  // into it changes what they get.
  return d.converted;
}

}  // namespace media
