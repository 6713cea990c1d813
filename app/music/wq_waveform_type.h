#pragma once

namespace sonvelle {

// How amplitudes are scaled before drawing: as they are, or in decibels clipped to [noiseFloor, 0].
struct WQWaveformType {
  enum class Kind { linear, logarithmic };
  Kind kind = Kind::linear;
  double noiseFloor = 0;  // dB; used by logarithmic only

  static WQWaveformType linear() { return {}; }
  static WQWaveformType logarithmic(double noiseFloor) { return {Kind::logarithmic, noiseFloor}; }

  // The value silence reduces to.
  double zeroLevel() const { return kind == Kind::linear ? 0.0 : noiseFloor; }

  friend bool operator==(const WQWaveformType& a, const WQWaveformType& b) {
    return a.kind == b.kind && (a.kind == Kind::linear || a.noiseFloor == b.noiseFloor);
  }
};

}  // namespace sonvelle
