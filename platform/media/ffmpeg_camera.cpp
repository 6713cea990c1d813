/*
 * Captures from a camera through FFmpeg's device inputs. The provider maps a camera device to an
 * address by its index, opens a session on it and starts that session's reader thread, which
 * decodes each picture, converts it to BGRA, publishes it as the preview and passes it to the
 * recording. Starting a recording only arms it; the next picture opens the encoder. A recording
 * ends by a stop, the length limit, an error or the input running out, and its result goes to the
 * main queue, while closing discards it silently. The preview and the recording have separate
 * mutexes that are never held together.
 */
#include "platform/media/ffmpeg_camera.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

extern "C" {
#include <libavdevice/avdevice.h>
}

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/media/asset.h"
#include "platform/media/capture_devices.h"
#include "platform/media/encoder.h"
#include "platform/media/video_ffmpeg.h"

namespace media {

namespace {

using detail::averrorString;

// A lower CRF means better quality and a larger file. The last return covers a value outside the
// enum and treats it as High.
int crfFor(CameraQuality quality) {
  switch (quality) {
    case CameraQuality::High:
      return 18;
    case CameraQuality::Medium:
      return 23;
    case CameraQuality::Low:
      return 28;
  }
  return 18;
}

// One open input: a thread reads, decodes and converts its frames; the newest is the preview,
// and while recording each one goes to the encoder.
class FFmpegCameraSession : public CameraSession, public std::enable_shared_from_this<FFmpegCameraSession> {
public:
  FFmpegCameraSession(CameraDevice device) : device_(device) {}
  // The reader thread uses a raw this pointer, so it has to be joined before the members go away.
  ~FFmpegCameraSession() override { close(); }

  std::expected<void, core::Error> openInput(const std::string& format, const std::string& address,
                                             const std::map<std::string, std::string>& options);
  // Call only after openInput has succeeded: the loop uses the input and the decoder without
  // checking them.
  void startReading() {
    reader_ = std::thread([this] { readLoop(); });
  }

  CameraDevice device() const override { return device_; }
  // Null until the first picture has been converted. The caller's pointer keeps its buffer alive
  // when a newer picture replaces it here.
  std::shared_ptr<const PixelBuffer> previewFrame() const override {
    std::lock_guard lock(previewMutex_);
    return preview_;
  }
  std::expected<void, core::Error> startRecording(const std::string& path, const CameraRecordingSettings& settings,
                                                  CameraCaptureCompletion completion) override;
  void stopRecording() override;
  // Already true between startRecording and the first picture, while no encoder exists yet.
  bool isRecording() const override {
    std::lock_guard lock(recordMutex_);
    return state_ != State::Idle;
  }
  // Atomic, so a caller can poll it without waiting for recordMutex_, which is held during
  // encoding.
  double recordedSeconds() const override { return recorded_.load(); }
  void close() override;

private:
  // startRecording moves Idle to Starting, the first picture moves it to Recording, and finishing,
  // failing or closing leads back to Idle. The encoder exists only in Recording.
  enum class State { Idle, Starting, Recording };
  void readLoop();
  void handleFrame(AVFrame* frame);
  std::shared_ptr<PixelBuffer> toBGRA(const AVFrame* frame);
  void record(const std::shared_ptr<PixelBuffer>& buffer, int64_t pts);
  // Both with recordMutex_ held; they end the recording and post its completion.
  void finishLocked(core::Time end);
  void failLocked(core::Error error);
  void deliver(std::expected<CameraCapture, core::Error> result);

  const CameraDevice device_;
  detail::FormatPtr input_;
  detail::CodecPtr decoder_;
  int streamIndex_ = -1;
  AVRational timeBase_{1, 1000000};
  core::Time frameDuration_ = core::Time::make(1, 30);
  detail::SwsPtr scaler_;
  // The picture size and format the scaler was built for; a change in any of them forces a new
  // scaler and pool.
  int scalerWidth_ = 0, scalerHeight_ = 0, scalerFormat_ = -1;
  std::shared_ptr<PixelBufferPool> pool_;
  int64_t framesRead_ = 0;
  std::thread reader_;
  // Set once and never cleared, so a closed session can't be used again.
  std::atomic<bool> closing_{false};

