/*
 * Records sound from a capture device into an AAC file through MovieEncoder. record() opens the
 * encoder, then the device, and starts a thread in which captureLoop() pulls blocks from the
 * device, passes them to the encoder and measures their levels. stop() first wakes the device,
 * then joins the thread, and only then finishes the file, so the encoder is not closed under a
 * running append. Delegate calls are posted to the main queue. Sound comes either from an FFmpeg
 * input device or from a fake one that is fed by push() and shares its state under one mutex.
 */
#include "platform/media/audio_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "platform/core/log.h"
#include "platform/media/asset.h"
#include "platform/media/capture_devices.h"
#include "platform/core/queue.h"
#include "platform/media/encoder.h"
#include "platform/media/video_ffmpeg.h"

namespace media {

namespace {

// Frames asked for per read, and also the least a meter reading covers: at 44100 Hz, 1024 frames
// last about 23 ms.
constexpr int kBlockFrames = 1024;
constexpr float kSilenceDB = -160.0f;

std::mutex gFactoryMutex;
std::function<std::shared_ptr<AudioCaptureDevice>()> gFactory;

// Takes a linear amplitude where 1.0 is full scale: 0.5 gives 20 * log10(0.5), about -6.02 dB. The
// cut at 1e-8 keeps zero out of log10 and meets the floor without a jump, since 20 * log10(1e-8)
// is -160.
float toDecibels(double level) {
  if (level <= 1e-8) return kSilenceDB;
  return std::max(kSilenceDB, static_cast<float>(20.0 * std::log10(level)));
}

// Capture through the device inputs: PulseAudio when a server runs, else ALSA.
class SystemCaptureDevice : public AudioCaptureDevice {
public:
  ~SystemCaptureDevice() override { close(); }

  bool start(int sampleRate, int channels, core::Error* error) override {
    // A restart frees what an earlier start left behind before the pointers are overwritten.
    close();
    detail::quietFFmpegLogs();
    std::string why;
    if (!detail::captureDevices(&why)) {
      if (error) *error = makeMediaError(kMediaErrorCannotWrite, "no microphone (" + why + ")");
      return false;
    }
    // Must be cleared before the open: the interrupt callback reads this flag, and a true left by
    // an earlier stop() would abort avformat_open_input() at once.
    stopped_ = false;
    rate_ = sampleRate;
    channels_ = channels;
    std::string tried;
    // The first input that opens and decodes wins. An input that libavdevice was not built with is
    // skipped and does not appear in the error text.
    for (const char* name : {"pulse", "alsa"}) {
      const AVInputFormat* f = av_find_input_format(name);
      if (!f) continue;
      // The context is allocated by hand so that the interrupt callback is in place while the
      // device is still opening. When the open fails, avformat_open_input() frees the context and
      // sets fmt_ to null.
      fmt_ = avformat_alloc_context();
      fmt_->interrupt_callback = AVIOInterruptCB{
          [](void* self) { return static_cast<SystemCaptureDevice*>(self)->stopped_.load() ? 1 : 0; }, this};
      AVDictionary* opts = nullptr;
      av_dict_set_int(&opts, "sample_rate", sampleRate, 0);
      av_dict_set_int(&opts, "channels", channels, 0);
      int ret = avformat_open_input(&fmt_, "default", f, &opts);
      av_dict_free(&opts);
      if (ret >= 0 && openDecoder()) return true;
      tried += std::string(tried.empty() ? "" : ", ") + name + ": " + detail::averrorString(ret);
      close();
    }
    if (error) {
      *error = makeMediaError(kMediaErrorCannotWrite,
                              "no microphone" + (tried.empty() ? std::string() : " (" + tried + ")"));
    }
    return false;
  }

