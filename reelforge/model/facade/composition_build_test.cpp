// Builds real compositions from small generated clips and tones, and reads them back through
// the media layer (and, for the export, through ffmpeg).
#include <cmath>
#include <filesystem>
#include <future>

#include <gtest/gtest.h>

#include "platform/core/paths.h"
#include "platform/media/export_session.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/facade/mrw_video_composition_instruction.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/probe.h"
#include "testsupport/temp_dir.h"

namespace reelforge {
namespace {

namespace fs = std::filesystem;

// Shared timescale of 600, so expected times are built the same way as the trims and placements
// the tests set.
core::Time s(double seconds) { return core::Time::makeWithSeconds(seconds, 600); }
// The second argument is a length, not an end: r(5, 8) runs from 5 s to 13 s.
core::TimeRange r(double start, double duration) { return core::TimeRange::make(s(start), s(duration)); }

// Holds the fixture paths for the whole suite. temp comes before dir because dir is read from it;
// dir also hosts the home folder, the exported movies and the names of files meant to be missing.
struct Files {
  testsupport::TempDir temp{"facade-media"};
  std::string dir = temp.str();
  std::string clip10, clip6, clip2, clip4, tone30, tone4, picture3;
};

// Generates the media once per suite, since running ffmpeg for each test would be slow, and
// returns the shared DataController to a known state before each test. Tests add clips and music
// through the helpers, build a composition and compare its segments, instructions and mix with
// times worked out by hand.
class CompositionBuildTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    files_ = new Files;
    // The arguments are the file name, the length in seconds and the frequency of the sound; -1
    // makes a clip without sound, as picture3 needs.
    files_->clip10 = testsupport::patternClip("clip10.mp4", 10, 440);
    files_->clip6 = testsupport::patternClip("clip6.mp4", 6, 440);
    files_->clip2 = testsupport::patternClip("clip2.mp4", 2, 440);
    files_->clip4 = testsupport::patternClip("clip4.mp4", 4, 440);
    files_->picture3 = testsupport::patternClip("picture3.mp4", 3, -1);
    files_->tone30 = testsupport::tone("tone30.m4a", 30, 660);
    files_->tone4 = testsupport::tone("tone4.m4a", 4, 880);
  }
  static void TearDownTestSuite() { delete files_; }

  void SetUp() override {
    // An empty path means that the fixture could not be made. The fatal assertion in SetUp makes
    // GoogleTest skip the test body, so builds are not compared against absent media.
    for (const auto* path : {&files_->clip10, &files_->clip6, &files_->clip2, &files_->clip4, &files_->picture3,
                             &files_->tone30, &files_->tone4}) {
      ASSERT_FALSE(path->empty()) << "ffmpeg could not make a fixture";
    }
    core::Paths::setHome(files_->dir + "/home");
    dc_ = DataController::sharedInstance();
    dc_->removeAllMediaProperty();
    // Selections belong to the shared controller and would otherwise carry over from the test
    // before.
    dc_->setSelectedMediaCellIndex(0);
    dc_->setSelectedThemeCellIndex(0);
    // The render size matches the 64 x 64 clips, so a clip with default placement fills the frame
    // exactly.
    dc_->setDynamicRenderSize({64, 64});
    dc_->setVideoCompositorFactory([] { return std::make_shared<media::PassthroughCompositor>(); });
  }
  void TearDown() override {
    // Themes are then taken off from index 0 until none are left, so that an overlay or theme
    // sound from one test cannot enter the next build.
    dc_->removeAllMediaProperty();
    while (dc_->getThemePropertyCount() > 0) dc_->removeThemePropertyByIndex(0);
  }

  // A clip of the file, trimmed to start...end (source seconds).
  VideoPropertyPtr addClip(const std::string& path, double start, double end, bool slowMo = false) {
    // The new record is fetched back as the last one in the list, then trimmed. With slowMo set,
    // the record is a SlowMoVideoProperty, which a caller can reach by a cast.
    dc_->addVideoProperty(core::URL::fileURL(path), slowMo);
    auto clip = dc_->getVideoPropertyOfIndex(dc_->getMediaPropertyCount() - 1);
    EXPECT_NE(clip, nullptr);
    if (!clip) return nullptr;
    clip->timeStart = s(start);
    clip->timeEnd = s(end);
    // The duration is a field of its own and does not follow from changing start and end, so it is
    // updated along with the trim.
    clip->timeDuration = clip->timeEnd - clip->timeStart;
    // 10/10 equals 1, which is normal speed.
    clip->setTimeSpeedDivisor(core::Time::make(10, 10));
    return clip;
  }

