/*
 * Decodes the first audio stream of a file through FFmpeg and hands out interleaved 16-bit samples
 * at the source's own rate and channel count. Opening sets up the demuxer and decoder and settles
 * the track length, which later caps how far a read may go. A read places itself by seeking or by
 * reopening the file, then pumps packets into the decoder, clips each decoded frame to the
 * requested range and passes the remainder to a sink. Demuxer position, decoder and converter live
 * in one shared state that every read moves, so reads must not overlap.
 */
#include "platform/media/audio_sample_reader.h"

#include "platform/media/video_ffmpeg.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace media {

namespace {

// Decoders with a bit reservoir or overlapped transforms need audio before the range to settle.
constexpr double kPrerollSeconds = 0.5;

struct SwrFreer {
  void operator()(SwrContext* c) const { swr_free(&c); }
};

}  // namespace

// Everything tied to one opening of the file, kept together so that a read can swap in a freshly
// opened set in one move. The stream pointer is borrowed from the format context and is valid only
// as long as that context lives.
struct AudioSampleReader::State {
  detail::FormatPtr format;
  detail::CodecPtr codec;
  std::unique_ptr<SwrContext, SwrFreer> swr;
  AVStream* stream = nullptr;
  int rate = 0;
  int channels = 0;
  double seconds = 0;
  std::string path;
  bool used = false;  // the decoder has been fed since opening
};

AudioSampleReader::AudioSampleReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
AudioSampleReader::~AudioSampleReader() = default;

int AudioSampleReader::sampleRate() const { return state_->rate; }
int AudioSampleReader::channelCount() const { return state_->channels; }
double AudioSampleReader::durationSeconds() const { return state_->seconds; }
// Truncates a partial last frame: 2.00001 s at 44100 Hz is 88200.441, giving 88200. An unknown
// duration gives 0, which read() takes as "no known end" rather than as an empty track.
int64_t AudioSampleReader::frameCount() const {
  return static_cast<int64_t>(std::trunc(state_->rate * state_->seconds));
}

namespace {

// The stream's own duration (edit lists and encoder delay/padding already applied by the demuxer),
// else the container's.
double streamSeconds(const AVFormatContext* format, const AVStream* stream) {
  // Stream durations count in the stream's time base, so 88200 ticks of 1/44100 make 2 s. An unset
  // or zero value falls through to the container's duration.
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    return static_cast<double>(format->duration) / AV_TIME_BASE;
  return 0;
}

// The exact sample count of an MP3 from its Info/Xing frame and LAME delay and padding:
// frames x samples per frame - delay - padding. Empty without such a frame.
std::optional<int64_t> mp3InfoFrameSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b(64 * 1024);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  // A file shorter than the buffer shrinks it to the bytes actually read, so the bounds checks
  // below hold for small files too.
  b.resize(static_cast<size_t>(in.gcount()));
  size_t at = 0;
  // Skips a leading ID3v2 tag. Its size is stored in four bytes of 7 bits each and leaves out the
  // 10-byte header and the optional 10-byte footer: size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257,
  // so the search for the frame sync starts at 267.
  if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
    at = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f)) +
         ((b[5] & 0x10) ? 10 : 0);
  while (at + 4 <= b.size() && !(b[at] == 0xff && (b[at + 1] & 0xe0) == 0xe0)) ++at;
  // No frame sync within the bytes read, for example behind a tag larger than the buffer; the
  // caller then keeps the demuxer's duration.
  if (at + 4 > b.size()) return std::nullopt;
  const bool mpeg1 = ((b[at + 1] >> 3) & 3) == 3;
  const bool mono = ((b[at + 3] >> 6) & 3) == 3;
  // The Info/Xing tag sits behind the 4-byte frame header and the side information, whose size
  // depends on MPEG version and channel mode. For MPEG-1 stereo that is 36 bytes after the sync.
  const size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  size_t x = at + 4 + sideInfo;
  auto be32 = [&](size_t i) {
    return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3];
  };
  if (x + 8 > b.size()) return std::nullopt;
  const std::string tag(b.begin() + static_cast<long>(x), b.begin() + static_cast<long>(x + 4));
  if (tag != "Info" && tag != "Xing") return std::nullopt;
  const uint32_t flags = be32(x + 4);
  x += 8;
  // Bit 0 says that a frame count follows; without it no length can be computed.
  if (!(flags & 1) || x + 4 > b.size()) return std::nullopt;
  const int64_t frames = be32(x);
  x += 4;
  // Steps over the optional fields to reach the encoder tag. Each is present only when its flag is
  // set, so the offset has to be built up in this order.
  if (flags & 2) x += 4;
  if (flags & 4) x += 100;
  if (flags & 8) x += 4;
  int64_t delay = 0, padding = 0;
  if (x + 24 <= b.size() && (b[x] == 'L' || b[x] == 'X' || b[x] == 'G')) {  // encoder tag with delay/padding
    const size_t d = x + 21;
    // Two 12-bit numbers packed in three bytes: 0x24 0x04 0x50 gives a delay of 0x240 = 576 and a
    // padding of 0x450 = 1104. With 100 MPEG-1 frames the result is 115200 - 576 - 1104 = 113520
    // samples.
    delay = (b[d] << 4) | (b[d + 1] >> 4);
    padding = ((b[d + 1] & 0x0f) << 8) | b[d + 2];
  }
  const int64_t samples = frames * (mpeg1 ? 1152 : 576) - delay - padding;
  if (samples <= 0) return std::nullopt;
  return samples;
}

}  // namespace

