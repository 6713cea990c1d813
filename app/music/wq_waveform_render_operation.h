#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/music/wq_audio_context.h"
#include "app/music/wq_waveform_type.h"
#include "platform/core/geometry.h"
#include "platform/ui/color.h"
#include "platform/ui/image.h"

namespace sonvelle {

// How a picture is drawn.
struct WQWaveformRenderFormat {
  WQWaveformType type;
  ui::Color wavesColor;
  double scale = 1;  // pixels per point
  bool constrainImageSizeToExactlyMatch = false;

  WQWaveformRenderFormat(WQWaveformType type, ui::Color wavesColor, double scale)
      : type(type), wavesColor(wavesColor), scale(scale) {}
};

// Half-open range of sample frames.
struct WQSampleRange {
  int64_t lowerBound = 0;
  int64_t upperBound = 0;
  int64_t count() const { return upperBound - lowerBound; }
  bool isEmpty() const { return upperBound <= lowerBound; }
  friend bool operator==(const WQSampleRange&, const WQSampleRange&) = default;
};

// One column value per group of interleaved samples, and their maximum.
struct WQWaveformReduction {
  std::vector<double> values;
  double maximum = 0;
};

// One asynchronous render of a range of sample frames into an image, off the main thread.
// Started at most once; a cancelled operation never calls its completion handler.
class WQWaveformRenderOperation : public std::enable_shared_from_this<WQWaveformRenderOperation> {
public:
  using Completion = std::function<void(std::shared_ptr<ui::Image>)>;

  // An absent range means the whole file.
  static std::shared_ptr<WQWaveformRenderOperation> make(std::shared_ptr<WQAudioContext> audioContext,
                                                         core::Size imageSize, std::optional<WQSampleRange> sampleRange,
                                                         WQWaveformRenderFormat format, Completion completionHandler);

  // Runs the render on a background worker; the completion handler runs there too.
  void start();
  void cancel() { cancelled_.store(true); }
  bool isCancelled() const { return cancelled_.load(); }
  bool isExecuting() const { return executing_.load(); }
  bool isFinished() const { return finished_.load(); }

  const std::shared_ptr<WQAudioContext>& audioContext() const { return audioContext_; }
  core::Size imageSize() const { return imageSize_; }
  WQSampleRange sampleRange() const { return sampleRange_; }
  const WQWaveformRenderFormat& format() const { return format_; }

  // The read-and-reduce step alone: null when cancelled, the range is empty, the column count is
  // below 1 or the file cannot be read.
  static std::optional<WQWaveformReduction> readAndReduce(const WQAudioContext& context, WQSampleRange range,
                                                          int64_t columns, WQWaveformType type,
                                                          const std::atomic<bool>* cancelled);
  // The picture: one mirrored vertical line per value, N pixels wide and height x scale high.
  static std::shared_ptr<ui::Image> drawWaveform(const std::vector<double>& values, double maximum, double zeroLevel,
                                                 double height, const WQWaveformRenderFormat& format);

  WQWaveformRenderOperation(std::shared_ptr<WQAudioContext> audioContext, core::Size imageSize,
                            WQSampleRange sampleRange, WQWaveformRenderFormat format, Completion completionHandler);

private:
  void render();
  void finish(std::shared_ptr<ui::Image> image);

  std::shared_ptr<WQAudioContext> audioContext_;
  core::Size imageSize_;
  WQSampleRange sampleRange_;
  WQWaveformRenderFormat format_;
  Completion completionHandler_;
  std::atomic<bool> started_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
};

}  // namespace sonvelle