  // Two clocks are involved: appear is a position in the video, while start and end mark the kept
  // part in the song's own time. With loop set, that part is repeated up to the end of the video.
  MusicPropertyPtr addMusic(const std::string& path, double appear, double start, double end, bool loop,
                            double volume = 1.0) {
    dc_->addMusicPropertyWithURL(core::URL::fileURL(path));
    auto music = dc_->getMusicPropertyByIndex(dc_->getMusicPropertyCount() - 1);
    EXPECT_NE(music, nullptr);
    if (!music) return nullptr;
    music->timeAppear = s(appear);
    music->timeStart = s(start);
    music->timeEnd = s(end);
    music->boolLoop = loop;
    music->flVolume = volume;
    return music;
  }

  // The built composition exported as the app saves it; "" when the export failed.
  std::string exportComposition(const std::shared_ptr<VideoCompositionProperty>& rec, const std::string& name) {
    const std::string out = files_->dir + "/" + name;
    auto session =
        media::AssetExportSession::exportSessionWithAsset(rec->avComposition, media::AssetExportPreset640x480);
    if (!session) return "";
    session->outputURL = out;
    // Instructions and volumes live outside avComposition, so the session must be given both
    // objects; without the mix, a muted clip would be heard.
    session->videoComposition = rec->avVideoComposition;
    session->audioMix = rec->avAudioMix;
    // The callback captures the promise by reference, which works because wait() keeps this frame
    // alive until the value is set.
    std::promise<void> done;
    session->exportAsynchronously([&] { done.set_value(); });
    done.get_future().wait();
    EXPECT_EQ(session->status(), media::AssetExportSessionStatus::Completed)
        << (session->error() ? session->error()->message : "");
    return session->status() == media::AssetExportSessionStatus::Completed ? out : "";
  }

  // Keeps the composition's track order, which the tests rely on: clip sound comes first, then one
  // track per music record in list order.
  static std::vector<std::shared_ptr<media::MutableCompositionTrack>> audioTracks(
      const std::shared_ptr<VideoCompositionProperty>& rec) {
    std::vector<std::shared_ptr<media::MutableCompositionTrack>> out;
    for (const auto& t : rec->avComposition->compositionTracks()) {
      if (t->mediaType() == media::MediaType::Audio) out.push_back(t);
    }
    return out;
  }

  // Leaves out the empty segments that stand for gaps, so indexes count only laid media. The
  // pointers refer to the track's own segments, so they must not be used once that track is gone;
  // a rebuild puts a new composition into the same record.
  static std::vector<const media::CompositionTrackSegment*> filled(const media::MutableCompositionTrack& track) {
    std::vector<const media::CompositionTrackSegment*> out;
    for (const auto& seg : track.segments()) {
      if (!seg.isEmpty) out.push_back(&seg);
    }
    return out;
  }

  // at() throws for an index past the end, and the cast gives null if the instruction is of
  // another type.
  static std::shared_ptr<MRWVideoCompositionInstruction> instruction(
      const std::shared_ptr<VideoCompositionProperty>& rec, size_t i) {
    return std::dynamic_pointer_cast<MRWVideoCompositionInstruction>(rec->avVideoComposition->instructions.at(i));
  }

  static Files* files_;
  std::shared_ptr<DataController> dc_;
};

Files* CompositionBuildTest::files_ = nullptr;