std::expected<std::unique_ptr<AudioSampleReader>, core::Error> AudioSampleReader::open(const std::string& path) {
  auto state = std::make_unique<State>();
  state->path = path;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
    return std::unexpected(makeMediaError(kMediaErrorFileNotReadable, "cannot open " + path));
  // From here the state owns the context, so each early return below also closes the file.
  state->format.reset(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0)
    return std::unexpected(makeMediaError(kMediaErrorFileNotReadable, "cannot read stream info of " + path));

  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      state->stream = raw->streams[i];
      break;
    }
  }
  if (!state->stream) return std::unexpected(makeMediaError(kMediaErrorNoAudioTrack, "no audio stream in " + path));
  // Packets of other streams are dropped inside the demuxer instead of being returned and thrown
  // away by the read loop.
  for (unsigned i = 0; i < raw->nb_streams; ++i)
    if (raw->streams[i] != state->stream) raw->streams[i]->discard = AVDISCARD_ALL;

  const AVCodecParameters* par = state->stream->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
  // Rate and channel count are divisors later on, so a stream without them is refused here.
  if (!decoder || par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
    return std::unexpected(makeMediaError(kMediaErrorNoAudioTrack, "no decodable audio stream in " + path));
  state->codec.reset(avcodec_alloc_context3(decoder));
  if (!state->codec || avcodec_parameters_to_context(state->codec.get(), par) < 0) {
    return std::unexpected(makeMediaError(kMediaErrorNoAudioTrack, "cannot set up the audio decoder for " + path));
  }
  state->codec->pkt_timebase = state->stream->time_base;
  state->codec->thread_count = 1;
  if (avcodec_open2(state->codec.get(), decoder, nullptr) < 0)
    return std::unexpected(makeMediaError(kMediaErrorNoAudioTrack, "cannot open the audio decoder for " + path));

  state->rate = par->sample_rate;
  state->channels = par->ch_layout.nb_channels;
  state->seconds = streamSeconds(raw, state->stream);
  if (par->codec_id == AV_CODEC_ID_MP3)
    if (auto samples = mp3InfoFrameSamples(path)) state->seconds = static_cast<double>(*samples) / state->rate;
  return std::unique_ptr<AudioSampleReader>(new AudioSampleReader(std::move(state)));
}