  // Decodes packets until at least one whole frame is buffered, then hands out what is there, up
  // to the frames asked for. The result counts frames, not samples: with 600 stereo samples
  // buffered and 1024 frames wanted it returns 300.
  int read(float* out, int frames, core::Error* error) override {
    const size_t ch = static_cast<size_t>(channels_);
    while (fifo_.size() - fifoRead_ < ch) {
      fifo_.clear();
      fifoRead_ = 0;
      if (stopped_ || !fmt_) return 0;
      int ret = av_read_frame(fmt_, pkt_);
      // stop() makes the interrupt callback break off av_read_frame(), which then returns an
      // error. Without this second look at the flag, a normal stop would be reported as a
      // microphone failure.
      if (stopped_) return 0;
      if (ret == AVERROR(EAGAIN)) continue;
      if (ret < 0) {
        if (error) *error = makeMediaError(kMediaErrorDecodeFailed, "microphone failed: " + detail::averrorString(ret));
        return -1;
      }
      if (avcodec_send_packet(dec_, pkt_) >= 0) {
        while (avcodec_receive_frame(dec_, frame_) >= 0) {
          // The resampler gives only an upper bound beforehand, so the buffer grows to that bound
          // and is cut back to what was really written. For example, 1024 frames at 48000 Hz
          // become about 941 at 44100 Hz.
          int cap = swr_get_out_samples(swr_, frame_->nb_samples);
          size_t used = fifo_.size();
          fifo_.resize(used + static_cast<size_t>(std::max(cap, 0)) * ch);
          uint8_t* o = reinterpret_cast<uint8_t*>(fifo_.data() + used);
          int got = swr_convert(swr_, &o, cap, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
          fifo_.resize(used + static_cast<size_t>(std::max(got, 0)) * ch);
          av_frame_unref(frame_);
        }
      }
      av_packet_unref(pkt_);
    }
    size_t n = std::min<size_t>((fifo_.size() - fifoRead_) / ch, static_cast<size_t>(frames));
    std::copy_n(fifo_.data() + fifoRead_, n * ch, out);
    fifoRead_ += n * ch;
    return static_cast<int>(n);
  }

  // Sets the flag only and frees nothing, because another thread may still be inside read() using
  // the contexts. They are released by the next start() or by the destructor.
  void stop() override { stopped_ = true; }

private:
  // Expects fmt_ to be open and uses its first stream. It may return false with some members
  // already allocated; start() calls close() to clear them.
  bool openDecoder() {
    if (avformat_find_stream_info(fmt_, nullptr) < 0 || fmt_->nb_streams < 1) return false;
    AVStream* st = fmt_->streams[0];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return false;
    dec_ = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec_, st->codecpar);
    if (avcodec_open2(dec_, codec, nullptr) < 0) return false;
    AVChannelLayout in{}, out{};
    // A device may report a channel count without saying which speakers they are; the resampler
    // then gets the default layout for that count.
    if (dec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&in, dec_->ch_layout.nb_channels);
    } else {
      av_channel_layout_copy(&in, &dec_->ch_layout);
    }
    av_channel_layout_default(&out, channels_);
    int ret = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, rate_, &in, dec_->sample_fmt, dec_->sample_rate, 0,
                                  nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (ret < 0 || swr_init(swr_) < 0) return false;
    pkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    return true;
  }

  // The FFmpeg free functions accept null and reset the pointer they are given, so this can run
  // after a half-finished start and more than once.
  void close() {
    swr_free(&swr_);
    avcodec_free_context(&dec_);
    if (fmt_) avformat_close_input(&fmt_);
    av_packet_free(&pkt_);
    av_frame_free(&frame_);
    fifo_.clear();
    fifoRead_ = 0;
  }

  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* dec_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* pkt_ = nullptr;
  AVFrame* frame_ = nullptr;
  // Atomic because stop() is called from a different thread than the one waiting in read().
  std::atomic<bool> stopped_{false};
  int rate_ = 44100;
  int channels_ = 2;
  std::vector<float> fifo_;
  // Counted in samples, not frames. Delivered samples stay in fifo_ until less than one frame is
  // left and read() clears it.
  size_t fifoRead_ = 0;
};

}  // namespace