TEST_F(CompositionBuildTest, OneClipWithTwoMusicRecords) {
  addClip(files_->clip10, 0, 10);
  addMusic(files_->tone30, 2, 5, 25, false, 0.5);  // cut at the video's end
  addMusic(files_->tone4, 0, 0, 4, true, 0.8);     // repeated up to it
  auto rec = dc_->createVideoComposition();
  ASSERT_TRUE(rec && rec->avComposition && rec->avVideoComposition);
  auto composition = rec->avComposition;
  // Music does not lengthen the video: 20 s of sound placed at 2 s would end at 22 s, yet the
  // composition stays at 10 s.
  EXPECT_EQ(composition->duration(), s(10));
  EXPECT_EQ(rec->avVideoComposition->renderSize, (core::Size{64, 64}));
  EXPECT_EQ(rec->avVideoComposition->frameDuration, core::Time::make(1, 30));
  ASSERT_TRUE(rec->avVideoComposition->customVideoCompositorFactory);

  // Five video tracks: the clip on track 0 only.
  auto track0 = filled(*rec->avVideoCompositionTrack0);
  ASSERT_EQ(track0.size(), 1u);
  EXPECT_EQ(track0[0]->source, r(0, 10));
  EXPECT_EQ(track0[0]->target, r(0, 10));
  EXPECT_TRUE(filled(*rec->avVideoCompositionTrack1).empty());
  EXPECT_TRUE(filled(*rec->avCompositionTrackHumanMask).empty());

  // The clip's sound, then one track per music record.
  auto audio = audioTracks(rec);
  ASSERT_EQ(audio.size(), 3u);
  auto clipSound = filled(*audio[0]);
  ASSERT_EQ(clipSound.size(), 1u);
  EXPECT_EQ(clipSound[0]->target, r(0, 10));
  auto cut = filled(*audio[1]);
  ASSERT_EQ(cut.size(), 1u);
  // From 2 s there are 8 s of video left, so 5 s to 13 s of the song are used out of the kept 5 s
  // to 25 s.
  EXPECT_EQ(cut[0]->source, r(5, 8));
  EXPECT_EQ(cut[0]->target, r(2, 8));
  // The record keeps the full trimmed length, 25 - 5 = 20, although just 8 s were laid.
  EXPECT_EQ(dc_->getMusicPropertyByIndex(0)->timeDuration, s(20));
  auto looped = filled(*audio[2]);
  // 4 + 4 + 2 = 10: the last repetition is cut to the 2 s that remain.
  ASSERT_EQ(looped.size(), 3u);
  EXPECT_EQ(looped[0]->target, r(0, 4));
  EXPECT_EQ(looped[1]->target, r(4, 4));
  EXPECT_EQ(looped[2]->source, r(0, 2));
  EXPECT_EQ(looped[2]->target, r(8, 2));

  // One instruction over the clip, reading track 0, the overlay and the person-mask track.
  ASSERT_EQ(rec->avVideoComposition->instructions.size(), 1u);
  auto I = instruction(rec, 0);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->timeRange(), r(0, 10));
  // The order of the IDs is part of the check, since vectors compare element by element.
  EXPECT_EQ(I->requiredSourceTrackIDs(), (std::vector<int32_t>{rec->avVideoCompositionTrack0->trackID(),
                                                               rec->avCompositionTrackOverlayVideo->trackID(),
                                                               rec->avCompositionTrackHumanMask->trackID()}));
  EXPECT_EQ(I->instructionType, 0u);
  EXPECT_FALSE(I->hasBackgroundTrack);
  TrackInfo F = I->foregroundTrackInfo();
  EXPECT_EQ(F.intIndex, 0);
  EXPECT_EQ(F.trackNaturalSize, (core::Size{64, 64}));
  // Four x, y pairs from (-1, -1) to (1, 1): the quad covers the whole frame because the clip and
  // the render size have the same shape.
  EXPECT_EQ(F.vertexData, (std::array<float, 8>{-1, -1, 1, -1, -1, 1, 1, 1}));
  EXPECT_EQ(I->humanMaskTrackInfo().trackId, rec->avCompositionTrackHumanMask->trackID());
  EXPECT_TRUE(rec->avVideoComposition->isValid());

  // Mix: clip volume, then each music record's volume on its own track.
  auto& params = rec->avAudioMix->inputParameters;
  ASSERT_EQ(params.size(), 3u);
  // Parameters and audio tracks must pair up by track ID, or a volume would be applied to another
  // record's sound.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(params[i]->trackID(), audio[i]->trackID());
  EXPECT_FLOAT_EQ(params[0]->volumeAtTime(s(5)), 1.0f);
  EXPECT_FLOAT_EQ(params[1]->volumeAtTime(s(5)), 0.5f);
  EXPECT_FLOAT_EQ(params[2]->volumeAtTime(s(5)), 0.8f);
  // The clip runs at normal speed, so the algorithm is Spectral; a clip whose length is scaled
  // gets Varispeed instead.
  EXPECT_EQ(params[0]->audioTimePitchAlgorithm(), media::AudioTimePitchAlgorithm::Spectral);

  // A rebuild makes new platform objects in the same record, with the same contents.
  auto again = dc_->createVideoComposition();
  EXPECT_EQ(again.get(), rec.get());
  EXPECT_NE(again->avComposition, composition);
  EXPECT_EQ(again->avComposition->duration(), s(10));
}

// Volumes are matched to audio tracks by position. If the silent record left no track, the tone
// would move up to index 1 and take volume 0.3 in place of its own 0.7, so an empty track holds
// the position.
TEST_F(CompositionBuildTest, MusicWithoutSoundKeepsItsTrackSoTheNextVolumeLandsRight) {
  addClip(files_->clip10, 0, 10);
  addMusic(files_->picture3, 0, 0, 3, false, 0.3);  // a file without sound
  addMusic(files_->tone4, 0, 0, 4, false, 0.7);
  auto rec = dc_->createVideoComposition();
  auto audio = audioTracks(rec);
  ASSERT_EQ(audio.size(), 3u);
  EXPECT_TRUE(filled(*audio[1]).empty());
  auto& params = rec->avAudioMix->inputParameters;
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[2]->trackID(), audio[2]->trackID());
  EXPECT_FLOAT_EQ(params[2]->volumeAtTime(s(1)), 0.7f);
}

