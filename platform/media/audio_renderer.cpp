/*
 * Mixes the audio tracks of an asset into one interleaved float stream at a fixed rate and channel
 * count. The constructor turns each track into segments sorted by output frame; read() asks fill()
 * for a block of each track and adds it at that track's volume. fill() writes silence where
 * nothing plays, and elsewhere calls position() when the decoder is not at the wanted frame and
 * produce() to take samples from a fifo that decodeMore() and pushFrame() refill. Each track has
 * its own decoder, so reading on within a segment needs no seek. Seeking just moves the shared
 * position, and fill() notices the jump because nextOut no longer matches.
 */
#include "platform/media/audio_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/core/log.h"
#include "platform/media/video_ffmpeg.h"
#include "platform/media/composition.h"

namespace media {

namespace {

// Covers the output frames from outStart up to but not including outEnd. An output frame maps to
// source time srcStart + (frame - outStart) / rate * ratio: with ratio 2, the frame half a second
// into the segment plays what lies 1 second after srcStart.
struct Segment {
  bool empty = true;
  std::string path;
  int stream = -1;
  double srcStart = 0;   // seconds in the source track, from its first decoded sample
  double srcOrigin = 0;  // stream time of that first sample, in seconds
  double ratio = 1;      // source seconds per composition second
  int64_t outStart = 0;  // output frames, composition time
  int64_t outEnd = 0;
};

// One audio track: its segments and the decoder that is currently positioned in one of them.
struct TrackState {
  std::vector<Segment> segments;
  std::shared_ptr<const MutableAudioMixInputParameters> params;
  std::string label;

  std::string openPath;
  int openStream = -1;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  AVStream* st = nullptr;
  SwrContext* swr = nullptr;
  int swrOutRate = 0;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;

  std::vector<float> fifo;  // resampled, interleaved, not yet delivered
  size_t fifoRead = 0;      // in samples
  int curSeg = -1;
  // Starts at -1, which matches no output frame, so the first block that needs sound calls
  // position().
  int64_t nextOut = -1;  // the output frame the pipeline delivers next
  double skipUntil = 0;  // stream seconds; earlier input is dropped after a seek
  bool skipping = false;
  // True until position() succeeds, so produce() gives silence rather than reading through decoder
  // pointers that are still null.
  bool eof = true;
  bool loggedDecodeError = false;
  std::vector<float> block;

  ~TrackState() { closeDecoder(); }

  // Can run on a half-opened decoder. The fifo and curSeg are left alone; position() sets them
  // anew.
  void closeDecoder() {
    swr_free(&swr);
    avcodec_free_context(&dec);
    if (fmt) avformat_close_input(&fmt);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    st = nullptr;
    openPath.clear();
    openStream = -1;
    swrOutRate = 0;
  }
};

// Compares file, stream, speed and the output edges. Whether the source times also meet is checked
// in position(), which knows the sample rate.
bool contiguous(const Segment& a, const Segment& b) {
  if (a.empty || b.empty || a.path != b.path || a.stream != b.stream || a.outEnd != b.outStart) return false;
  return std::abs(a.ratio - b.ratio) <= 1e-9;
}

}  // namespace

struct AudioRenderer::Impl {
  int sampleRate = 44100;
  int channels = 2;
  int64_t total = 0;
  int64_t pos = 0;
  std::vector<std::unique_ptr<TrackState>> tracks;