std::shared_ptr<AudioCaptureDevice> makeSystemCaptureDevice() { return std::make_shared<SystemCaptureDevice>(); }

// ---- FakeCaptureDevice ----

bool FakeCaptureDevice::start(int sampleRate, int channels, core::Error* error) {
  std::lock_guard lock(mutex_);
  // Counts failed attempts too, so tests can tell whether the device was touched at all.
  ++startCount_;
  if (startError_) {
    if (error) *error = *startError_;
    return false;
  }
  sampleRate_ = sampleRate;
  channels_ = channels;
  running_ = true;
  return true;
}

int FakeCaptureDevice::read(float* interleaved, int frames, core::Error* error) {
  std::unique_lock lock(mutex_);
  // channels_ is 0 before the first start(), and the count is used as a divisor below.
  const size_t ch = static_cast<size_t>(std::max(channels_, 1));
  // Tells waitUntilConsumed() that the reader has come back for more. It stays true while the wait
  // releases the mutex and turns false before samples are handed out.
  readerWaiting_ = true;
  cv_.notify_all();
  cv_.wait(lock, [&] { return !running_ || failure_ || samples_.size() >= ch; });
  readerWaiting_ = false;
  // Looked at before running_, so a failure set just before stop() still reaches the reader. It is
  // reset after delivery and is therefore reported once.
  if (failure_) {
    if (error) *error = *failure_;
    failure_.reset();
    return -1;
  }
  if (!running_) return 0;
  size_t n = std::min(samples_.size() / ch, static_cast<size_t>(frames));
  std::copy_n(samples_.begin(), n * ch, interleaved);
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<ptrdiff_t>(n * ch));
  cv_.notify_all();
  return static_cast<int>(n);
}

void FakeCaptureDevice::stop() {
  std::lock_guard lock(mutex_);
  running_ = false;
  cv_.notify_all();
}

void FakeCaptureDevice::push(const std::vector<float>& interleaved) {
  std::lock_guard lock(mutex_);
  samples_.insert(samples_.end(), interleaved.begin(), interleaved.end());
  cv_.notify_all();
}

void FakeCaptureDevice::failWith(core::Error error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
  cv_.notify_all();
}

void FakeCaptureDevice::waitUntilConsumed() {
  std::unique_lock lock(mutex_);
  // The reader is back for more only after it has handled what it read before.
  cv_.wait(lock, [&] {
    // A remainder smaller than one frame counts as consumed, since read() cannot hand it out. A
    // stopped device also ends the wait, as no reader will come back.
    return !running_ || (samples_.size() < static_cast<size_t>(std::max(channels_, 1)) && readerWaiting_);
  });
}

// ---- AudioRecorder ----

void AudioRecorder::setCaptureDeviceFactory(std::function<std::shared_ptr<AudioCaptureDevice>()> factory) {
  std::lock_guard lock(gFactoryMutex);
  gFactory = std::move(factory);
}

std::shared_ptr<AudioRecorder> AudioRecorder::initWithURL(const std::string& url, const AudioRecorderSettings& settings,
                                                          core::Error* error) {
  std::string path = pathFromURLString(url);
  auto fail = [&](std::string message) -> std::shared_ptr<AudioRecorder> {
    if (error) *error = makeMediaError(kMediaErrorInvalidArgument, std::move(message));
    return nullptr;
  };
  if (path.empty()) return fail("no recording path");
  if (settings.formatID != "aac ") return fail("unsupported recording format \"" + settings.formatID + "\"");
  // Written as a negated range so that NaN is refused too: both comparisons are false for it.
  if (!(settings.sampleRate >= 8000 && settings.sampleRate <= 96000)) return fail("unsupported sample rate");
  if (settings.numberOfChannels < 1 || settings.numberOfChannels > 2) return fail("unsupported channel count");
  // The constructor is private, which rules out make_shared. A shared_ptr owner is required
  // because stop() calls shared_from_this().
  auto recorder = std::shared_ptr<AudioRecorder>(new AudioRecorder());
  recorder->path_ = path;
  recorder->settings_ = settings;
  return recorder;
}