// The kept part is 5 s to 9 s, and the 1 s offset shortens just the first pass to 6 s to 9 s.
// Later passes start again at 5 s: 3 + 4 + 3 = 10, with the third cut at the end of the video.
TEST_F(CompositionBuildTest, TrimmedMusicSkipsItsNegativeOffsetOnlyOnTheFirstPiece) {
  addClip(files_->clip10, 0, 10);
  auto music = addMusic(files_->tone30, 0, 5, 9, true);
  music->timeWaveInNegative = s(1);
  auto rec = dc_->createVideoComposition();
  auto pieces = filled(*audioTracks(rec).at(1));
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0]->source, r(6, 3));
  EXPECT_EQ(pieces[0]->target, r(0, 3));
  EXPECT_EQ(pieces[1]->source, r(5, 4));
  EXPECT_EQ(pieces[1]->target, r(3, 4));
  EXPECT_EQ(pieces[2]->source, r(5, 3));
  EXPECT_EQ(pieces[2]->target, r(7, 3));
}

// A piece with no length does not bring the loop any closer to the end of the video, so the build
// has to stop without laying anything. Returning from the build at all is half of this check.
TEST_F(CompositionBuildTest, LoopOfAZeroLengthPartEnds) {
  addClip(files_->clip10, 0, 10);
  addMusic(files_->tone4, 0, 2, 2, true);  // nothing kept
  auto rec = dc_->createVideoComposition();
  EXPECT_TRUE(filled(*audioTracks(rec).at(1)).empty());
  EXPECT_EQ(rec->avComposition->duration(), s(10));
}

// A fade takes 3 s, so both fit into 8 s of sound but not into 5 s. There the fade-in is made and
// the fade-out is dropped.
TEST_F(CompositionBuildTest, FadesRampWhereThereIsRoomAndAreRefusedWithout) {
  addClip(files_->clip10, 0, 10);
  auto both = addMusic(files_->tone30, 1, 0, 8, false, 0.8);  // 8 s of sound from 1 s
  both->boolFadeIn = both->boolFadeOut = true;
  auto shortTrack = addMusic(files_->tone30, 0, 0, 5, false, 1.0);  // 5 s: only the fade-in
  shortTrack->boolFadeIn = shortTrack->boolFadeOut = true;
  auto looping = addMusic(files_->tone4, 0, 0, 4, true, 1.0);  // fade-out at the video's end
  looping->boolFadeOut = true;
  auto rec = dc_->createVideoComposition();
  auto& p = rec->avAudioMix->inputParameters;
  // Index 0 is the clip's own sound; the three music records follow in the order they were added.
  ASSERT_EQ(p.size(), 4u);
  // 0 -> 0.8 over 1 s...4 s, 0.8 -> 0 over 6 s...9 s.
  EXPECT_NEAR(p[1]->volumeAtTime(s(1)), 0.0f, 1e-5);
  // Halfway through the 3 s ramp that starts at 1 s: 0.8 x 1.5 / 3 = 0.4. The fade-out check at
  // 7.5 s is the mirror image.
  EXPECT_NEAR(p[1]->volumeAtTime(s(2.5)), 0.4f, 1e-5);
  EXPECT_NEAR(p[1]->volumeAtTime(s(5)), 0.8f, 1e-5);
  EXPECT_NEAR(p[1]->volumeAtTime(s(7.5)), 0.4f, 1e-5);
  EXPECT_NEAR(p[1]->volumeAtTime(s(9)), 0.0f, 1e-5);
  // Fade-in made, fade-out refused: full volume up to the end.
  EXPECT_NEAR(p[2]->volumeAtTime(s(1.5)), 0.5f, 1e-5);
  // Had the fade-out been made, the volume 0.1 s before the end would be about 0.03.
  EXPECT_NEAR(p[2]->volumeAtTime(s(4.9)), 1.0f, 1e-5);
  // Looping: the ramp ends with the video, not with the first piece.
  EXPECT_NEAR(p[3]->volumeAtTime(s(3.9)), 1.0f, 1e-5);
  // The ramp covers 7 s to 10 s, so 8.5 s is its middle. A ramp tied to the first piece would have
  // ended at 4 s and shown up in the check at 3.9 s.
  EXPECT_NEAR(p[3]->volumeAtTime(s(8.5)), 0.5f, 1e-5);
}

