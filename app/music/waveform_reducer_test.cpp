#include "app/music/waveform_reducer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sonvelle {
namespace {

// The plain definition: mean of |x| (or of its clipped decibels) over each group of s samples,
// the leftover making one more column.
std::vector<double> reference(const std::vector<int16_t>& in, int64_t s, WQWaveformType type) {
  std::vector<double> out;
  for (size_t at = 0; at < in.size(); at += static_cast<size_t>(s)) {
    const size_t end = std::min(in.size(), at + static_cast<size_t>(s));
    double total = 0;
    for (size_t i = at; i < end; ++i) {
      double v = std::abs(static_cast<double>(in[i]));
      if (type.kind == WQWaveformType::Kind::logarithmic) {
        v = v == 0 ? -std::numeric_limits<double>::infinity() : 20 * std::log10(v / 32768);
        v = std::clamp(v, type.noiseFloor, 0.0);
      }
      total += v;
    }
    out.push_back(total / static_cast<double>(end - at));
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<int16_t> samples;
  int channels;
  int64_t columns;
  WQWaveformType type;
  size_t expectedColumns;
  std::vector<double> expectedFirst;  // checked against the first values, beside the reference
  double expectedMaximum;
};

std::vector<int16_t> repeat(std::vector<int16_t> pattern, size_t times) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), pattern.begin(), pattern.end());
  return out;
}

TEST(WaveformReducer, MatchesThePlainDefinition) {
  const auto log50 = WQWaveformType::logarithmic(-50);
  const std::vector<Case> cases = {
      // Left and right interleaved are averaged together: s = 2 x 100 / 10.
      {"stereo", repeat({1000, -3000}, 100), 2, 10, WQWaveformType::linear(), 10, {2000, 2000}, 2000},
      // Fewer samples than columns: one column per sample, fewer columns than asked.
      {"one per column", {100, -200, 300, -400, 500}, 1, 8, WQWaveformType::linear(), 5, {100, 200, 300}, 500},
      // 10 samples over 3 columns: s = 3 and the last sample alone makes a fourth column.
      {"remainder", {3, 3, 3, 6, 6, 6, 9, 9, 9, 12}, 1, 3, WQWaveformType::linear(), 4, {3, 6, 9, 12}, 12},
      {"silence linear", std::vector<int16_t>(64, 0), 1, 4, WQWaveformType::linear(), 4, {0, 0}, 0},
      {"silence logarithmic", std::vector<int16_t>(64, 0), 1, 4, log50, 4, {-50, -50}, -50},
      {"full scale is 0 dB", std::vector<int16_t>(8, -32768), 1, 2, log50, 2, {0, 0}, 0},
      {"half scale square", repeat({16384, -16384}, 32), 1, 4, log50, 4, {-6.0206, -6.0206}, -6.0206},
      {"below the floor", repeat({3, -5}, 32), 1, 4, WQWaveformType::logarithmic(-30), 4, {-30}, -30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t s =
        WaveformReducer::samplesPerColumn(c.channels, static_cast<int64_t>(c.samples.size()) / c.channels, c.columns);
    const auto expected = reference(c.samples, s, c.type);
    // One push, and pushes of 3 samples, give the same columns.
    for (size_t piece : {c.samples.size(), size_t{3}}) {
      WaveformReducer r(c.type, s);
      for (size_t at = 0; at < c.samples.size(); at += piece)
        r.push(std::span(c.samples).subspan(at, std::min(piece, c.samples.size() - at)));
      EXPECT_LT(r.bufferedSamples(), static_cast<size_t>(s));
      r.finish();
      ASSERT_EQ(r.values().size(), c.expectedColumns);
      for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(r.values()[i], expected[i], 1e-3) << i;
      for (size_t i = 0; i < c.expectedFirst.size(); ++i) EXPECT_NEAR(r.values()[i], c.expectedFirst[i], 1e-3) << i;
      EXPECT_NEAR(r.maximum(), c.expectedMaximum, 1e-3);
    }
  }
}

TEST(WaveformReducer, DecibelsMatchLog10AcrossTheRange) {
  std::vector<int16_t> all;
  for (int v = -32768; v <= 32767; v += 7) all.push_back(static_cast<int16_t>(v));
  const auto type = WQWaveformType::logarithmic(-200);
  WaveformReducer r(type, 1);
  r.push(all);
  r.finish();
  const auto expected = reference(all, 1, type);
  ASSERT_EQ(r.values().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(r.values()[i], expected[i], 1e-3) << all[i];
}

}  // namespace
}  // namespace sonvelle