AudioRecorder::~AudioRecorder() {
  // A recording still running is closed without telling anyone: the owner is gone.
  if (recording_.exchange(false) && device_) device_->stop();
  // The capture thread appends to encoder_, so it has to end before the file is finished.
  // Destroying a std::thread that is still joinable would also terminate the process.
  if (thread_.joinable()) thread_.join();
  if (encoder_) {
    core::Error err;
    encoder_->finish(&err);
  }
}

void AudioRecorder::setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate) { delegate_ = std::move(delegate); }

bool AudioRecorder::prepareToRecord() {
  // A call before record() opens the file early, and record() then uses the same encoder. stop()
  // releases it, so the next recording opens the path anew.
  if (encoder_) return true;
  EncoderSettings s;
  s.width = 0;
  s.height = 0;
  s.hasAudio = true;
  s.sampleRate = static_cast<int>(std::lround(settings_.sampleRate));
  s.channels = settings_.numberOfChannels;
  s.fileType = "m4a";
  core::Error err;
  encoder_ = MovieEncoder::open(path_, s, &err);
  if (!encoder_) {
    core::log("AudioRecorder => {}", err.describe());
    return false;
  }
  return true;
}

bool AudioRecorder::record() {
  if (recording_) return true;
  // After a capture failure recording_ is false but the ended thread has not been joined;
  // assigning a new std::thread over it would terminate the process.
  if (thread_.joinable()) thread_.join();
  // The file comes before the device, so a path that cannot be written fails without opening the
  // microphone.
  if (!prepareToRecord()) return false;
  {
    // The lock is held while the factory runs, so a factory must not call
    // setCaptureDeviceFactory() itself.
    std::lock_guard lock(gFactoryMutex);
    device_ = gFactory ? gFactory() : makeSystemCaptureDevice();
  }
  core::Error err;
  if (!device_ ||
      !device_->start(static_cast<int>(std::lround(settings_.sampleRate)), settings_.numberOfChannels, &err)) {
    core::log("AudioRecorder => {}", err.describe());
    encoder_->abort();
    encoder_.reset();
    device_.reset();
    return false;
  }
  captureError_.reset();
  framesRecorded_ = 0;
  {
    std::lock_guard lock(meterMutex_);
    size_t ch = static_cast<size_t>(settings_.numberOfChannels);
    liveAverage_.assign(ch, kSilenceDB);
    livePeak_.assign(ch, kSilenceDB);
    average_.assign(ch, kSilenceDB);
    peak_.assign(ch, kSilenceDB);
  }
  // Set before the thread starts. Set afterwards, it could overwrite the false that captureLoop()
  // stores on an early failure, and the recorder would claim to be running.
  recording_ = true;
  thread_ = std::thread([this] { captureLoop(); });
  return true;
}