TEST_F(CompositionBuildTest, TrimmedClipStartsAtZeroWithItsOffset) {
  addClip(files_->clip10, 2, 8);
  auto rec = dc_->createVideoComposition();
  auto track0 = filled(*rec->avVideoCompositionTrack0);
  ASSERT_EQ(track0.size(), 1u);
  EXPECT_EQ(track0[0]->source, r(2, 6));
  EXPECT_EQ(track0[0]->target, r(0, 6));
  auto I = instruction(rec, 0);
  EXPECT_EQ(I->timeRange(), r(0, 6));
  // The offset is the source start minus the target start, 2 - 0, and turns composition time back
  // into clip time.
  EXPECT_EQ(I->compositionTimeOffset(), s(2));
}

TEST_F(CompositionBuildTest, SpeedScalesPictureAndSoundOnlyWhenTheLengthDiffers) {
  auto half = addClip(files_->clip6, 0, 6);
  // The divisor divides the length: 6 s / (1/2) = 12 s. With the 2 s clip after it, the total is
  // 14 s.
  half->setTimeSpeedDivisor(core::Time::make(1, 2));
  auto normal = addClip(files_->clip2, 0, 2);
  // 30/30 and 10/10 differ in their parts but not in value, so this clip must not be scaled or
  // change its pitch algorithm.
  normal->setTimeSpeedDivisor(core::Time::make(30, 30));  // normal speed, another timescale
  auto rec = dc_->createVideoComposition();
  EXPECT_EQ(rec->avComposition->duration(), s(14));
  auto track0 = filled(*rec->avVideoCompositionTrack0);
  ASSERT_EQ(track0.size(), 1u);
  EXPECT_EQ(track0[0]->target, r(0, 12));
  auto track1 = filled(*rec->avVideoCompositionTrack1);
  ASSERT_EQ(track1.size(), 1u);
  // Neighbouring clips alternate between the two video tracks, so the second one is on track 1
  // from 12 s.
  EXPECT_EQ(track1[0]->target, r(12, 2));
  auto audio = audioTracks(rec);
  ASSERT_EQ(audio.size(), 2u);
  EXPECT_EQ(filled(*audio[0]).at(0)->target, r(0, 12));
  EXPECT_TRUE(half->shouldUseAudioTimePitchAlgorithm);
  EXPECT_FALSE(normal->shouldUseAudioTimePitchAlgorithm);
  auto& p = rec->avAudioMix->inputParameters;
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0]->audioTimePitchAlgorithm(), media::AudioTimePitchAlgorithm::Varispeed);
  EXPECT_EQ(p[1]->audioTimePitchAlgorithm(), media::AudioTimePitchAlgorithm::Spectral);
  // Instructions follow the clips on alternating tracks.
  ASSERT_EQ(rec->avVideoComposition->instructions.size(), 2u);
  EXPECT_EQ(instruction(rec, 1)->timeRange(), r(12, 2));
  EXPECT_EQ(instruction(rec, 1)->foregroundTrackInfo().trackId, rec->avVideoCompositionTrack1->trackID());
  EXPECT_EQ(instruction(rec, 1)->foregroundTrackInfo().intIndex, 1);
}

TEST_F(CompositionBuildTest, SlowMotionSectionIsStretchedByItsDivisor) {
  auto clip = std::dynamic_pointer_cast<SlowMoVideoProperty>(addClip(files_->clip10, 0, 10, true));
  ASSERT_NE(clip, nullptr);
  // The 2 s section starting at 2 s is divided by 1/4 and becomes 8 s. With 2 s before it and 6 s
  // after it, the total is 16 s.
  clip->setTimeSlowMoRangeDivisor(core::Time::make(1, 4));
  clip->setTimeSlowMoRangeActual(r(2, 2));
  // Called once both the divisor and the range are in place, so that it works from the final
  // values.
  clip->updateSlowMoRange();
  auto rec = dc_->createVideoComposition();
  EXPECT_EQ(rec->avComposition->duration(), s(16));
  EXPECT_EQ(clip->timeDurationSpeedAdjusted, s(16));
  auto track0 = filled(*rec->avVideoCompositionTrack0);
  ASSERT_EQ(track0.size(), 3u);
  EXPECT_EQ(track0[0]->target, r(0, 2));
  EXPECT_EQ(track0[1]->source, r(2, 2));
  EXPECT_EQ(track0[1]->target, r(2, 8));
  EXPECT_EQ(track0[2]->target, r(10, 6));
  EXPECT_TRUE(clip->shouldUseAudioTimePitchAlgorithm);
  // The sound is stretched together with the picture; otherwise it would end at 10 s while the
  // video ran on to 16 s.
  EXPECT_EQ(filled(*audioTracks(rec).at(0)).back()->target.end(), s(16));
  // The clip is laid in three segments, but one instruction spans them.
  EXPECT_EQ(instruction(rec, 0)->timeRange(), r(0, 16));
}