  mutable std::mutex previewMutex_;
  std::shared_ptr<const PixelBuffer> preview_;

  mutable std::mutex recordMutex_;
  State state_ = State::Idle;
  std::string path_;
  CameraRecordingSettings settings_;
  CameraCaptureCompletion completion_;
  std::unique_ptr<MovieEncoder> encoder_;
  // Timestamp of the recording's first picture, in timeBase_ units. It is subtracted from later
  // ones so that the movie starts at 0 however long the camera has been open.
  int64_t startPts_ = 0;
  core::Time lastTime_ = core::Time::invalid();
  std::atomic<double> recorded_{0};
};

// After a failure the session is only fit to be dropped; its reader has not started, so closing it
// has nothing to join.
std::expected<void, core::Error> FFmpegCameraSession::openInput(const std::string& format, const std::string& address,
                                                                const std::map<std::string, std::string>& options) {
  detail::quietFFmpegLogs();
  std::string why;
  if (!detail::captureDevices(&why)) return std::unexpected(makeMediaError(kMediaErrorInvalidArgument, why));
  const AVInputFormat* inputFormat = av_find_input_format(format.c_str());
  if (!inputFormat) return std::unexpected(makeMediaError(kMediaErrorInvalidArgument, "no input format " + format));
  AVFormatContext* context = avformat_alloc_context();
  // A blocked device read gives up once the session closes.
  context->interrupt_callback = AVIOInterruptCB{
      [](void* self) { return static_cast<FFmpegCameraSession*>(self)->closing_.load() ? 1 : 0; }, this};
  AVDictionary* dictionary = nullptr;
  for (const auto& [key, value] : options) av_dict_set(&dictionary, key.c_str(), value.c_str(), 0);
  int ret = avformat_open_input(&context, address.c_str(), inputFormat, &dictionary);
  // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
  // success and failure alike.
  av_dict_free(&dictionary);
  // On failure avformat_open_input has already freed the context, so input_ takes ownership only
  // after this check.
  if (ret < 0) {
    return std::unexpected(
        makeMediaError(kMediaErrorFileNotReadable, "cannot open camera " + address + ": " + averrorString(ret)));
  }
  input_.reset(context);
  if ((ret = avformat_find_stream_info(context, nullptr)) < 0) {
    return std::unexpected(makeMediaError(kMediaErrorFileNotReadable, "camera " + address + ": " + averrorString(ret)));
  }
  const AVCodec* codec = nullptr;
  streamIndex_ = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (streamIndex_ < 0 || !codec) {
    return std::unexpected(makeMediaError(kMediaErrorNoVideoTrack, "camera " + address + " gives no pictures"));
  }
  AVStream* stream = context->streams[streamIndex_];
  timeBase_ = stream->time_base;
  // A frame's duration is the rate turned over: 30000/1001 frames a second gives 1001/30000 s.
  // Without a known rate the default of 1/30 s stays.
  if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
    frameDuration_ = core::Time::make(stream->avg_frame_rate.den, stream->avg_frame_rate.num);
  decoder_.reset(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(decoder_.get(), stream->codecpar);
  if ((ret = avcodec_open2(decoder_.get(), codec, nullptr)) < 0) {
    return std::unexpected(makeMediaError(kMediaErrorDecodeFailed, "camera decoder: " + averrorString(ret)));
  }
  return {};
}

void FFmpegCameraSession::readLoop() {
  detail::PacketPtr packet(av_packet_alloc());
  detail::FramePtr frame(av_frame_alloc());
  while (!closing_) {
    int ret = av_read_frame(input_.get(), packet.get());
    // Closing interrupts a blocked read, which then returns an error. Leaving here keeps that from
    // being logged and handled as a camera failure.
    if (closing_) break;
    // The device has no picture ready yet; the short sleep keeps the loop from spinning.
    if (ret == AVERROR(EAGAIN)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (ret < 0) {
      core::log("Camera stopped delivering pictures: {}", averrorString(ret));
      std::lock_guard lock(recordMutex_);
      if (state_ == State::Recording) {
        // The last picture is shown for one frame, hence the added duration. lastTime_ is valid
        // here: record() holds the lock from opening the encoder until the first picture is
        // appended or the recording has ended.
        finishLocked(lastTime_ + frameDuration_);
      } else if (state_ == State::Starting) {
        failLocked(makeMediaError(kMediaErrorDecodeFailed, "the camera gave no pictures"));
      }
      break;
    }
    // Packets of other streams are skipped, and one the decoder refuses is dropped without ending
    // the session.
    if (packet->stream_index == streamIndex_ && avcodec_send_packet(decoder_.get(), packet.get()) >= 0) {
      // One packet may yield no picture or several, so the decoder is drained before the next
      // read.
      while (avcodec_receive_frame(decoder_.get(), frame.get()) >= 0) {
        handleFrame(frame.get());
        av_frame_unref(frame.get());
      }
    }
    av_packet_unref(packet.get());
  }
}

void FFmpegCameraSession::handleFrame(AVFrame* frame) {
  auto buffer = toBGRA(frame);
  if (!buffer) return;
  int64_t pts = frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) {
    // Without timestamps the frames are taken to come at the stream's nominal rate.
    const double seconds = static_cast<double>(framesRead_) * frameDuration_.seconds();
    // At 30 frames a second picture number 45 falls at 1.5 s, which is 1500000 in a time base of
    // 1/1000000.
    pts = detail::streamTimestamp(core::Time::makeWithSeconds(seconds, 90000), timeBase_);
  }
  // Counted after use, so the first picture gets time 0. Pictures that bring their own timestamp
  // count too, which keeps the estimate in step if timestamps go missing later.
  ++framesRead_;
  {
    std::lock_guard lock(previewMutex_);
    preview_ = buffer;
  }
  record(buffer, pts);
}

// Changes only the pixel format, never the size. Returns null for an empty picture or when no
// scaler can be made, and handleFrame then skips that picture.
std::shared_ptr<PixelBuffer> FFmpegCameraSession::toBGRA(const AVFrame* frame) {
  if (frame->width <= 0 || frame->height <= 0) return nullptr;
  if (!scaler_ || frame->width != scalerWidth_ || frame->height != scalerHeight_ || frame->format != scalerFormat_) {
    scaler_ = detail::makeScaler(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                                 frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, 0);
    if (!scaler_) return nullptr;
    scalerWidth_ = frame->width;
    scalerHeight_ = frame->height;
    scalerFormat_ = frame->format;
    pool_ = PixelBufferPool::create(frame->width, frame->height);
  }
  auto buffer = pool_->createPixelBuffer();
  // BGRA is packed into one plane, but sws_scale takes arrays of planes and strides, so the unused
  // entries are null and zero.
  uint8_t* planes[4] = {buffer->baseAddress(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(buffer->bytesPerRow()), 0, 0, 0};
  sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
  return buffer;
}

// Runs on the reader thread for each converted picture, and does nothing when no recording is
// armed or running.
void FFmpegCameraSession::record(const std::shared_ptr<PixelBuffer>& buffer, int64_t pts) {
  std::lock_guard lock(recordMutex_);
  if (state_ == State::Starting) {
    EncoderSettings settings;
    settings.width = buffer->width();
    settings.height = buffer->height();
    settings.frameDuration = frameDuration_;
    settings.hasAudio = false;
    settings.crf = crfFor(settings_.quality);
    settings.fileType = "mp4";
    core::Error error;
    encoder_ = MovieEncoder::open(path_, settings, &error);
    if (!encoder_) return failLocked(error);
    startPts_ = pts;
    lastTime_ = core::Time::invalid();
    state_ = State::Recording;
  }
  if (state_ != State::Recording) return;
  const core::Time time = detail::timeFromStream(pts - startPts_, timeBase_);
  const core::Time limit = core::Time::makeWithSeconds(settings_.maximumDuration, 600);
  // The picture that reaches the limit is not encoded. With a maximum of 2 s at 30 frames a
  // second, pictures 0 to 59 are written and the one at 2.0 s ends the movie at exactly 2 s.
  if (time >= limit) return finishLocked(limit);
  if (lastTime_.isValid() && time <= lastTime_) return;  // the encoder needs rising times
  core::Error error;
  if (!encoder_->appendVideo(*buffer, time, &error)) return failLocked(error);
  lastTime_ = time;
  // Counts the time the picture stays on screen: after the one at 59/30 s the value is 2.0.
  recorded_ = (time + frameDuration_).seconds();
}

void FFmpegCameraSession::finishLocked(core::Time end) {
  state_ = State::Idle;
  auto encoder = std::move(encoder_);
  if (!encoder) return deliver(std::unexpected(makeMediaError(kMediaErrorCannotWrite, "the camera gave no pictures")));
  encoder->setEndTime(end);
  core::Error error;
  // The encoder finishes with recordMutex_ held, so isRecording and startRecording wait until the
  // file is complete.
  if (!encoder->finish(&error)) return deliver(std::unexpected(error));
  CameraCapture capture;
  capture.kind = CameraCapture::Kind::Movie;
  capture.path = path_;
  capture.device = device_;
  capture.duration = end.seconds();
  deliver(std::move(capture));
}

void FFmpegCameraSession::failLocked(core::Error error) {
  state_ = State::Idle;
  // There is no encoder when the recording fails before its first picture or when opening the
  // encoder failed.
  if (encoder_) encoder_->abort();
  encoder_.reset();
  deliver(std::unexpected(std::move(error)));
}

// Takes the completion out before posting, so a recording reports at most once. Running it from
// the main queue, outside recordMutex_, lets it call startRecording without a deadlock.
void FFmpegCameraSession::deliver(std::expected<CameraCapture, core::Error> result) {
  auto completion = std::move(completion_);
  completion_ = nullptr;
  if (!completion) return;
  core::Queue::main().async(
      [completion = std::move(completion), result = std::move(result)]() mutable { completion(std::move(result)); });
}

std::expected<void, core::Error> FFmpegCameraSession::startRecording(const std::string& path,
                                                                     const CameraRecordingSettings& settings,
                                                                     CameraCaptureCompletion completion) {
  // A refused call leaves a running recording untouched and never calls the completion passed in;
  // the returned error is the only report.
  std::lock_guard lock(recordMutex_);
  if (closing_) return std::unexpected(makeMediaError(kMediaErrorInvalidArgument, "the camera is closed"));
  if (state_ != State::Idle) return std::unexpected(makeMediaError(kMediaErrorInvalidArgument, "already recording"));
  if (path.empty() || !(settings.maximumDuration > 0))
    return std::unexpected(makeMediaError(kMediaErrorInvalidArgument, "no file or no length to record"));
  path_ = path;
  settings_ = settings;
  completion_ = std::move(completion);
  recorded_ = 0;
  state_ = State::Starting;  // the encoder opens with the first frame, at its size
  return {};
}

void FFmpegCameraSession::stopRecording() {
  {
    std::lock_guard lock(recordMutex_);
    if (state_ == State::Idle) return;
  }
  // Off the caller's thread: the encoder drains its delayed frames while finishing.
  std::weak_ptr<FFmpegCameraSession> weak = weak_from_this();
  core::Queue::global().async([weak] {
    auto self = weak.lock();
    if (!self) return;
    // The state is checked again because the limit, an error or close may have ended the recording
    // since the job was queued. The lock is declared after self and so released first, which
    // matters if self is the last owner and destroys the mutex with the session.
    std::lock_guard lock(self->recordMutex_);
    if (self->state_ == State::Recording) {
      self->finishLocked(self->lastTime_ + self->frameDuration_);
    } else if (self->state_ == State::Starting) {
      self->failLocked(makeMediaError(kMediaErrorCannotWrite, "stopped before the first picture"));
    }
  });
}

// The order matters: the flag ends a blocked read, and the join must come before taking
// recordMutex_, because the reader may need that mutex to leave its loop. It must not run on the
// reader thread, which can't join itself. A second call finds nothing left to do.
void FFmpegCameraSession::close() {
  closing_ = true;
  if (reader_.joinable()) reader_.join();
  std::lock_guard lock(recordMutex_);
  completion_ = nullptr;
  if (encoder_) encoder_->abort();
  encoder_.reset();
  state_ = State::Idle;
}

}  // namespace

// Orders names with runs of digits compared by value, so "video2" comes before "video10", which
// plain string order would reverse.
bool naturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t endA = i, endB = j;
      while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
      while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
      std::string_view numberA(a.data() + i, endA - i), numberB(b.data() + j, endB - j);
      while (numberA.size() > 1 && numberA.front() == '0') numberA.remove_prefix(1);
      while (numberB.size() > 1 && numberB.front() == '0') numberB.remove_prefix(1);
      // With leading zeros gone, the longer run is the larger number, and runs of equal length
      // compare digit by digit. Nothing is converted to an integer, so a long run can't overflow.
      if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
      if (numberA != numberB) return numberA < numberB;
      // Runs of equal value may differ in length, as "01" and "1" do, so each index moves to its
      // own end.
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // At least one name is used up here, so the one with nothing left sorts first; two equal names
  // give false, as std::sort requires.
  return a.size() - i < b.size() - j;
}

FFmpegCameraProvider::FFmpegCameraProvider(std::string inputFormat, std::vector<std::string> addresses,
                                           std::map<std::string, std::string> inputOptions)
    : inputFormat_(std::move(inputFormat)), addresses_(std::move(addresses)), inputOptions_(std::move(inputOptions)) {}

// Without the device library or the v4l2 format the list stays empty, and the provider then
// reports every camera as unavailable.
std::shared_ptr<FFmpegCameraProvider> FFmpegCameraProvider::v4l2() {
  detail::quietFFmpegLogs();
  std::vector<std::string> devices;
  const detail::CaptureDevices* library = detail::captureDevices();
  if (const AVInputFormat* format = library ? av_find_input_format("v4l2") : nullptr) {
    AVDeviceInfoList* list = nullptr;
    if (library->listInputSources(format, nullptr, nullptr, &list) >= 0 && list) {
      for (int i = 0; i < list->nb_devices; ++i)
        if (list->devices[i]->device_name) devices.emplace_back(list->devices[i]->device_name);
    }
    library->freeListDevices(&list);
  }
  // Position in the sorted list decides which address a camera device gets, so the order has to be
  // stable across runs.
  std::sort(devices.begin(), devices.end(), naturalLess);
  return std::make_shared<FFmpegCameraProvider>("v4l2", std::move(devices));
}

// The enum's value is the index into addresses_. A negative one would turn into a huge size_t and
// be refused too.
bool FFmpegCameraProvider::isCameraDeviceAvailable(CameraDevice device) {
  return static_cast<size_t>(device) < addresses_.size();
}

std::expected<std::shared_ptr<CameraSession>, core::Error> FFmpegCameraProvider::open(CameraDevice device) {
  if (!isCameraDeviceAvailable(device)) {
    return std::unexpected(makeMediaError(kMediaErrorInvalidArgument,
                                          device == CameraDevice::Front ? "no front camera" : "no rear camera"));
  }
  // The session has to be owned by a shared_ptr, because stopRecording relies on weak_from_this to
  // reach it from the queue.
  auto session = std::make_shared<FFmpegCameraSession>(device);
  if (auto opened = session->openInput(inputFormat_, addresses_[static_cast<size_t>(device)], inputOptions_); !opened)
    return std::unexpected(opened.error());
  session->startReading();
  return session;
}

}  // namespace media