// Runs on thread_ until read() returns 0 after a stop, or until the device or the encoder fails.
// Only a failure sets captureError_, which stop() reads after the join.
void AudioRecorder::captureLoop() {
  const int ch = settings_.numberOfChannels;
  std::vector<float> block(static_cast<size_t>(kBlockFrames) * ch);
  std::vector<double> sum(static_cast<size_t>(ch)), top(static_cast<size_t>(ch));
  int metered = 0;
  for (;;) {
    core::Error err;
    int n = device_->read(block.data(), kBlockFrames, &err);
    if (n == 0) break;
    if (n < 0 || !encoder_->appendAudio(block.data(), n, &err)) {
      captureError_ = err;
      recording_ = false;
      core::log("AudioRecorder => {}", err.describe());
      // A weak pointer, because the destructor joins this thread: if the last strong reference
      // were dropped here, the thread would have to join itself.
      auto self = weak_from_this();
      core::Queue::main().async([self, err] {
        auto recorder = self.lock();
        if (!recorder) return;
        if (auto d = recorder->delegate_.lock()) d->audioRecorderEncodeErrorDidOccur(*recorder, err);
      });
      break;
    }
    framesRecorded_ += n;
    if (!metering_) continue;
    // Meters cover at least one block, however small the device's reads are.
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < ch; ++c) {
        double v = block[static_cast<size_t>(i * ch + c)];
        sum[static_cast<size_t>(c)] += v * v;
        top[static_cast<size_t>(c)] = std::max(top[static_cast<size_t>(c)], std::abs(v));
      }
    }
    metered += n;
    // With reads of 300 frames the total goes 300, 600, 900, 1200, so levels are published at the
    // fourth read and cover all 1200 frames.
    if (metered < kBlockFrames) continue;
    {
      std::lock_guard lock(meterMutex_);
      for (size_t c = 0; c < static_cast<size_t>(ch); ++c) {
        // The average is the root mean square: a sine of amplitude 0.5 has 0.354, about -9 dB,
        // while its peak is about -6 dB.
        liveAverage_[c] = toDecibels(std::sqrt(sum[c] / metered));
        livePeak_[c] = toDecibels(top[c]);
      }
    }
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(top.begin(), top.end(), 0.0);
    metered = 0;
  }
}

void AudioRecorder::stop() {
  bool wasRecording = recording_.exchange(false);
  // After a capture failure recording_ is already false, but the thread is still joinable, so the
  // first stop() goes on to close the file and tell the delegate. A second one returns here.
  if (!wasRecording && !thread_.joinable()) return;
  // The device is stopped before the join; otherwise the thread could wait in read() without end.
  if (device_) device_->stop();
  if (thread_.joinable()) thread_.join();
  bool ok = !captureError_;
  if (encoder_) {
    core::Error err;
    if (!encoder_->finish(&err)) {
      core::log("AudioRecorder => {}", err.describe());
      ok = false;
    }
    encoder_.reset();
  } else {
    // deleteRecording() may have dropped the encoder after a capture failure, and then no file was
    // finished.
    ok = false;
  }
  device_.reset();
  framesRecorded_ = 0;
  // A strong reference keeps the recorder alive until the delegate has been told.
  auto self = shared_from_this();
  core::Queue::main().async([self, ok] {
    if (auto d = self->delegate_.lock()) d->audioRecorderDidFinishRecording(*self, ok);
  });
}

double AudioRecorder::currentTime() const {
  if (!recording_) return 0.0;
  return static_cast<double>(framesRecorded_.load()) / settings_.sampleRate;
}

bool AudioRecorder::deleteRecording() {
  if (recording_) return false;
  // An open encoder means the file was prepared or its capture failed, but it was not finished, so
  // it is aborted rather than removed by path.
  if (encoder_) {
    encoder_->abort();
    encoder_.reset();
    return true;
  }
  return std::remove(path_.c_str()) == 0;
}

// Copies the live levels into the ones the getters read, so average and peak values belong to the
// same moment and hold still until the next call.
void AudioRecorder::updateMeters() {
  std::lock_guard lock(meterMutex_);
  average_ = liveAverage_;
  peak_ = livePeak_;
}

float AudioRecorder::averagePowerForChannel(int channel) const {
  std::lock_guard lock(meterMutex_);
  // average_ is empty before the first record(), so that case also gives the silence value.
  if (!metering_ || channel < 0 || static_cast<size_t>(channel) >= average_.size()) return kSilenceDB;
  return average_[static_cast<size_t>(channel)];
}

float AudioRecorder::peakPowerForChannel(int channel) const {
  std::lock_guard lock(meterMutex_);
  if (!metering_ || channel < 0 || static_cast<size_t>(channel) >= peak_.size()) return kSilenceDB;
  return peak_[static_cast<size_t>(channel)];
}

}  // namespace media