TEST_F(CompositionBuildTest, TransitionsAreKeptOnlyWithRoomOnBothSides) {
  struct Case {
    double first, second, transition;
    double secondStart, duration, timeAppear;
    size_t instructions;
  };
  // A kept transition overlaps the clips and shortens the total: 10 + 10 - 1 = 19. A refused one
  // leaves them end to end, as in 2 + 10 = 12. At exactly 3 s the overlap is allowed, so 3 + 10 -
  // 1 = 12 as well, but with the second clip starting at 2 s.
  const Case cases[] = {
      {10, 10, 1, 9, 19, 9, 3},   // kept: the second clip starts 1 s early on the other track
      {10, 10, 0, 10, 20, 9, 2},  // zero length: ignored
      {2, 10, 1, 2, 12, 1, 2},    // 2 s is too short for it
      {3, 10, 1, 2, 12, 2, 3},    // exactly 3 s still has room
  };
  for (const auto& c : cases) {
    // The sums 11, 10, 3 and 4 are all different, so the trace tells which case failed.
    SCOPED_TRACE(c.first + c.transition);
    dc_->removeAllMediaProperty();
    addClip(files_->clip10, 0, c.first);
    addClip(files_->clip10, 0, c.second);
    // Transition 0 belongs to the first clip and joins it to the second.
    auto p = dc_->getTransitionPropertyOfIndex(0);
    // The length is held twice, as a time and as a number, so both are set to agree.
    p->timeDuration = s(c.transition);
    p->flDuration = c.transition;
    auto rec = dc_->createVideoComposition();
    EXPECT_EQ(rec->avComposition->duration(), s(c.duration));
    auto track1 = filled(*rec->avVideoCompositionTrack1);
    ASSERT_EQ(track1.size(), 1u);
    EXPECT_EQ(track1[0]->target.start, s(c.secondStart));
    EXPECT_EQ(p->timeAppear, s(c.timeAppear));
    ASSERT_EQ(rec->avVideoComposition->instructions.size(), c.instructions);
    EXPECT_TRUE(rec->avVideoComposition->isValid());
    // Picks out the first case alone; the 3 s case has three instructions too, but at other times.
    if (c.instructions == 3 && c.first == 10) {
      EXPECT_EQ(instruction(rec, 0)->timeRange(), r(0, 9));
      auto I2 = instruction(rec, 1);
      EXPECT_EQ(I2->timeRange(), r(9, 1));
      EXPECT_EQ(I2->instructionType, 1u);
      EXPECT_TRUE(I2->hasBackgroundTrack);
      EXPECT_EQ(I2->foregroundTrackInfo().trackId, rec->avVideoCompositionTrack0->trackID());
      EXPECT_EQ(I2->backgroundTrackInfo().trackId, rec->avVideoCompositionTrack1->trackID());
      EXPECT_EQ(instruction(rec, 2)->timeRange(), r(10, 9));
      // The second clip's media starts at 9 s, but its timeAppear is 10 s, where the transition is
      // over and the clip is shown alone.
      EXPECT_EQ(dc_->getVideoPropertyOfIndex(1)->timeAppear, s(10));
    }
  }
}

TEST_F(CompositionBuildTest, ThemeOverlayLoopsOverTheVideoAndEndsWithoutAMovie) {
  addClip(files_->clip10, 0, 10);
  auto theme = std::make_shared<ThemeProperty>();
  theme->urlOverlayVideo = core::URL::fileURL(files_->picture3);
  theme->urlMP3 = core::URL::fileURL(files_->tone4);
  theme->volume = 0.25;
  dc_->addThemeProperty(theme);
  auto rec = dc_->createVideoComposition();
  auto overlay = filled(*rec->avCompositionTrackOverlayVideo);
  // The 3 s movie needs four pieces to fill 10 s: 3 + 3 + 3 + 1.
  ASSERT_EQ(overlay.size(), 4u);
  EXPECT_EQ(overlay.back()->target.end(), s(10));
  EXPECT_EQ(instruction(rec, 0)->overlayTrackInfo().trackId, rec->avCompositionTrackOverlayVideo->trackID());
  ASSERT_NE(rec->avAudioCompositionTrackTheme, nullptr);
  EXPECT_EQ(filled(*rec->avAudioCompositionTrackTheme).back()->target.end(), s(10));
  // The theme's sound is last in the mix, after the clip's.
  EXPECT_FLOAT_EQ(rec->avAudioMix->inputParameters.back()->volumeAtTime(s(1)), 0.25f);

  // Movies that cannot be read have no length: nothing is laid, and the build still ends.
  theme->urlOverlayVideo = core::URL::fileURL(files_->dir + "/missing.mov");
  theme->urlMP3 = core::URL::fileURL(files_->dir + "/missing.m4a");
  // The store holds the same theme object, so the new addresses take effect without adding it
  // again.
  rec = dc_->createVideoComposition();
  EXPECT_TRUE(filled(*rec->avCompositionTrackOverlayVideo).empty());
  EXPECT_EQ(rec->avComposition->duration(), s(10));
}

