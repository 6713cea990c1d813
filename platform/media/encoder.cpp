/*
 * Encodes pixel buffers to H.264 and float samples to AAC with FFmpeg and muxes them into an MP4,
 * MOV or M4A file. open() checks the settings, creates a temporary file and writes the header; the
 * append calls convert, encode and mux as data arrives; finish() flushes the encoders, writes the
 * trailer and moves the temporary into place. Everything in between lives in Impl, where the first
 * write or encoder failure is kept and makes later calls fail with the same error. Ending by
 * abort(), destruction or a failed finish() discards the temporary.
 */
#include "platform/media/encoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/core/log.h"
#include "platform/core/pending_file.h"
#include "platform/media/video_ffmpeg.h"
#include "platform/media/asset.h"
#include "platform/media/row_band_pool.h"

namespace media {

namespace {

// Reports an error without recording it in Impl, so a rejected argument leaves an open encoder
// usable. Impl::fail() is the lasting kind.
void setError(core::Error* error, int code, std::string message) {
  if (error) *error = makeMediaError(code, std::move(message));
}

// Euclid's algorithm: (1000, 600) goes to (600, 400), (400, 200), (200, 0) and returns 200.
int64_t gcd64(int64_t a, int64_t b) {
  while (b) {
    int64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Short names and the platform's file type identifiers both select the container.
const char* muxerForFileType(const std::string& t) {
  if (t == "mp4" || t == "public.mpeg-4") return "mp4";
  if (t == "mov" || t == "com.apple.quicktime-movie") return "mov";
  if (t == "m4a" || t == "com.apple.m4a-audio") return "ipod";
  return nullptr;
}

}  // namespace

// Owns every FFmpeg object of one movie. Video times are kept in ticks of vtb and audio times in
// samples, until writePacket() converts them to the stream's time base.
struct MovieEncoder::Impl {
  EncoderSettings settings;
  std::string path;  // the temporary being written
  std::unique_ptr<core::PendingFile> pending;
  std::unique_ptr<RowBandPool> bandPool;  // made on the first frame that is worth splitting
  AVFormatContext* fmt = nullptr;
  AVCodecContext* venc = nullptr;
  AVStream* vst = nullptr;
  AVCodecContext* aenc = nullptr;
  AVStream* ast = nullptr;
  AVFrame* vframe = nullptr;  // yuv420p, reused for every frame
  AVFrame* src = nullptr;     // wraps the caller's pixels without copying
  AVFrame* aframe = nullptr;  // fltp, one encoder frame
  AVPacket* pkt = nullptr;
  AVPacket* held = nullptr;  // last video packet; written when the next arrives or at finish
  bool hasHeld = false;
  // At finish: the packets still to write, so that the last frame can get its length.
  bool collecting = false;
  // Owned packets in decoding order; release() frees them.
  std::vector<AVPacket*> tail;
  SwsContext* sws = nullptr;
  int swsW = 0, swsH = 0;
  AVPixelFormat swsFmt = AV_PIX_FMT_NONE;
  int encW = 0, encH = 0;
  AVRational vtb{1, 600};
  // INT64_MIN means that no frame has been accepted yet.
  int64_t lastPts = INT64_MIN;
  int64_t frameTicks = 1;
  // In vtb ticks. While unset, the last frame keeps the nominal length frameTicks.
  std::optional<int64_t> endPts;
  // Samples per channel already waiting in aframe; it returns to 0 when the frame is sent.
  int aFill = 0;
  int64_t aPts = 0;
  bool open = false;    // between a successful open and finish/abort
  bool failed = false;  // a write failed; finish will report it
  core::Error failure;
  // Counts packets that came out of the video encoder, including the one still held, so it can lag
  // behind the frames appended.
  int64_t framesWritten = 0;

  ~Impl() { release(); }

  // Can run more than once, since each pointer is null after it is freed: finish() calls it and
  // the destructor does again. It closes the output but leaves the temporary on disk; that is
  // removeFile()'s job.
  void release() {
    if (sws) sws_freeContext(sws);
    sws = nullptr;
    av_frame_free(&vframe);
    av_frame_free(&src);
    av_frame_free(&aframe);
    av_packet_free(&pkt);
    av_packet_free(&held);
    hasHeld = false;
    for (AVPacket*& p : tail) av_packet_free(&p);
    tail.clear();
    avcodec_free_context(&venc);
    avcodec_free_context(&aenc);
    if (fmt) {
      if (fmt->pb) avio_closep(&fmt->pb);
      avformat_free_context(fmt);
      fmt = nullptr;
    }
  }

  // Only the first failure is stored, and every call hands back the stored one. An append after a
  // failed finish() therefore reports the original cause, not that the encoder is closed.
  bool fail(core::Error* error, int code, std::string message) {
    if (!failed) {
      failed = true;
      failure = makeMediaError(code, message);
    }
    if (error) *error = failure;
    return false;
  }

  bool writePacket(AVPacket* p, AVCodecContext* enc, AVStream* st, core::Error* error) {
    // The muxer may choose another time base for the stream when the header is written, so
    // timestamps are converted here: 20 ticks of 1/600 become 3000 of 1/90000.
    av_packet_rescale_ts(p, enc->time_base, st->time_base);
    p->stream_index = st->index;
    // Takes over the packet's reference and leaves the packet blank, so callers can reuse held and
    // pkt straight away.
    int ret = av_interleaved_write_frame(fmt, p);
    if (ret < 0) return fail(error, kMediaErrorCannotWrite, "cannot write the movie: " + detail::averrorString(ret));
    return true;
  }

  // Video packets are held back by one so the last one can get the right duration.
  bool drainVideo(core::Error* error) {
    for (;;) {
      int ret = avcodec_receive_packet(venc, pkt);
      // Neither is a failure: EAGAIN means the encoder wants more input, EOF that a flush is
      // complete.
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
      if (ret < 0) return fail(error, kMediaErrorCannotWrite, "video encoder failed: " + detail::averrorString(ret));
      pkt->duration = frameTicks;
      ++framesWritten;
      // pkt is reused on each pass, so during the final flush its contents move to a packet of
      // their own. Nothing is written until finish() knows which frame is last.
      if (collecting) {
        AVPacket* p = av_packet_alloc();
        if (!p) return fail(error, kMediaErrorCannotWrite, "out of memory");
        av_packet_move_ref(p, pkt);
        tail.push_back(p);
        continue;
      }
      // With packets A, B, C: A is held, B's arrival writes A, C's writes B, and C stays held for
      // finish(). The old packet has to go out first because the move below needs held to be
      // blank.
      if (hasHeld && !writePacket(held, venc, vst, error)) {
        av_packet_unref(pkt);
        return false;
      }
      av_packet_move_ref(held, pkt);
      hasHeld = true;
    }
  }

  bool drainAudio(core::Error* error) {
    for (;;) {
      int ret = avcodec_receive_packet(aenc, pkt);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
      if (ret < 0) return fail(error, kMediaErrorCannotWrite, "audio encoder failed: " + detail::averrorString(ret));
      if (!writePacket(pkt, aenc, ast, error)) return false;
    }
  }

  // Sends the samples gathered so far, then starts the next frame. The pts counts samples, so full
  // 1024-sample frames start at 0, 1024, 2048. Only finish() sends a short frame, as encoders with
  // a fixed frame size accept one only at the end.
  bool sendAudioFrame(core::Error* error) {
    aframe->nb_samples = aFill;
    aframe->pts = aPts;
    aPts += aFill;
    aFill = 0;
    int ret = avcodec_send_frame(aenc, aframe);
    if (ret < 0)
      return fail(error, kMediaErrorCannotWrite, "audio encoder refused a frame: " + detail::averrorString(ret));
    return drainAudio(error);
  }

  // Call after release(), so that the temporary is closed before it is discarded.
  void removeFile() {
    if (pending) pending->discard();
  }
};

MovieEncoder::MovieEncoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// An encoder dropped without finish() leaves no movie behind.
MovieEncoder::~MovieEncoder() {
  if (impl_ && impl_->open) abort();
}

const EncoderSettings& MovieEncoder::settings() const { return impl_->settings; }
int64_t MovieEncoder::videoFramesWritten() const { return impl_->framesWritten; }
int MovieEncoder::encodedWidth() const { return impl_->encW; }
int MovieEncoder::encodedHeight() const { return impl_->encH; }

// Arguments are checked before the temporary is created, so bad settings touch nothing on disk.
// Once it exists, failures go through bail(), which closes and discards it.
std::unique_ptr<MovieEncoder> MovieEncoder::open(const std::string& path, const EncoderSettings& settings,
                                                 core::Error* error) {
  const EncoderSettings& s = settings;
  detail::quietFFmpegLogs();
  if (path.empty()) {
    setError(error, kMediaErrorInvalidArgument, "no output path");
    return nullptr;
  }
  // Both sizes must be zero: 0x0 with audio makes a sound-only file, while 0x720, or 0x0 without
  // audio, is rejected below.
  const bool audioOnly = s.width == 0 && s.height == 0 && s.hasAudio;
  if (!audioOnly && (s.width <= 0 || s.height <= 0 || s.width > 16384 || s.height > 16384)) {
    setError(error, kMediaErrorInvalidArgument, fmt::format("invalid video size {}x{}", s.width, s.height));
    return nullptr;
  }
  // Required for sound-only files too, because the time base is computed from it in either case.
  if (!s.frameDuration.isNumeric() || s.frameDuration.value <= 0) {
    setError(error, kMediaErrorInvalidArgument, "invalid frame duration");
    return nullptr;
  }
  if (s.hasAudio && (s.sampleRate <= 0 || s.channels < 1 || s.channels > 8)) {
    setError(error, kMediaErrorInvalidArgument, "invalid audio format");
    return nullptr;
  }
  const char* muxer = muxerForFileType(s.fileType);
  if (!muxer) {
    setError(error, kMediaErrorInvalidArgument, "unknown file type \"" + s.fileType + "\"");
    return nullptr;
  }

  auto impl = std::make_unique<Impl>();
  impl->settings = s;
  Impl& m = *impl;

  // The movie is written to a temporary sibling and moved into place by finish(): a killed
  // export leaves no half-written file at the path, only a temporary the next writer sweeps.
  core::Error fileError;
  m.pending = core::PendingFile::create(
      path, s.failIfExists ? core::PendingFile::Existing::Fail : core::PendingFile::Existing::Replace, &fileError);
  if (!m.pending) {
    setError(error, kMediaErrorCannotWrite, fileError.message);
    return nullptr;
  }
  m.path = m.pending->temporaryPath();
  auto bail = [&](int code, std::string message) -> std::unique_ptr<MovieEncoder> {
    setError(error, code, std::move(message));
    m.release();
    m.removeFile();
    return nullptr;
  };

  // The muxer is passed by name, so the extension of the temporary path plays no part in choosing
  // the container.
  int ret = avformat_alloc_output_context2(&m.fmt, nullptr, muxer, m.path.c_str());
  if (ret < 0 || !m.fmt) return bail(kMediaErrorCannotWrite, "no muxer for " + s.fileType);

  // Video time base: fine enough for both the frame rate and the usual 1/600 of callers.
  int64_t ts = s.frameDuration.timescale;
  // Least common multiple of the timescale and 600, dividing first to keep the product small: 30
  // gives 600, 1000 gives 3000, 30000 stays 30000. Timescale 90001 would give 54000600, over the
  // limit, so it falls back to 90000 and times are rounded.
  int64_t l = ts / gcd64(ts, 600) * 600;
  m.vtb = AVRational{1, static_cast<int>(l <= 1000000 ? l : 90000)};
  // 1/30 s is 20 ticks of 1/600. The minimum of 1 keeps a very short frame from rounding to zero
  // length.
  m.frameTicks =
      std::max<int64_t>(1, av_rescale_q(s.frameDuration.value, AVRational{1, s.frameDuration.timescale}, m.vtb));

  const AVCodec* vcodec = audioOnly ? nullptr : avcodec_find_encoder_by_name("libx264");
  if (!audioOnly && !vcodec) return bail(kMediaErrorCannotWrite, "the H.264 encoder is not available");
  if (vcodec) {
    m.venc = avcodec_alloc_context3(vcodec);
    // 4:2:0 chroma has half the size in each direction, so odd sizes round up: 1919 becomes 1920.
    // Frames of the odd size then differ from the encoder's and take the scaling path.
    m.encW = (s.width + 1) & ~1;
    m.encH = (s.height + 1) & ~1;
    m.venc->width = m.encW;
    m.venc->height = m.encH;
    m.venc->pix_fmt = AV_PIX_FMT_YUV420P;
    m.venc->time_base = m.vtb;
    m.venc->framerate = AVRational{s.frameDuration.timescale, static_cast<int>(s.frameDuration.value)};
    m.venc->sample_aspect_ratio = AVRational{1, 1};
    m.venc->colorspace = AVCOL_SPC_SMPTE170M;  // what swscale's default conversion produces
    m.venc->color_range = AVCOL_RANGE_MPEG;
    m.venc->thread_count = 0;
    // A negative value leaves the encoder's own default in place.
    if (s.maxBFrames >= 0) m.venc->max_b_frames = s.maxBFrames;
    // Such containers keep the codec headers once in the file header instead of in the packets.
    // The flag has to be set before avcodec_open2().
    if (m.fmt->oformat->flags & AVFMT_GLOBALHEADER) m.venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(m.venc->priv_data, "preset", s.x264Preset.c_str(), 0);
    av_opt_set_int(m.venc->priv_data, "crf", s.crf, 0);
    ret = avcodec_open2(m.venc, vcodec, nullptr);
    if (ret < 0) return bail(kMediaErrorCannotWrite, "cannot open the H.264 encoder: " + detail::averrorString(ret));
    m.vst = avformat_new_stream(m.fmt, nullptr);
    if (!m.vst) return bail(kMediaErrorCannotWrite, "cannot add the video stream");
    m.vst->time_base = m.vtb;
    // Copied after the encoder is open, because only then does the context hold the codec headers
    // the muxer needs.
    avcodec_parameters_from_context(m.vst->codecpar, m.venc);
  }

  if (s.hasAudio) {
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!acodec) return bail(kMediaErrorCannotWrite, "the AAC encoder is not available");
    m.aenc = avcodec_alloc_context3(acodec);
    m.aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m.aenc->sample_rate = s.sampleRate;
    av_channel_layout_default(&m.aenc->ch_layout, s.channels);
    m.aenc->bit_rate = s.audioBitRate;
    m.aenc->time_base = AVRational{1, s.sampleRate};
    if (m.fmt->oformat->flags & AVFMT_GLOBALHEADER) m.aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ret = avcodec_open2(m.aenc, acodec, nullptr);
    if (ret < 0) return bail(kMediaErrorCannotWrite, "cannot open the AAC encoder: " + detail::averrorString(ret));
    m.ast = avformat_new_stream(m.fmt, nullptr);
    if (!m.ast) return bail(kMediaErrorCannotWrite, "cannot add the audio stream");
    m.ast->time_base = m.aenc->time_base;
    avcodec_parameters_from_context(m.ast->codecpar, m.aenc);
    m.aframe = av_frame_alloc();
    m.aframe->format = AV_SAMPLE_FMT_FLTP;
    m.aframe->sample_rate = s.sampleRate;
    av_channel_layout_copy(&m.aframe->ch_layout, &m.aenc->ch_layout);
    // frame_size is known once the encoder is open; 0 means it takes any size, and then 1024 is
    // used. appendAudio() applies the same rule, so its writes fit this buffer.
    m.aframe->nb_samples = m.aenc->frame_size > 0 ? m.aenc->frame_size : 1024;
    if (av_frame_get_buffer(m.aframe, 0) < 0) return bail(kMediaErrorCannotWrite, "out of memory");
  }

  if (m.venc) {
    m.vframe = av_frame_alloc();
    m.vframe->format = AV_PIX_FMT_YUV420P;
    m.vframe->width = m.encW;
    m.vframe->height = m.encH;
    if (av_frame_get_buffer(m.vframe, 0) < 0) return bail(kMediaErrorCannotWrite, "out of memory");
  }
  m.src = av_frame_alloc();
  m.pkt = av_packet_alloc();
  m.held = av_packet_alloc();

  ret = avio_open(&m.fmt->pb, m.path.c_str(), AVIO_FLAG_WRITE);
  if (ret < 0) return bail(kMediaErrorCannotWrite, "cannot open " + path + ": " + detail::averrorString(ret));
  AVDictionary* opts = nullptr;
  // Makes the trailer step move the index ahead of the media data, so playback can start before
  // the whole file has been read.
  if (s.faststart) av_dict_set(&opts, "movflags", "+faststart", 0);
  ret = avformat_write_header(m.fmt, &opts);
  av_dict_free(&opts);
  if (ret < 0) return bail(kMediaErrorCannotWrite, "cannot write the movie header: " + detail::averrorString(ret));
  // Set last: only a fully opened encoder is one that the destructor has to abort.
  m.open = true;
  return std::unique_ptr<MovieEncoder>(new MovieEncoder(std::move(impl)));
}

// A bad time, an empty buffer or a missing video track rejects just this call, and the caller may
// go on with the next frame. Conversion and encoder failures last.
bool MovieEncoder::appendVideo(const PixelBuffer& frame, core::Time presentationTime, core::Error* error) {
  Impl& m = *impl_;
  if (!m.open) return m.fail(error, kMediaErrorCannotWrite, "the encoder is not open");
  if (m.failed) {
    if (error) *error = m.failure;
    return false;
  }
  if (!m.venc) {
    setError(error, kMediaErrorInvalidArgument, "the file has no video track");
    return false;
  }
  if (!presentationTime.isNumeric()) {
    setError(error, kMediaErrorInvalidArgument, "invalid presentation time");
    return false;
  }
  if (frame.width() <= 0 || frame.height() <= 0 || !frame.baseAddress()) {
    setError(error, kMediaErrorInvalidArgument, "empty pixel buffer");
    return false;
  }
  int64_t pts = av_rescale_q_rnd(presentationTime.value, AVRational{1, presentationTime.timescale}, m.vtb,
                                 static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
  // Compared after rounding, so two different times can collide: with 1/600 ticks, 0.0333 s and
  // 0.0334 s both become 20 and the second is rejected.
  if (m.lastPts != INT64_MIN && pts <= m.lastPts) {
    setError(error, kMediaErrorInvalidArgument,
             fmt::format("frame at {} is not after the previous frame", core::describe(presentationTime)));
    return false;
  }

  AVPixelFormat srcFmt = frame.format() == PixelFormat::ARGB32 ? AV_PIX_FMT_ARGB : AV_PIX_FMT_BGRA;
  if (frame.width() == m.encW && frame.height() == m.encH) {
    // Same size: the direct converter is several times cheaper than swscale's generic path,
    // and row bands on a few threads keep it off the encoder's critical path.
    int ret = av_frame_make_writable(m.vframe);
    if (ret < 0) return m.fail(error, kMediaErrorCannotWrite, "out of memory");
    convertInBands(m, frame, m.vframe);
  } else if (!convertScaled(m, frame, srcFmt, error)) {
    return false;
  }
  m.vframe->pts = pts;
  int ret = avcodec_send_frame(m.venc, m.vframe);
  if (ret < 0)
    return m.fail(error, kMediaErrorCannotWrite, "video encoder refused a frame: " + detail::averrorString(ret));
  // Moves on only when the encoder took the frame, so a rejected one does not block its time.
  m.lastPts = pts;
  return m.drainVideo(error);
}

void MovieEncoder::convertInBands(Impl& m, const PixelBuffer& frame, AVFrame* dst) {
  uint8_t* const planes[3] = {dst->data[0], dst->data[1], dst->data[2]};
  const int strides[3] = {dst->linesize[0], dst->linesize[1], dst->linesize[2]};
  const int h = frame.height();
  // One band per 256 rows, from 1 to 4: 200 rows give 1, 720 give 2, 1080 give 4.
  const int bands = std::clamp(h / 256, 1, 4);
  // Two picture rows share a chroma row, so an odd start would let two bands write the same one.
  // For 1090 rows, 273 rounds up to 274 and the bands start at 0, 274, 548 and 822, the last one
  // cut at 1090.
  const int bandRows = ((h + bands - 1) / bands + 1) & ~1;  // even band starts
  auto convertBand = [&](int b) {
    const int begin = b * bandRows;
    const int end = std::min(h, begin + bandRows);
    if (begin < end) convertToYUV420P(frame, planes, strides, begin, end);
  };
  if (bands == 1) return convertBand(0);
  if (!m.bandPool) m.bandPool = std::make_unique<RowBandPool>(3);
  // The lambda refers to locals of this call and the encoder reads dst right afterwards, so this
  // relies on run() returning only when all bands are done.
  m.bandPool->run(bands, convertBand);
}

bool MovieEncoder::convertScaled(Impl& m, const PixelBuffer& frame, int srcFmtInt, core::Error* error) {
  const AVPixelFormat srcFmt = static_cast<AVPixelFormat>(srcFmtInt);
  // The scaler is kept between frames and rebuilt when the source size or format changes; the
  // output size is fixed for the whole movie.
  if (!m.sws || m.swsW != frame.width() || m.swsH != frame.height() || m.swsFmt != srcFmt) {
    if (m.sws) sws_freeContext(m.sws);
    m.sws = sws_alloc_context();
    av_opt_set_int(m.sws, "srcw", frame.width(), 0);
    av_opt_set_int(m.sws, "srch", frame.height(), 0);
    av_opt_set_int(m.sws, "src_format", srcFmt, 0);
    av_opt_set_int(m.sws, "dstw", m.encW, 0);
    av_opt_set_int(m.sws, "dsth", m.encH, 0);
    av_opt_set_int(m.sws, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(m.sws, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(m.sws, "threads", 0, 0);  // slice threads, one per core
    if (sws_init_context(m.sws, nullptr, nullptr) < 0) {
      sws_freeContext(m.sws);
      // Left null so that no later call takes the freed context for a usable one.
      m.sws = nullptr;
      return m.fail(error, kMediaErrorCannotWrite, "cannot convert the pixel buffer");
    }
    m.swsW = frame.width();
    m.swsH = frame.height();
    m.swsFmt = srcFmt;
  }

  // The encoder may still hold the previous picture; this only copies when it does.
  int ret = av_frame_make_writable(m.vframe);
  if (ret < 0) return m.fail(error, kMediaErrorCannotWrite, "out of memory");

  av_frame_unref(m.src);
  m.src->format = srcFmt;
  m.src->width = frame.width();
  m.src->height = frame.height();
  m.src->data[0] = const_cast<uint8_t*>(frame.baseAddress());
  m.src->linesize[0] = static_cast<int>(frame.bytesPerRow());
  // With a buffer attached, the scaler can take a reference to the source instead of copying it.
  // The empty free callback leaves the pixels with the caller, who must keep them alive until this
  // call returns.
  m.src->buf[0] = av_buffer_create(
      m.src->data[0], frame.dataSize(), [](void*, uint8_t*) {}, nullptr, AV_BUFFER_FLAG_READONLY);
  if (!m.src->buf[0]) return m.fail(error, kMediaErrorCannotWrite, "out of memory");
  ret = sws_scale_frame(m.sws, m.vframe, m.src);
  av_frame_unref(m.src);
  if (ret < 0) return m.fail(error, kMediaErrorCannotWrite, "pixel conversion failed: " + detail::averrorString(ret));
  return true;
}

// `frames` counts samples per channel, so the input holds frames * channels floats. Whatever does
// not fill an encoder frame waits: with 1024-sample frames, 1500 samples send one and keep 476,
// and 600 more send another and keep 52.
bool MovieEncoder::appendAudio(const float* interleaved, int frames, core::Error* error) {
  Impl& m = *impl_;
  if (!m.open) return m.fail(error, kMediaErrorCannotWrite, "the encoder is not open");
  if (m.failed) {
    if (error) *error = m.failure;
    return false;
  }
  if (!m.aenc) {
    setError(error, kMediaErrorInvalidArgument, "the movie has no audio track");
    return false;
  }
  if (frames <= 0) return true;
  if (!interleaved) {
    setError(error, kMediaErrorInvalidArgument, "no samples");
    return false;
  }
  const int ch = m.settings.channels;
  const int frameSize = m.aenc->frame_size > 0 ? m.aenc->frame_size : 1024;
  int done = 0;
  while (done < frames) {
    if (m.aFill == 0) {
      // The encoder may still refer to the frame just sent. The full size is restored first
      // because a copy made by the next call is sized by nb_samples.
      m.aframe->nb_samples = frameSize;
      if (av_frame_make_writable(m.aframe) < 0) return m.fail(error, kMediaErrorCannotWrite, "out of memory");
    }
    int n = std::min(frames - done, frameSize - m.aFill);
    const float* in = interleaved + static_cast<ptrdiff_t>(done) * ch;
    for (int c = 0; c < ch; ++c) {
      float* out = reinterpret_cast<float*>(m.aframe->extended_data[c]) + m.aFill;
      // Splits interleaved input into one plane per channel: in stereo, sample 3 of the right
      // channel is in[7].
      for (int i = 0; i < n; ++i) out[i] = std::clamp(in[i * ch + c], -1.0f, 1.0f);
    }
    m.aFill += n;
    done += n;
    if (m.aFill == frameSize && !m.sendAudioFrame(error)) return false;
  }
  return true;
}

// Takes effect in finish() and touches only the last video frame; audio is not cut. A later call
// replaces the earlier time, and a non-numeric time is ignored.
void MovieEncoder::setEndTime(core::Time end) {
  Impl& m = *impl_;
  if (!end.isNumeric()) return;
  m.endPts = av_rescale_q_rnd(end.value, AVRational{1, end.timescale}, m.vtb,
                              static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

bool MovieEncoder::finish(core::Error* error) {
  Impl& m = *impl_;
  if (!m.open) {
    setError(error, kMediaErrorCannotWrite, "the encoder is not open");
    return false;
  }
  bool ok = !m.failed;
  if (ok && m.aenc) {
    if (m.aFill > 0) ok = m.sendAudioFrame(error);
    if (ok) {
      // A null frame tells the encoder that the input has ended, so it gives up the packets it
      // still buffers.
      int ret = avcodec_send_frame(m.aenc, nullptr);
      ok = ret >= 0 ? m.drainAudio(error) : m.fail(error, kMediaErrorCannotWrite, "audio flush failed");
    }
  }
  if (ok && m.venc) {
    // The last frame (highest time) is among the held packet and what the flush brings, also
    // with B-frames; its length decides the movie's end.
    m.collecting = true;
    // The held packet was encoded before anything the flush brings, so it goes first to keep the
    // tail in decoding order.
    if (m.hasHeld) {
      AVPacket* p = av_packet_alloc();
      av_packet_move_ref(p, m.held);
      m.tail.push_back(p);
      m.hasHeld = false;
    }
    int ret = avcodec_send_frame(m.venc, nullptr);
    ok = ret >= 0 ? m.drainVideo(error) : m.fail(error, kMediaErrorCannotWrite, "video flush failed");
  }
  if (ok && !m.tail.empty()) {
    // With B-frames the last packet need not be the last picture: for times 0, 60, 20, 40 in
    // decoding order, the second one ends the movie.
    AVPacket* last = *std::max_element(m.tail.begin(), m.tail.end(),
                                       [](const AVPacket* a, const AVPacket* b) { return a->pts < b->pts; });
    // If the last frame is at 1180 and the end at 1230, it lasts 50 ticks instead of the nominal
    // 20. An end at or before the last frame changes nothing.
    if (m.endPts && *m.endPts > last->pts) last->duration = *m.endPts - last->pts;
    for (AVPacket* p : m.tail) {
      if (ok) ok = m.writePacket(p, m.venc, m.vst, error);
    }
  }
  if (ok && m.venc && m.framesWritten == 0) ok = m.fail(error, kMediaErrorCannotWrite, "no video frame was written");
  if (ok) {
    int ret = av_write_trailer(m.fmt);
    if (ret < 0) ok = m.fail(error, kMediaErrorCannotWrite, "cannot finish the movie: " + detail::averrorString(ret));
  }
  // Closing writes out buffered data and can fail, for example on a full disk, so it comes before
  // the commit, while the destination is still untouched.
  if (ok && m.fmt->pb) {
    int ret = avio_closep(&m.fmt->pb);
    if (ret < 0) ok = m.fail(error, kMediaErrorCannotWrite, "cannot close the movie: " + detail::averrorString(ret));
  }
  if (ok) {
    core::Error moveError;
    if (!m.pending->commit(&moveError)) ok = m.fail(error, kMediaErrorCannotWrite, moveError.message);
  }
  // After an earlier append failure the steps above were skipped and did not set the error, so the
  // stored one is handed out here.
  if (!ok && error) *error = m.failure;
  m.open = false;
  m.release();
  if (!ok) {
    core::log("MovieEncoder => {}", m.failure.describe());
    m.removeFile();
  }
  return ok;
}

// After finish() or a first abort() the encoder is no longer open, so the pending file is left
// alone and the call has no further effect.
void MovieEncoder::abort() {
  Impl& m = *impl_;
  bool wasOpen = m.open;
  m.open = false;
  m.release();
  if (wasOpen) m.removeFile();
}

}  // namespace media
