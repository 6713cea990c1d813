/*
 * Turns a range of sample frames into a waveform picture on a background worker and hands it to a
 * completion handler. start() queues render(), which reduces the range to column values, draws
 * them and passes the image, or null on failure, to finish(). The atomic flags are the only
 * members that change after construction. Reducing and drawing are static and take all they need
 * as arguments, so either can be used without an operation.
 */
#include "app/music/wq_waveform_render_operation.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "app/music/waveform_reducer.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/media/audio_sample_reader.h"

namespace sonvelle {

WQWaveformRenderOperation::WQWaveformRenderOperation(std::shared_ptr<WQAudioContext> audioContext, core::Size imageSize,
                                                     WQSampleRange sampleRange, WQWaveformRenderFormat format,
                                                     Completion completionHandler)
    : audioContext_(std::move(audioContext)),
      imageSize_(imageSize),
      sampleRange_(sampleRange),
      format_(format),
      completionHandler_(std::move(completionHandler)) {}

std::shared_ptr<WQWaveformRenderOperation> WQWaveformRenderOperation::make(std::shared_ptr<WQAudioContext> audioContext,
                                                                           core::Size imageSize,
                                                                           std::optional<WQSampleRange> sampleRange,
                                                                           WQWaveformRenderFormat format,
                                                                           Completion completionHandler) {
  // Worked out before audioContext is moved from below. A null context gives {0, 0}, which
  // render() answers with no image.
  const WQSampleRange range = sampleRange.value_or(WQSampleRange{0, audioContext ? audioContext->totalSamples() : 0});
  return std::make_shared<WQWaveformRenderOperation>(std::move(audioContext), imageSize, range, format,
                                                     std::move(completionHandler));
}

void WQWaveformRenderOperation::start() {
  // exchange() returns the old value, so of two racing calls only one goes on.
  if (isExecuting() || isFinished() || isCancelled() || started_.exchange(true)) return;
  executing_.store(true);
  // The captured pointer keeps the operation alive until render() returns, even if the caller has
  // dropped its own.
  core::Queue::global(core::Queue::Priority::Background).async([self = shared_from_this()] { self->render(); });
}

void WQWaveformRenderOperation::render() {
  if (sampleRange_.isEmpty() || !(imageSize_.width > 0) || !(imageSize_.height > 0) || !audioContext_) {
    finish(nullptr);
    return;
  }
  // One column per pixel: 150 points at scale 2 ask for 300. A result of 0 makes readAndReduce()
  // return nothing.
  const auto columns = static_cast<int64_t>(imageSize_.width * format_.scale);
  std::shared_ptr<ui::Image> image;
  if (auto reduced = readAndReduce(*audioContext_, sampleRange_, columns, format_.type, &cancelled_)) {
    // Cancelling may come after the reduction; this check spares the drawing.
    if (!isCancelled())
      image = drawWaveform(reduced->values, reduced->maximum, format_.type.zeroLevel(), imageSize_.height, format_);
  }
  finish(std::move(image));
}

void WQWaveformRenderOperation::finish(std::shared_ptr<ui::Image> image) {
  // A cancelled operation therefore stays unfinished, and its handler is not called.
  if (isFinished() || isCancelled()) return;
  executing_.store(false);
  // Set before the handler runs, so that whoever the handler wakes sees a finished operation.
  finished_.store(true);
  if (completionHandler_) completionHandler_(std::move(image));
}

std::optional<WQWaveformReduction> WQWaveformRenderOperation::readAndReduce(const WQAudioContext& context,
                                                                            WQSampleRange range, int64_t columns,
                                                                            WQWaveformType type,
                                                                            const std::atomic<bool>* cancelled) {
  auto isCancelled = [&] { return cancelled && cancelled->load(); };
  if (isCancelled() || range.isEmpty() || columns < 1 || range.lowerBound < 0) return std::nullopt;
  auto reader = media::AudioSampleReader::open(context.audioURL().path());
  if (!reader) return std::nullopt;
  const int channels = std::max(1, (*reader)->channelCount());
  // Counted in interleaved samples, not frames: 2 channels x 132300 frames / 300 columns is 882.
  WaveformReducer reducer(type, WaveformReducer::samplesPerColumn(channels, range.count(), columns));
  // The range is in sample frames, read as such: never reinterpreted in another timescale.
  auto read = (*reader)->read(
      range.lowerBound, range.count(),
      [&](std::span<const int16_t> chunk) {
        reducer.push(chunk);
        return true;
      },
      cancelled);
  // Checked before the leftover is flushed, so a failed or cancelled read yields no partial
  // result.
  if (!read || isCancelled()) return std::nullopt;
  reducer.finish();
  if (reducer.values().empty()) return std::nullopt;
  return WQWaveformReduction{reducer.values(), reducer.maximum()};
}

std::shared_ptr<ui::Image> WQWaveformRenderOperation::drawWaveform(const std::vector<double>& values, double maximum,
                                                                   double zeroLevel, double height,
                                                                   const WQWaveformRenderFormat& format) {
  const double scale = format.scale > 0 ? format.scale : 1;
  // Taken from the values, since a short range gives fewer columns than asked and a remainder
  // gives one more.
  const int width = static_cast<int>(values.size());
  const int pixelHeight = static_cast<int>(std::lround(height * scale));
  if (width <= 0 || pixelHeight <= 0) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, pixelHeight);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    core::log("WQWaveformView failed to get graphics context");
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  ui::setSourceColor(cr, format.wavesColor);
  // In pixels: the scale k maps the largest value to half the height.
  const double k = maximum == zeroLevel ? 0 : pixelHeight / 2.0 / (maximum - zeroLevel);
  const double middle = pixelHeight / 2.0;
  // With a zero level of -50, a maximum of -10 and 80 pixel rows, k is 40 / 40 = 1; a value of -30
  // then gives h = 20, a bar from row 20 to row 60. When everything is at the zero level k is 0
  // and the picture stays transparent.
  for (int x = 0; x < width; ++x) {
    const double h = (values[static_cast<size_t>(x)] - zeroLevel) * k;
    if (h <= 0) continue;  // a zero-length line paints nothing
    cairo_rectangle(cr, x, middle - h, 1, 2 * h);
  }
  // The bars were gathered into one path, so a single fill paints them all.
  cairo_fill(cr);
  cairo_destroy(cr);
  auto image = ui::Image::fromSurface(surface, scale);
  if (!image) core::log("WQWaveformView failed to get waveform image from context");
  return image;
}

}  // namespace sonvelle