  bool openDecoder(TrackState& t, const Segment& s, core::Error* error);
  bool configureResampler(TrackState& t, const Segment& s, core::Error* error);
  bool position(TrackState& t, int segIndex, int64_t out, core::Error* error);
  void decodeMore(TrackState& t);
  void pushFrame(TrackState& t, AVFrame* f);
  void produce(TrackState& t, float* out, int64_t frames);
  bool fill(TrackState& t, int64_t start, int frames, float* out, core::Error* error);
};

bool AudioRenderer::Impl::openDecoder(TrackState& t, const Segment& s, core::Error* error) {
  // Several segments cut from one file share the open decoder; position() then only has to seek.
  if (t.fmt && t.openPath == s.path && t.openStream == s.stream) return true;
  t.closeDecoder();
  auto fail = [&](const std::string& why) {
    if (error) *error = makeMediaError(kMediaErrorFileNotReadable, "cannot read the sound of " + s.path + ": " + why);
    t.closeDecoder();
    return false;
  };
  int ret = avformat_open_input(&t.fmt, s.path.c_str(), nullptr, nullptr);
  if (ret < 0) {
    t.fmt = nullptr;
    return fail(detail::averrorString(ret));
  }
  ret = avformat_find_stream_info(t.fmt, nullptr);
  if (ret < 0) return fail(detail::averrorString(ret));
  if (s.stream < 0 || s.stream >= static_cast<int>(t.fmt->nb_streams) ||
      t.fmt->streams[s.stream]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
    return fail("no audio stream " + std::to_string(s.stream));
  }
  t.st = t.fmt->streams[s.stream];
  // Lets the demuxer skip packets of the other streams, such as video. decodeMore() still checks
  // the index of what it gets.
  for (unsigned i = 0; i < t.fmt->nb_streams; ++i) {
    if (static_cast<int>(i) != s.stream) t.fmt->streams[i]->discard = AVDISCARD_ALL;
  }
  const AVCodec* codec = avcodec_find_decoder(t.st->codecpar->codec_id);
  if (!codec) return fail("no decoder");
  t.dec = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(t.dec, t.st->codecpar);
  // The decoder needs this time base to correct a frame's timestamp when it trims samples, and
  // pushFrame() places frames by that timestamp.
  t.dec->pkt_timebase = t.st->time_base;
  ret = avcodec_open2(t.dec, codec, nullptr);
  if (ret < 0) return fail(detail::averrorString(ret));
  if (t.dec->sample_rate <= 0 || t.dec->ch_layout.nb_channels <= 0) return fail("no sample format");
  t.pkt = av_packet_alloc();
  t.frame = av_frame_alloc();
  // Recorded only once everything is open, so the reuse check at the top does not match a failed
  // attempt.
  t.openPath = s.path;
  t.openStream = s.stream;
  return true;
}

bool AudioRenderer::Impl::configureResampler(TrackState& t, const Segment& s, core::Error* error) {
  // Varispeed: the source is resampled as if its rate were its rate times the speed.
  int outRate = static_cast<int>(std::llround(sampleRate / s.ratio));
  // At 44100 Hz the lower limit takes effect for ratios above 44.1.
  outRate = std::clamp(outRate, 1000, 4 * 192000);
  // Building a new resampler also drops the samples the old one still held from the previous
  // place.
  swr_free(&t.swr);
  AVChannelLayout inLayout{};
  if (t.dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&inLayout, t.dec->ch_layout.nb_channels);
  } else {
    av_channel_layout_copy(&inLayout, &t.dec->ch_layout);
  }
  AVChannelLayout outLayout{};
  av_channel_layout_default(&outLayout, channels);
  int ret = swr_alloc_set_opts2(&t.swr, &outLayout, AV_SAMPLE_FMT_FLT, outRate, &inLayout, t.dec->sample_fmt,
                                t.dec->sample_rate, 0, nullptr);
  if (ret >= 0 && inLayout.nb_channels == 1 && channels >= 2) {
    // Mono plays at full level on every channel, not at the -3 dB of a centre downmix.
    std::vector<double> matrix(static_cast<size_t>(channels), 1.0);
    // The matrix has one row per output channel and a single input column, hence the stride of 1.
    // It has to be set between allocation and swr_init().
    ret = swr_set_matrix(t.swr, matrix.data(), 1);
  }
  if (ret >= 0) ret = swr_init(t.swr);
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  if (ret < 0) {
    swr_free(&t.swr);
    if (error)
      *error = makeMediaError(kMediaErrorDecodeFailed, "cannot resample " + s.path + ": " + detail::averrorString(ret));
    return false;
  }
  t.swrOutRate = outRate;
  return true;
}