namespace {

// Converts one decoded frame to interleaved int16 at the source rate, reusing `out`.
bool convert(SwrContext*& swr, const AVFrame* frame, int channels, std::vector<int16_t>& out) {
  // Built from the first decoded frame, because that frame carries the sample format the decoder
  // really produces. Rate and layout are the same on both sides, so only the sample format and
  // interleaving change, and later frames reuse the converter.
  if (!swr) {
    auto* layout = const_cast<AVChannelLayout*>(&frame->ch_layout);  // older FFmpeg takes it non-const
    if (swr_alloc_set_opts2(&swr, layout, AV_SAMPLE_FMT_S16, frame->sample_rate, layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0)
      return false;
  }
  out.resize(static_cast<size_t>(frame->nb_samples) * channels);
  uint8_t* dst = reinterpret_cast<uint8_t*>(out.data());
  const int n =
      swr_convert(swr, &dst, frame->nb_samples, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (n < 0) return false;
  out.resize(static_cast<size_t>(n) * channels);
  return true;
}

}  // namespace

// Returns the number of frames delivered, which is lower than asked when the track ends, the sink
// or the cancel flag stops the read, or decoding fails midway. The span given to the sink points
// into a buffer that the next frame overwrites, so a sink must copy what it wants to keep.
std::expected<int64_t, core::Error> AudioSampleReader::read(int64_t firstFrame, int64_t frames, const ChunkSink& sink,
                                                            const std::atomic<bool>* cancel) {
  if (firstFrame < 0 || frames < 0)
    return std::unexpected(makeMediaError(kMediaErrorInvalidTimeRange, "negative sample range"));
  if (frames == 0) return 0;
  // Encoder priming is only dropped on the first pass from the start: start again from a fresh open.
  const int64_t prerollFrames = static_cast<int64_t>(kPrerollSeconds * state_->rate);
  // At 44100 Hz the preroll is 22050 frames; a range starting at or before that is decoded from
  // the beginning, as there is no full preroll to seek back to.
  const bool fromStart = firstFrame <= prerollFrames;
  if (fromStart && state_->used) {
    // If the file cannot be opened again, the error is returned and the old state stays in place.
    auto fresh = open(state_->path);
    if (!fresh) return std::unexpected(fresh.error());
    const double seconds = state_->seconds;
    state_ = std::move((*fresh)->state_);
    state_->seconds = seconds;
  }
  // Bound only after the possible swap above, which destroys the previous state.
  State& s = *state_;
  AVFormatContext* format = s.format.get();
  AVStream* stream = s.stream;
  const AVRational sampleBase{1, s.rate};
  // Frame 0 of the track corresponds to this timestamp, so it is added for seeking and subtracted
  // when placing decoded frames.
  const int64_t startTime = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;

  // Away from the start, position the demuxer a preroll before the range.
  if (!fromStart) {
    // For frame 100000 at 44100 Hz the target is frame 77950, or tick 1768 in a time base of
    // 1/1000.
    const int64_t target = startTime + av_rescale_q(firstFrame - prerollFrames, sampleBase, stream->time_base);
    // A backward seek lands at or before the target. If it fails, the start of the stream is
    // tried: slower, but the range is still reached by decoding forward.
    if (av_seek_frame(format, stream->index, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format, stream->index, startTime, AVSEEK_FLAG_BACKWARD) < 0)
      return std::unexpected(makeMediaError(kMediaErrorDecodeFailed, "cannot seek in the audio stream"));
    // Drops what the decoder still holds from its earlier position, which would otherwise mix into
    // the new range.
    avcodec_flush_buffers(s.codec.get());
  }
  s.used = true;

  detail::PacketPtr packet(av_packet_alloc());
  detail::FramePtr frame(av_frame_alloc());
  SwrContext* swr = s.swr.release();
  std::vector<int16_t> pcm;
  int64_t position = -1;  // frame index of the next decoded sample, known after the first frame
  int64_t delivered = 0;
  // Encoder padding after the last real frame is not part of the track.
  const int64_t known = frameCount();
  // With 113520 known frames, asking for 1000 from 113000 ends at 113520 and delivers 520.
  const int64_t endFrame = known > 0 ? std::min(firstFrame + frames, known) : firstFrame + frames;
  if (endFrame <= firstFrame) return 0;
  bool stop = false;
  bool draining = false;

  // Hands the part of one decoded frame inside the range to the sink.
  auto take = [&]() -> bool {
    // The first frame's timestamp fixes the position; after that, decoded samples are counted.
    if (position < 0) {
      const int64_t pts = frame->best_effort_timestamp;
      if (pts != AV_NOPTS_VALUE)
        position = av_rescale_q(pts - startTime, stream->time_base, sampleBase);
      else if (fromStart)
        position = 0;
      else
        return false;  // a seek without timestamps cannot place the range
    }
    if (!convert(swr, frame.get(), s.channels, pcm)) return false;
    const int64_t n = static_cast<int64_t>(pcm.size()) / s.channels;
    // A frame of 1024 samples at position 99328, read for a range from 100000, skips 672 and
    // delivers 352. Preroll frames end before the range: they are decoded and counted but not
    // delivered.
    const int64_t begin = std::max(position, firstFrame);
    const int64_t end = std::min(position + n, endFrame);
    if (end > begin) {
      const auto offset = static_cast<size_t>(begin - position) * s.channels;
      const auto count = static_cast<size_t>(end - begin) * s.channels;
      // A sink that returns false ends the read, yet the chunk it was just given still counts as
      // delivered.
      if (!sink(std::span<const int16_t>(pcm.data() + offset, count))) stop = true;
      delivered += end - begin;
    }
    position += n;
    if (position >= endFrame) stop = true;
    return true;
  };

  while (!stop) {
    // Checked once per round of the loop; cancelling is not an error and returns the count so far.
    if (cancel && cancel->load(std::memory_order_relaxed)) break;
    if (!draining) {
      const int r = av_read_frame(format, packet.get());
      if (r < 0) {
        draining = true;
        // A null packet tells the decoder that no more input comes, so it gives out the frames it
        // still holds.
        avcodec_send_packet(s.codec.get(), nullptr);
      } else if (packet->stream_index != stream->index) {
        av_packet_unref(packet.get());
        continue;
      } else {
        const int sent = avcodec_send_packet(s.codec.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) break;  // a decode error ends the read with what was read
      }
    }
    bool finished = false;
    // One packet may yield no frame or several, so the decoder is emptied before the next packet
    // is sent.
    while (!stop) {
      const int r = avcodec_receive_frame(s.codec.get(), frame.get());
      if (r == AVERROR(EAGAIN)) break;
      if (r < 0) {
        finished = true;  // end of stream, or a decode error
        break;
      }
      const bool ok = take();
      av_frame_unref(frame.get());
      if (!ok) {
        finished = true;
        break;
      }
    }
    if (finished) break;
  }
  s.swr.reset(swr);
  if (draining || stop) {
    // A drained decoder must be reset before it can decode again.
    avcodec_flush_buffers(s.codec.get());
  }
  return delivered;
}

// Collects the range in memory. The result may be shorter than requested for the same reasons as
// in read(), so callers should go by its size.
std::expected<std::vector<int16_t>, core::Error> AudioSampleReader::readAll(int64_t firstFrame, int64_t frames) {
  std::vector<int16_t> all;
  auto r = read(firstFrame, frames, [&](std::span<const int16_t> chunk) {
    all.insert(all.end(), chunk.begin(), chunk.end());
    return true;
  });
  if (!r) return std::unexpected(r.error());
  return all;
}

}  // namespace media
