/*
 * Loads small generated clips and deliberately broken files, then compares the reported tracks,
 * times and rotation with known values. Together the tests pin the two sides of loading: exact
 * properties for good files, and an empty but non-null asset for bad ones. The matrix test needs
 * no file and checks the rotation arithmetic alone.
 */
#include "platform/media/asset.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace media {
namespace {

using testsupport::ClipOptions;
using testsupport::indexClip;
using testsupport::processDir;

TEST(Asset, ReportsTracksInFileOrderWithTheirProperties) {
  ClipOptions o;
  o.tone = true;
  o.title = "Beach day";
  // The tone adds an audio stream beside the default video one, which gives the two tracks
  // expected below.
  auto path = indexClip("tone30", o);
  ASSERT_FALSE(path.empty());
  auto asset = Asset::assetWithPath(path);
  auto tracks = asset->tracks();
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0]->mediaType(), MediaType::Video);
  EXPECT_EQ(tracks[1]->mediaType(), MediaType::Audio);
  EXPECT_EQ(tracks[0]->trackID(), 1);
  EXPECT_EQ(tracks[1]->trackID(), 2);
  // Compares pointers: the lookups must return the very track objects that tracks() lists, not
  // copies.
  EXPECT_EQ(asset->trackWithTrackID(2), tracks[1]);
  EXPECT_EQ(asset->tracksWithMediaType(MediaType::Audio).front(), tracks[1]);
  EXPECT_EQ(tracks[0]->naturalSize(), (core::Size{64, 48}));
  EXPECT_TRUE(tracks[0]->preferredTransform().isIdentity());
  EXPECT_FLOAT_EQ(tracks[0]->nominalFrameRate(), 30.0f);
  EXPECT_NEAR(tracks[0]->timeRange().duration.seconds(), 1.0, 1e-6);
  EXPECT_EQ(tracks[0]->timeRange().start, core::Time::zero());
  EXPECT_EQ(tracks[1]->sampleRate(), 44100);
  EXPECT_EQ(tracks[1]->channelCount(), 1);
  // Looser than the video check because the asset takes its longest track, and audio is cut into
  // whole codec frames that need not end exactly at one second.
  EXPECT_NEAR(asset->duration().seconds(), 1.0, 0.05);
  EXPECT_EQ(tracks[0]->asset(), asset);
  EXPECT_EQ(tracks[0]->sourcePath(), path);
  EXPECT_EQ(asset->commonMetadataTitle(), "Beach day");
  EXPECT_TRUE(asset->isReadable() && asset->isPlayable() && asset->isComposable() && asset->isExportable());
}

TEST(Asset, PortraitClipReportsNaturalSizeAndQuarterTurn) {
  // A phone's portrait clip is shown turned a quarter clockwise. FFmpeg 5.1 writes that display
  // matrix (ffprobe: rotation -90) for the legacy tag rotate=270 on a stream copy.
  ClipOptions o;
  o.rotate = 270;
  auto asset = Asset::assetWithPath(indexClip("portrait", o));
  auto video = asset->tracksWithMediaType(MediaType::Video);
  ASSERT_EQ(video.size(), 1u);
  // The natural size stays as encoded, 64x48; only the transform carries the turn.
  EXPECT_EQ(video[0]->naturalSize(), (core::Size{64, 48}));
  EXPECT_EQ(video[0]->rotationDegrees(), 90);
  EXPECT_EQ(video[0]->preferredTransform(), (core::AffineTransform{0, 1, -1, 0, 48, 0}));
  // Applying the matrix to the whole frame shows that the translation of 48 brings the turned
  // picture back to the origin, now 48x64.
  core::Rect upright = video[0]->preferredTransform().apply(core::Rect::make(0, 0, 64, 48));
  EXPECT_EQ(upright, core::Rect::make(0, 0, 48, 64));

  o.rotate = 90;  // the other way round
  auto other = Asset::assetWithPath(indexClip("portrait_ccw", o));
  // Here (x, y) maps to (y, 64 - x), so the translation is the frame's width and goes on the
  // vertical axis.
  EXPECT_EQ(other->tracks()[0]->preferredTransform(), (core::AffineTransform{0, -1, 1, 0, 0, 64}));
}

TEST(Asset, QuarterTurnMatrices) {
  // Unequal sides reveal a swapped width and height: 90 must shift by 30, and 270 by 40.
  core::Size s{40, 30};
  EXPECT_TRUE(transformForRotation(0, s).isIdentity());
  EXPECT_EQ(transformForRotation(90, s), (core::AffineTransform{0, 1, -1, 0, 30, 0}));
  EXPECT_EQ(transformForRotation(180, s), (core::AffineTransform{-1, 0, 0, -1, 40, 30}));
  EXPECT_EQ(transformForRotation(270, s), (core::AffineTransform{0, -1, 1, 0, 0, 40}));
  // Negative angles wrap round to the matching positive turn.
  EXPECT_EQ(transformForRotation(-90, s), transformForRotation(270, s));
}

TEST(Asset, UnreadableFilesGiveAnEmptyAssetWithInvalidDuration) {
  auto dir = processDir().string();
  auto good = indexClip("plain30");
  ASSERT_FALSE(good.empty());
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  auto write = [&](const std::string& name, const std::string& data) {
    // The temporary stream closes at the end of this statement, so the data is on disk before the
    // path is returned and opened.
    std::ofstream(dir + "/" + name, std::ios::binary) << data;
    return dir + "/" + name;
  };
  // Without faststart the index sits at the end, so half a file has none.
  std::vector<std::string> bad = {
      dir + "/missing.mp4",
      write("empty.mp4", ""),
      write("garbage.mp4", std::string(4096, '\x5a')),
      write("truncated.mp4", bytes.substr(0, bytes.size() / 2)),
  };
  // The path is printed with each failure, since all four files run through the same checks.
  for (auto& path : bad) {
    auto asset = Asset::assetWithPath(path);
    ASSERT_TRUE(asset) << path;
    EXPECT_TRUE(asset->tracks().empty()) << path;
    EXPECT_FALSE(asset->duration().isValid()) << path;
    // An invalid time reads as NaN seconds, not zero, so it cannot pass for an empty but valid
    // clip.
    EXPECT_TRUE(std::isnan(asset->duration().seconds())) << path;
    EXPECT_FALSE(asset->isReadable()) << path;
    EXPECT_FALSE(asset->isExportable()) << path;
    EXPECT_TRUE(asset->loadError().has_value()) << path;
  }
}

TEST(Asset, AudioOnlyFileHasNoVideoTrack) {
  ClipOptions o;
  o.video = false;
  o.tone = true;
  o.container = "m4a";
  auto asset = Asset::assetWithPath(indexClip("toneonly", o));
  EXPECT_TRUE(asset->tracksWithMediaType(MediaType::Video).empty());
  ASSERT_EQ(asset->tracksWithMediaType(MediaType::Audio).size(), 1u);
  // Readable needs one decodable track of any type, so audio alone is enough.
  EXPECT_TRUE(asset->isReadable());
}

}  // namespace
}  // namespace media