// Makes the next produce() deliver output frame out of the given segment, either by carrying on in
// the running decoder or by opening, seeking and arranging for the surplus to be dropped.
bool AudioRenderer::Impl::position(TrackState& t, int segIndex, int64_t out, core::Error* error) {
  const Segment& s = t.segments[static_cast<size_t>(segIndex)];
  // Crossing into a segment that continues the same source needs no seek.
  if (t.curSeg >= 0 && t.curSeg + 1 == segIndex && t.nextOut == out && t.swr &&
      contiguous(t.segments[static_cast<size_t>(t.curSeg)], s)) {
    const Segment& p = t.segments[static_cast<size_t>(t.curSeg)];
    // Source time at which the previous segment ends: from 3 s, 88200 frames at 44100 Hz and ratio
    // 1 end at 5 s. If the next one starts within one output frame of that, the fifo and the
    // resampler carry on and the join is seamless.
    double pEnd = p.srcStart + static_cast<double>(p.outEnd - p.outStart) / sampleRate * p.ratio;
    if (std::abs(pEnd - s.srcStart) < 1.0 / sampleRate) {
      t.curSeg = segIndex;
      return true;
    }
  }
  // Has to be worked out before openDecoder(), which makes the paths match.
  bool fresh = !(t.fmt && t.openPath == s.path && t.openStream == s.stream);
  if (!openDecoder(t, s, error)) return false;
  if (!configureResampler(t, s, error)) return false;
  const double srcT = s.srcStart + static_cast<double>(out - s.outStart) / sampleRate * s.ratio;
  const double streamT = srcT + s.srcOrigin;  // the timestamps of the file count from its origin
  // A file just opened already stands at its beginning, so playing from there needs no seek.
  bool atStart = fresh && srcT <= 0.0;
  if (!atStart) {
    // Transform codecs need the frame before the wanted one to decode it fully (overlap).
    constexpr double kPreroll = 0.1;
    // For 5.0 s and a time base of 1/44100 this aims at 4.9 s, tick 216090. The surplus 0.1 s is
    // decoded and then dropped by pushFrame().
    int64_t ts = static_cast<int64_t>(std::floor(std::max(0.0, streamT - kPreroll) / av_q2d(t.st->time_base)));
    int ret = av_seek_frame(t.fmt, t.st->index, ts, AVSEEK_FLAG_BACKWARD);
    // Some files have no usable key frame before the target; the second try accepts any frame.
    if (ret < 0) ret = av_seek_frame(t.fmt, t.st->index, ts, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD);
    if (ret < 0) core::log("AudioRenderer => seek failed in {}: {}", s.path, detail::averrorString(ret));
    // Clears what the decoder remembers from the old place. After the end of a file it also makes
    // the decoder accept packets again.
    avcodec_flush_buffers(t.dec);
  }
  t.fifo.clear();
  t.fifoRead = 0;
  t.skipUntil = streamT;
  t.skipping = true;
  t.eof = false;
  t.curSeg = segIndex;
  t.nextOut = out;
  return true;
}

// Cuts off what lies before skipUntil after a seek, then resamples the rest of the frame into the
// fifo.
void AudioRenderer::Impl::pushFrame(TrackState& t, AVFrame* f) {
  const uint8_t* const* in = const_cast<const uint8_t* const*>(f->extended_data);
  int n = f->nb_samples;
  uint8_t* shifted[AV_NUM_DATA_POINTERS] = {nullptr};
  if (t.skipping) {
    int64_t ts = f->best_effort_timestamp;
    // A frame without a timestamp cannot be placed in time, so skipping ends and it plays whole.
    if (ts != AV_NOPTS_VALUE) {
      double start = ts * av_q2d(t.st->time_base);
      double rate = f->sample_rate > 0 ? f->sample_rate : t.dec->sample_rate;
      // Input frames to drop: wanting 5.0 s from a frame that starts at 4.99 s at 44100 Hz gives
      // 441, which leaves 583 of 1024. A negative value means the frame starts later than wanted,
      // and nothing is cut.
      int64_t drop = static_cast<int64_t>(std::llround((t.skipUntil - start) * rate));
      if (drop >= n) return;  // wholly before the wanted time
      if (drop > 0) {
        int bps = av_get_bytes_per_sample(static_cast<AVSampleFormat>(f->format));
        bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format));
        int chans = f->ch_layout.nb_channels;
        int planes = planar ? chans : 1;
        if (planes > AV_NUM_DATA_POINTERS) return;
        for (int p = 0; p < planes; ++p) {
          // Planar formats keep one channel per plane, so each pointer moves by drop samples;
          // packed ones have a single plane and move by drop samples times the channels. For 441
          // float stereo frames that is 1764 bytes per plane, or 3528 bytes packed.
          shifted[p] = f->extended_data[p] + drop * bps * (planar ? 1 : chans);
        }
        in = shifted;
        n -= static_cast<int>(drop);
      }
    }
    t.skipping = false;  // from here on everything plays
  }
  int cap = swr_get_out_samples(t.swr, n);
  if (cap <= 0) return;
  size_t used = t.fifo.size();
  // Grows to the resampler's upper bound and is cut back to the count actually written.
  t.fifo.resize(used + static_cast<size_t>(cap) * channels);
  uint8_t* outp = reinterpret_cast<uint8_t*>(t.fifo.data() + used);
  int got = swr_convert(t.swr, &outp, cap, const_cast<const uint8_t**>(in), n);
  t.fifo.resize(used + static_cast<size_t>(std::max(got, 0)) * channels);
}