TEST_F(CompositionBuildTest, PersonMaskFollowsTheClipOnItsOwnTrack) {
  addClip(files_->clip10, 2, 8);
  dc_->updateHumanMaskVideo(core::URL::fileURL(files_->clip10));
  auto rec = dc_->createVideoComposition();
  auto mask = filled(*rec->avCompositionTrackHumanMask);
  ASSERT_EQ(mask.size(), 1u);
  // The mask movie is cut with the clip's own trim, 2 s to 8 s, so that a mask frame lines up with
  // the clip frame it was made for.
  EXPECT_EQ(mask[0]->source, r(2, 6));
  EXPECT_EQ(mask[0]->target, r(0, 6));
  TrackInfo H = instruction(rec, 0)->humanMaskTrackInfo();
  EXPECT_EQ(H.trackId, rec->avCompositionTrackHumanMask->trackID());
  EXPECT_EQ(H.trackNaturalSize, (core::Size{64, 64}));
}

TEST_F(CompositionBuildTest, OneClipCompositionPlaysTheWholeSource) {
  auto clip = addClip(files_->clip10, 2, 8);
  auto rec = dc_->getVideoCompositionForVideoProperty(clip);
  ASSERT_TRUE(rec && rec->avComposition && rec->avVideoComposition);
  EXPECT_EQ(clip->timeStart, s(2));  // the clip itself is not changed
  auto track0 = filled(*rec->avVideoCompositionTrack0);
  ASSERT_EQ(track0.size(), 1u);
  // The trim of 2 s to 8 s is ignored here: this build starts at source time 0 and runs for the
  // length of the asset.
  EXPECT_EQ(track0[0]->source.start, s(0));
  ASSERT_EQ(rec->avVideoComposition->instructions.size(), 1u);
  auto I = instruction(rec, 0);
  EXPECT_EQ(I->timeRange().duration, clip->avVideoAsset->duration());
  // Unlike the full build, this one does not ask for the person-mask track.
  EXPECT_EQ(I->requiredSourceTrackIDs(), (std::vector<int32_t>{rec->avVideoCompositionTrack0->trackID(),
                                                               rec->avCompositionTrackOverlayVideo->trackID()}));
  EXPECT_EQ(rec->avVideoComposition->renderSize, (core::Size{64, 64}));
}

TEST_F(CompositionBuildTest, BuildBeforeARenderSizeKeepsFiniteQuads) {
  // A zero render size would put a zero into any ratio taken against it, and one infinite or NaN
  // value is enough to spoil a quad.
  dc_->setDynamicRenderSize({0, 0});
  addClip(files_->clip2, 0, 2);
  auto rec = dc_->createVideoComposition();
  EXPECT_EQ(rec->avVideoComposition->renderSize, (core::Size{0, 0}));
  TrackInfo F = instruction(rec, 0)->foregroundTrackInfo();
  for (float v : F.vertexData) EXPECT_TRUE(std::isfinite(v));
  for (float v : F.textureData) EXPECT_TRUE(std::isfinite(v));
}

// The app's one-clip project: the clip's own sound muted, a tone placed from 1 s to 3 s.
TEST_F(CompositionBuildTest, ExportedCompositionHasTheClipsLengthAndMusicWhereTheMixSays) {
  auto clip = addClip(files_->clip4, 0, 4);
  // With the clip muted, sound in the export can come only from the music record.
  clip->flVolume = 0;
  addMusic(files_->tone4, 1, 0, 2, false, 1.0);
  auto rec = dc_->createVideoComposition();
  ASSERT_EQ(rec->avComposition->duration(), s(4));

  const std::string out = exportComposition(rec, "export.mp4");
  ASSERT_FALSE(out.empty());

  EXPECT_NEAR(testsupport::probeDuration(out), 4.0, 0.1);
  EXPECT_NEAR(testsupport::probeDuration(out, "v:0"), 4.0, 0.1);
  // 8000 samples a second can carry frequencies below 4000 Hz, which is ample for the 440 Hz and
  // 880 Hz tones.
  const int rate = 8000;
  auto samples = testsupport::decodeAudio(out, rate);
  // Requires more than 28000 samples, so that the windows measured below mostly hold decoded sound
  // and not the end of a short file.
  ASSERT_GT(samples.size(), static_cast<size_t>(3.5 * rate));
  // The windows stay 0.1 s to 0.2 s away from the edges at 1 s and 3 s, so encoder smearing there
  // does not affect the levels.
  EXPECT_LT(testsupport::rmsBetween(samples, rate, 0.1, 0.9), 0.01);  // the clip's own tone is muted by the mix
  EXPECT_GT(testsupport::rmsBetween(samples, rate, 1.2, 2.8), 0.1);   // the tone
  EXPECT_LT(testsupport::rmsBetween(samples, rate, 3.2, 3.9), 0.01);  // after the kept part
}

