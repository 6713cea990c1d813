#include "platform/media/audio_mix.h"

#include <gtest/gtest.h>

namespace media {
namespace {

core::Time sec(double s) { return core::Time::makeWithSeconds(s, 600); }
core::TimeRange range(double start, double duration) { return core::TimeRange::make(sec(start), sec(duration)); }

TEST(AudioMixInputParameters, VolumePointsAndRamps) {
  auto p = MutableAudioMixInputParameters::audioMixInputParameters();
  EXPECT_FLOAT_EQ(p->volumeAtTime(sec(5)), 1.0f) << "no volume set plays at full volume";

  // A track at 0.8 with a 3 s fade in at 2 s and a fade out over its last 3 s (ending at 10 s).
  p->setVolume(0.8f, core::Time::zero());
  p->setVolumeRamp(0.0f, 0.8f, range(2, 3));
  p->setVolumeRamp(0.8f, 0.0f, range(7, 3));
  p->setVolume(0.5f, sec(12));
  struct {
    double t;
    float v;
  } cases[] = {
      {0.0, 0.8f}, {1.99, 0.8f},                                              // the point holds until the ramp
      {2.0, 0.0f}, {3.5, 0.4f},  {4.99, 0.7973f}, {5.0, 0.8f},  {6.9, 0.8f},  // the ramp holds its end value
      {8.5, 0.4f}, {10.0, 0.0f}, {11.9, 0.0f},    {12.0, 0.5f}, {100.0, 0.5f},
  };
  for (auto c : cases) EXPECT_NEAR(p->volumeAtTime(sec(c.t)), c.v, 1e-3) << "at " << c.t << " s";
  EXPECT_EQ(p->volumeEvents().size(), 4u);
}

TEST(AudioMixInputParameters, LaterSettingAtTheSameTimeWins) {
  // A fade in that starts where the volume was set (a track at time zero) replaces the point.
  auto p = MutableAudioMixInputParameters::audioMixInputParameters();
  p->setVolume(0.6f, core::Time::zero());
  p->setVolumeRamp(0.0f, 0.6f, range(0, 3));
  EXPECT_NEAR(p->volumeAtTime(sec(0)), 0.0f, 1e-6);
  EXPECT_NEAR(p->volumeAtTime(sec(1.5)), 0.3f, 1e-6);
  EXPECT_NEAR(p->volumeAtTime(sec(4)), 0.6f, 1e-6);
  EXPECT_EQ(p->volumeEvents().size(), 1u);

  // Ramps and points added out of order are kept in time order.
  p->setVolume(0.2f, sec(10));
  p->setVolume(0.9f, sec(5));
  EXPECT_NEAR(p->volumeAtTime(sec(6)), 0.9f, 1e-6);
  EXPECT_NEAR(p->volumeAtTime(sec(11)), 0.2f, 1e-6);

  // Invalid times are ignored rather than corrupting the schedule.
  p->setVolume(0.0f, core::Time::invalid());
  p->setVolumeRamp(0.0f, 1.0f, core::TimeRange::invalid());
  EXPECT_EQ(p->volumeEvents().size(), 3u);
}

TEST(AudioMix, ParametersAreFoundByTrackID) {
  auto mix = MutableAudioMix::audioMix();
  auto a = MutableAudioMixInputParameters::audioMixInputParameters();
  a->setTrackID(3);
  a->setAudioTimePitchAlgorithm(AudioTimePitchAlgorithm::Varispeed);
  auto b = MutableAudioMixInputParameters::audioMixInputParametersWithTrack(nullptr);
  b->setTrackID(5);
  mix->inputParameters = {a, b};
  EXPECT_EQ(mix->inputParametersForTrackID(3), a);
  EXPECT_EQ(mix->inputParametersForTrackID(5), b);
  EXPECT_EQ(mix->inputParametersForTrackID(4), nullptr);
  EXPECT_EQ(mix->inputParametersForTrackID(3)->audioTimePitchAlgorithm(), AudioTimePitchAlgorithm::Varispeed);
  EXPECT_EQ(b->audioTimePitchAlgorithm(), AudioTimePitchAlgorithm::Spectral);
}

}  // namespace
}  // namespace media