// Sends one usable packet and takes out the frames it yields, or at the end of the file empties
// the decoder and resampler and sets eof. The fifo may still be empty afterwards, when the decoder
// holds frames back or they were skipped; produce() then calls again.
void AudioRenderer::Impl::decodeMore(TrackState& t) {
  auto drainDecoder = [&] {
    for (;;) {
      int ret = avcodec_receive_frame(t.dec, t.frame);
      if (ret < 0) {
        // EAGAIN and EOF are the normal ends of a drain. Other errors are logged once per track,
        // so a damaged file does not fill the log.
        if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF && !t.loggedDecodeError) {
          core::log("AudioRenderer => damaged sound in {}: {}", t.openPath, detail::averrorString(ret));
          t.loggedDecodeError = true;
        }
        return ret;
      }
      pushFrame(t, t.frame);
      av_frame_unref(t.frame);
    }
  };
  for (;;) {
    int ret = av_read_frame(t.fmt, t.pkt);
    if (ret < 0) {
      // End of the file (or an unreadable rest): flush the decoder and the resampler.
      avcodec_send_packet(t.dec, nullptr);
      drainDecoder();
      // The resampler keeps back some input for its filter, and converting without new input
      // brings it out. This comes after the decoder is drained, since those last frames still pass
      // through it.
      int cap = swr_get_out_samples(t.swr, 0);
      if (cap > 0) {
        size_t used = t.fifo.size();
        t.fifo.resize(used + static_cast<size_t>(cap) * channels);
        uint8_t* outp = reinterpret_cast<uint8_t*>(t.fifo.data() + used);
        int got = swr_convert(t.swr, &outp, cap, nullptr, 0);
        t.fifo.resize(used + static_cast<size_t>(std::max(got, 0)) * channels);
      }
      t.eof = true;
      return;
    }
    if (t.pkt->stream_index != t.st->index) {
      av_packet_unref(t.pkt);
      continue;
    }
    ret = avcodec_send_packet(t.dec, t.pkt);
    av_packet_unref(t.pkt);
    if (ret < 0 && ret != AVERROR(EAGAIN)) {
      if (!t.loggedDecodeError) {
        core::log("AudioRenderer => damaged sound in {}: {}", t.openPath, detail::averrorString(ret));
        t.loggedDecodeError = true;
      }
      // A packet the decoder refuses is passed over and the next one is tried, so damage costs
      // only a piece of the sound.
      continue;
    }
    drainDecoder();
    return;
  }
}

// Writes exactly the number of frames asked for, however the decoder's portions fall. If the
// source ends early, the rest is silence.
void AudioRenderer::Impl::produce(TrackState& t, float* out, int64_t frames) {
  const size_t ch = static_cast<size_t>(channels);
  while (frames > 0) {
    size_t avail = (t.fifo.size() - t.fifoRead) / ch;
    if (avail > 0) {
      size_t n = std::min<size_t>(avail, static_cast<size_t>(frames));
      std::memcpy(out, t.fifo.data() + t.fifoRead, n * ch * sizeof(float));
      t.fifoRead += n * ch;
      out += n * ch;
      frames -= static_cast<int64_t>(n);
      continue;
    }
    // Reuse the buffer from its start once it has been drained.
    t.fifo.clear();
    t.fifoRead = 0;
    if (t.eof) {
      std::fill(out, out + frames * static_cast<int64_t>(ch), 0.0f);
      return;
    }
    decodeMore(t);
  }
}

