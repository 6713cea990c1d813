#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/music/wq_waveform_type.h"

namespace sonvelle {

// Averages a stream of interleaved 16-bit samples down to one value per column: absolute values,
// optionally in decibels clipped to [floor, 0], the mean of each `samplesPerColumn` consecutive
// samples. Only the unconsumed tail (fewer than samplesPerColumn samples) is buffered.
class WaveformReducer {
public:
  // channels x frames / columns, at least 1.
  static int64_t samplesPerColumn(int channels, int64_t frames, int64_t columns);

  WaveformReducer(WQWaveformType type, int64_t samplesPerColumn);

  void push(std::span<const int16_t> samples);
  // The leftover samples, however few, make one more column.
  void finish();

  const std::vector<double>& values() const { return values_; }
  // The largest value, never below the type's zero level.
  double maximum() const { return maximum_; }
  size_t bufferedSamples() const { return tail_.size(); }

private:
  void reduce(const int16_t* samples, int64_t columns, int64_t perColumn);

  WQWaveformType type_;
  int64_t perColumn_;
  std::vector<int16_t> tail_;
  std::vector<float> scratch_;
  std::vector<double> values_;
  double maximum_;
};

}  // namespace sonvelle