// Sample positions of the clicks in mono sound: the loudest sample of each burst.
std::vector<int64_t> clickPositions(const std::vector<float>& mono) {
  std::vector<int64_t> clicks;
  constexpr float kLoud = 0.3f;
  // At 44100 samples a second, 0.5 s is 22050 samples, so a window of 2000 takes in a whole burst
  // without reaching the next click.
  constexpr int64_t kGap = 2000;  // clicks are 0.5 s apart; a burst lasts under a millisecond
  for (int64_t i = 0; i < static_cast<int64_t>(mono.size()); ++i) {
    if (std::fabs(mono[static_cast<size_t>(i)]) < kLoud) continue;
    // The first loud sample just opens the window; the peak inside it is kept, because a lossy
    // codec can change where a burst first passes the threshold.
    int64_t peak = i;
    const int64_t end = std::min<int64_t>(i + kGap, static_cast<int64_t>(mono.size()));
    for (int64_t j = i; j < end; ++j)
      if (std::fabs(mono[static_cast<size_t>(j)]) > std::fabs(mono[static_cast<size_t>(peak)])) peak = j;
    clicks.push_back(peak);
    // Jumps past the window so that one burst is not counted twice.
    i = end;
  }
  return clicks;
}

// Song time counts from the first decoded sample in every format: an MP3's encoder delay, an Opus
// pre-skip or an AAC stream without a start time never shift the music. A song of clicks every
// 0.5 s, trimmed to 0.6 s..2.6 s and placed at 1 s: each click sounds where the record puts it,
// measured against ffmpeg's own decode of the song.
TEST_F(CompositionBuildTest, MusicIsPlacedFromItsFirstDecodedSampleInEveryFormat) {
  constexpr int kRate = 44100;
  constexpr double kTrimStart = 0.6, kTrimEnd = 2.6, kAppear = 1.0;
  // The commas are escaped because ffmpeg would otherwise read them as separators between filters.
  // The expression is non-zero for 0.4 ms, about 18 samples at this rate.
  const std::string clicks = "if(lt(mod(t+0.25\\,0.5)\\,0.0004)\\,0.9\\,0)";  // at 0.25, 0.75, ...
  for (const std::string format : {"mp3", "m4a", "aac", "opus", "wav"}) {
    SCOPED_TRACE(format);
    const std::string song = testsupport::sound("clicks." + format, clicks, 3.0, kRate);
    ASSERT_FALSE(song.empty());
    dc_->removeAllMediaProperty();
    while (dc_->getMusicPropertyCount() > 0) dc_->removeMusicPropertyByIndex(0);
    auto clip = addClip(files_->clip4, 0, 4);
    clip->flVolume = 0;
    addMusic(song, kAppear, kTrimStart, kTrimEnd, false);
    const std::string out = exportComposition(dc_->createVideoComposition(), "clicks-" + format + ".mp4");
    ASSERT_FALSE(out.empty());

    std::vector<int64_t> expected;
    // Positions come from the decoded song and not from the formula, so a shift that the codec
    // itself adds is present on both sides of the comparison.
    for (int64_t c : clickPositions(testsupport::decodeAudio(song, kRate))) {
      const double songTime = static_cast<double>(c) / kRate;
      // The 0.01 s margin keeps out clicks that a trim edge might cut. Those left are at about
      // 0.75, 1.25, 1.75 and 2.25 s; the first is expected at 1 + 0.75 - 0.6 = 1.15 s in the
      // video.
      if (songTime > kTrimStart + 0.01 && songTime < kTrimEnd - 0.01)
        expected.push_back(std::llround((kAppear + songTime - kTrimStart) * kRate));
    }
    ASSERT_EQ(expected.size(), 4u);
    const auto heard = clickPositions(testsupport::decodeAudio(out, kRate));
    ASSERT_EQ(heard.size(), expected.size());
    // 64 samples are about 1.5 ms, much less than one AAC frame of 1024 samples, so an uncorrected
    // codec delay of that size would fail here.
    for (size_t i = 0; i < heard.size(); ++i) EXPECT_NEAR(heard[i], expected[i], 64) << "click " << i;
  }
}

}  // namespace
}  // namespace reelforge
