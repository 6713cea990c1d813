#include "app/music/waveform_reducer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace sonvelle {

namespace {

// log2 of a positive normal float from its exponent and an odd series in t = (m - 1) / (m + 1)
// over the mantissa m in [1, 2): exact at powers of two, within 1e-6 elsewhere, and free of
// library calls so the loops around it vectorise.
inline float log2Positive(float x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const float exponent = static_cast<float>(static_cast<int32_t>(bits >> 23) - 127);
  const float m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f800000u);
  const float t = (m - 1.0f) / (m + 1.0f);
  const float t2 = t * t;
  const float ln = 2.0f * t * (1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9)))));
  return exponent + ln * 1.44269504f;
}

// |x| as float.
void magnitudes(const int16_t* in, float* out, int64_t n) {
  for (int64_t i = 0; i < n; ++i) out[i] = static_cast<float>(std::abs(static_cast<int32_t>(in[i])));
}

// 20 log10(|x| / 32768) clipped to [floor, 0]; silence is at the floor.
void decibels(const int16_t* in, float* out, int64_t n, float floor) {
  constexpr float kDbPerOctave = 6.02059991f;  // 20 log10(2)
  for (int64_t i = 0; i < n; ++i) {
    const float a = static_cast<float>(std::abs(static_cast<int32_t>(in[i])));
    const float db = (log2Positive(a > 0 ? a : 1.0f) - 15.0f) * kDbPerOctave;
    out[i] = a > 0 ? std::clamp(db, floor, 0.0f) : floor;
  }
}

float sum(const float* v, int64_t n) {
  float s = 0;
  for (int64_t i = 0; i < n; ++i) s += v[i];
  return s;
}

}  // namespace

int64_t WaveformReducer::samplesPerColumn(int channels, int64_t frames, int64_t columns) {
  if (columns <= 0) return 1;
  return std::max<int64_t>(1, static_cast<int64_t>(channels) * frames / columns);
}

WaveformReducer::WaveformReducer(WQWaveformType type, int64_t samplesPerColumn)
    : type_(type), perColumn_(std::max<int64_t>(1, samplesPerColumn)), maximum_(type.zeroLevel()) {}

void WaveformReducer::reduce(const int16_t* samples, int64_t columns, int64_t perColumn) {
  const int64_t n = columns * perColumn;
  if (static_cast<int64_t>(scratch_.size()) < n) scratch_.resize(static_cast<size_t>(n));
  if (type_.kind == WQWaveformType::Kind::logarithmic)
    decibels(samples, scratch_.data(), n, static_cast<float>(type_.noiseFloor));
  else
    magnitudes(samples, scratch_.data(), n);
  const float weight = 1.0f / static_cast<float>(perColumn);
  for (int64_t c = 0; c < columns; ++c) {
    const double v = sum(scratch_.data() + c * perColumn, perColumn) * weight;
    maximum_ = std::max(maximum_, v);
    values_.push_back(v);
  }
}

void WaveformReducer::push(std::span<const int16_t> samples) {
  const int16_t* p = samples.data();
  int64_t left = static_cast<int64_t>(samples.size());
  if (!tail_.empty()) {
    const int64_t need = std::min<int64_t>(perColumn_ - static_cast<int64_t>(tail_.size()), left);
    tail_.insert(tail_.end(), p, p + need);
    p += need;
    left -= need;
    if (static_cast<int64_t>(tail_.size()) < perColumn_) return;
    reduce(tail_.data(), 1, perColumn_);
    tail_.clear();
  }
  // Whole columns straight from the input, in blocks that keep the scratch buffer small.
  const int64_t blockColumns = std::max<int64_t>(1, (1 << 16) / perColumn_);
  while (left >= perColumn_) {
    const int64_t columns = std::min(left / perColumn_, blockColumns);
    reduce(p, columns, perColumn_);
    p += columns * perColumn_;
    left -= columns * perColumn_;
  }
  tail_.assign(p, p + left);
}

void WaveformReducer::finish() {
  if (tail_.empty()) return;
  reduce(tail_.data(), 1, static_cast<int64_t>(tail_.size()));
  tail_.clear();
}

}  // namespace sonvelle