// Writes exactly the given number of frames for one track, beginning at output frame start. It
// returns false only when position() fails.
bool AudioRenderer::Impl::fill(TrackState& t, int64_t start, int frames, float* out, core::Error* error) {
  const int64_t ch = channels;
  int64_t p = start;
  const int64_t end = start + frames;
  // Reading forward resumes the search at the current segment; after a jump back before it, the
  // search starts at the first one.
  size_t seg =
      t.curSeg >= 0 && t.segments[static_cast<size_t>(t.curSeg)].outStart <= p ? static_cast<size_t>(t.curSeg) : 0;
  while (p < end) {
    while (seg < t.segments.size() && t.segments[seg].outEnd <= p) ++seg;
    float* o = out + (p - start) * ch;
    if (seg >= t.segments.size()) {  // after the last segment
      std::fill(o, out + frames * ch, 0.0f);
      return true;
    }
    const Segment& s = t.segments[seg];
    if (p < s.outStart) {  // a gap before the segment
      // For a block from 1000 to 2024 and a segment starting at 1500, this writes 500 silent
      // frames, and the next round takes 524 from the segment.
      int64_t n = std::min(end, s.outStart) - p;
      std::fill(o, o + n * ch, 0.0f);
      p += n;
      continue;
    }
    int64_t n = std::min(end, s.outEnd) - p;
    if (s.empty) {
      std::fill(o, o + n * ch, 0.0f);
    } else {
      // True on entering another segment and after a seek within the same one.
      if (t.curSeg != static_cast<int>(seg) || t.nextOut != p) {
        if (!position(t, static_cast<int>(seg), p, error)) return false;
      }
      produce(t, o, n);
      t.nextOut = p + n;
    }
    p += n;
  }
  return true;
}

AudioRenderer::AudioRenderer(std::shared_ptr<const Asset> asset, std::shared_ptr<const MutableAudioMix> mix,
                             int sampleRate, int channels)
    : impl_(std::make_unique<Impl>()) {
  detail::quietFFmpegLogs();
  Impl& m = *impl_;
  m.sampleRate = sampleRate > 0 ? sampleRate : 44100;
  m.channels = channels > 0 ? channels : 2;
  if (!asset) return;
  core::Time duration = asset->duration();
  if (duration.isNumeric() && duration > core::Time::zero()) {
    // Stays 0 without a positive numeric duration, and read() then returns 0 at once.
    m.total = std::llround(duration.seconds() * m.sampleRate);
  }
  // Start and end are each rounded from their absolute time, so two segments that meet in time
  // also meet on the same frame, as contiguous() requires. Rounding durations instead would let
  // errors add up.
  auto toFrames = [&](core::Time t) { return static_cast<int64_t>(std::llround(t.seconds() * m.sampleRate)); };
  for (const auto& track : asset->tracksWithMediaType(MediaType::Audio)) {
    auto state = std::make_unique<TrackState>();
    if (mix) state->params = mix->inputParametersForTrackID(track->trackID());
    auto* ct = dynamic_cast<const MutableCompositionTrack*>(track.get());
    if (ct) {
      if (!ct->isEnabled()) continue;
      for (const auto& cs : ct->segments()) {
        if (!cs.target.isValid() || !cs.target.duration.isNumeric()) continue;
        Segment s;
        s.outStart = toFrames(cs.target.start);
        s.outEnd = toFrames(cs.target.end());
        // Skips segments that round to no frames at all, which also keeps the divisor of the ratio
        // below above zero.
        if (s.outEnd <= s.outStart) continue;
        const auto& src = cs.sourceTrack;
        if (!cs.isEmpty && src && !src->sourcePath().empty() && cs.source.isValid() && cs.source.duration.isNumeric() &&
            cs.source.duration > core::Time::zero()) {
          s.empty = false;
          s.path = src->sourcePath();
          s.stream = src->streamIndex();
          s.srcStart = cs.source.start.seconds();
          s.srcOrigin = src->sourceStart().seconds();
          // Four seconds of source in a two-second target give 2, double speed.
          s.ratio = cs.source.duration.seconds() / cs.target.duration.seconds();
        } else if (!cs.isEmpty) {
          core::log("AudioRenderer => a segment of track {} has no file source; it plays silence", track->trackID());
        }
        // Segments without a usable source are kept as well, with empty still true, and play as
        // silence.
        state->segments.push_back(std::move(s));
      }
    } else if (!track->sourcePath().empty()) {
      core::TimeRange r = track->timeRange();
      if (r.isValid() && r.duration.isNumeric() && r.duration > core::Time::zero()) {
        Segment s;
        s.empty = false;
        s.path = track->sourcePath();
        s.stream = track->streamIndex();
        s.srcStart = r.start.seconds();
        s.srcOrigin = track->sourceStart().seconds();
        s.outStart = toFrames(r.start);
        s.outEnd = toFrames(r.end());
        state->segments.push_back(std::move(s));
      }
    }
    // fill() walks the list forward only, so it depends on this order.
    std::sort(state->segments.begin(), state->segments.end(),
              [](const Segment& a, const Segment& b) { return a.outStart < b.outStart; });
    if (!state->segments.empty()) m.tracks.push_back(std::move(state));
  }
}

AudioRenderer::~AudioRenderer() = default;

int AudioRenderer::sampleRate() const { return impl_->sampleRate; }
int AudioRenderer::channels() const { return impl_->channels; }
int64_t AudioRenderer::lengthInFrames() const { return impl_->total; }
int64_t AudioRenderer::position() const { return impl_->pos; }

// Refuses a negative or non-numeric time and leaves the position as it was; a time past the end is
// cut to the end. The decoders are not touched until the next read().
bool AudioRenderer::seek(core::Time t) {
  if (!t.isNumeric() || t < core::Time::zero()) return false;
  impl_->pos = std::min<int64_t>(std::llround(t.seconds() * impl_->sampleRate), impl_->total);
  return true;
}

int AudioRenderer::read(float* interleaved, int frames, core::Error* error) {
  Impl& m = *impl_;
  if (!interleaved || frames <= 0) return 0;
  // Near the end fewer frames are given: at 43500 of 44100, a request for 1024 returns 600. At the
  // end the result is 0.
  int n = static_cast<int>(std::min<int64_t>(frames, m.total - m.pos));
  if (n <= 0) return 0;
  const size_t samples = static_cast<size_t>(n) * m.channels;
  std::fill(interleaved, interleaved + samples, 0.0f);
  for (auto& tp : m.tracks) {
    TrackState& t = *tp;
    if (t.block.size() < samples) t.block.resize(samples);
    // On failure the position does not move, but the caller's buffer may already hold the tracks
    // mixed before this one.
    if (!m.fill(t, m.pos, n, t.block.data(), error)) return -1;
    const float* b = t.block.data();
    // Without volume events the gain is constant, so it is looked up once for the whole block.
    if (!t.params || t.params->volumeEvents().empty()) {
      float g = t.params ? t.params->volumeAtSeconds(0) : 1.0f;
      // Tracks are added without limiting, so the sum may go beyond 1.0.
      for (size_t i = 0; i < samples; ++i) interleaved[i] += g * b[i];
      continue;
    }
    // Ramps are evaluated per sample frame.
    for (int i = 0; i < n; ++i) {
      // Time is taken from the absolute output frame, so a ramp sounds the same whatever block
      // size the caller uses.
      float g = t.params->volumeAtSeconds(static_cast<double>(m.pos + i) / m.sampleRate);
      for (int c = 0; c < m.channels; ++c) {
        size_t k = static_cast<size_t>(i) * m.channels + c;
        interleaved[k] += g * b[k];
      }
    }
  }
  // Moved only after all tracks are mixed, because each of them is filled from the same starting
  // frame.
  m.pos += n;
  return n;
}

}  // namespace media
