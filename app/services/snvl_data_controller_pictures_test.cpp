/*
 * Checks how clip thumbnails are sized, renumbered and coloured, and how lookup images are
 * located. The tests build small clips around generated video files, run them through the facade,
 * and compare the images and numbers left on the clip. Lookup images are written into the Filters
 * folder of the documents under the name that updateThumbImageFor will ask for, so the colour test
 * follows the same path as a downloaded filter.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "app/services/project_store_test_fixture.h"
#include "platform/gpu/image.h"
#include "platform/ui/image.h"
#include "reelforge/compositor/drawer_test_support.h"

namespace sonvelle {
namespace {

using reelforge::testing::lookupOf;
using reelforge::testing::maxDifference;
using reelforge::testing::pixel;
using reelforge::testing::RGBA;

class ThumbnailTest : public ProjectStoreFixture {
protected:
  // The least a clip needs for a thumbnail: a file URL and the time of the frame to take.
  static reelforge::VideoPropertyPtr clipOf(const std::string& path) {
    auto clip = std::make_shared<reelforge::VideoProperty>();
    clip->url = core::URL::fileURL(path);
    clip->timeStart = core::Time::zero();
    return clip;
  }
  // The folder is created first because a test may begin without it. ASSERT_TRUE leaves only this
  // helper when it fails, not the test that called it.
  static void writeLookup(const std::string& name, const reelforge::Image& lookup) {
    std::filesystem::create_directories(documents() + "/Filters");
    ASSERT_TRUE((gpu::Image{lookup, 1.0}.writePNG(documents() + "/Filters/" + name)));
  }
};

TEST_F(ThumbnailTest, FramesAboveFullHDAreDividedByEightOthersByFour) {
  const double scale = ui::Screen::main().scale();
  // The two sizes lie on either side of the limit, and both must come out at 480x270 points.
  for (auto [name, width, height] : {std::tuple{"uhd", 3840, 2160}, std::tuple{"fhd", 1920, 1080}}) {
    auto clip = clipOf(fixture(name, {.width = width, .height = height, .frames = 1}));
    auto thumbnail = facade()->getThumbnailFrom(clip, true);
    ASSERT_TRUE(thumbnail) << name;
    EXPECT_EQ(thumbnail->width(), std::lround(480 * scale)) << name;  // 480 x 270 points
    EXPECT_EQ(thumbnail->height(), std::lround(270 * scale)) << name;
    // Reading a thumbnail also leaves the opened asset on the clip.
    EXPECT_TRUE(clip->avVideoAsset) << name;
  }
}

TEST_F(ThumbnailTest, OldFilterNumbersMoveUpOnceAndGlitchesCountAsCategoryOne) {
  auto video = clipOf(clip());
  video->intFilterCategory = 3;
  video->intFilter = 2;
  facade()->updateThumbImageFor(video);
  EXPECT_EQ(video->intFilterCategory, 4);
  EXPECT_TRUE(video->isCurrentVersion);
  // A second update must not move the category again, now that the clip is marked as current.
  facade()->updateThumbImageFor(video);
  EXPECT_EQ(video->intFilterCategory, 4);
  // No downloaded lookup image: the filtered thumbnail is the plain one.
  EXPECT_EQ(video->imgFilteredThumbnail, video->imgThumbnail);

  // A glitched clip takes its filter number from intGlitchFilter, stays outside the renumbering
  // and so is not marked as current. Its thumbnail gets no lookup image either.
  auto glitched = clipOf(clip());
  glitched->isGlitchApplied = true;
  glitched->intGlitchFilter = 5;
  facade()->updateThumbImageFor(glitched);
  EXPECT_EQ(glitched->intFilterCategory, 1);
  EXPECT_EQ(glitched->intFilter, 5);
  EXPECT_FALSE(glitched->isCurrentVersion);
  EXPECT_EQ(glitched->imgFilteredThumbnail, glitched->imgThumbnail);
}

TEST_F(ThumbnailTest, TheDownloadedLookupImageColoursTheThumbnail) {
  auto clip = clipOf(fixture("colours", {.width = 320, .height = 240, .frames = 1}));
  clip->intFilterCategory = 4;
  clip->intFilter = 2;
  // Without this mark the update would move category 4 to 5 and look for another file name.
  clip->isCurrentVersion = true;
  // A lookup that maps each colour to itself: the result must be a new image, which shows that the
  // filter ran, yet differ from the plain one by no more than 1.
  writeLookup("Filters4filter02lookup.png", lookupOf([](float r, float g, float b) {
                return std::array<float, 3>{r, g, b};
              }));
  facade()->updateThumbImageFor(clip);
  ASSERT_TRUE(clip->imgThumbnail);
  ASSERT_TRUE(clip->imgFilteredThumbnail);
  EXPECT_NE(clip->imgFilteredThumbnail, clip->imgThumbnail);
  EXPECT_LE(maxDifference(*clip->imgFilteredThumbnail, *clip->imgThumbnail), 1);

  // A grade linear in every channel, so the table's interpolation reproduces it exactly.
  auto grade = [](float r, float g, float b) {
    // The results stay within 0 to 1, so no clamping disturbs the comparison: green reaches at
    // most 0.5 + 0.25 = 0.75 and blue 0.8 + 0.2 = 1.
    return std::array<float, 3>{1.0f - r, 0.5f * g + 0.25f * b, 0.8f * b + 0.2f * r};
  };
  // Overwrites the same file, so this update passes only if the lookup image is read from disk
  // again.
  writeLookup("Filters4filter02lookup.png", lookupOf(grade));
  facade()->updateThumbImageFor(clip);
  const auto& plain = *clip->imgThumbnail;
  // The expected colour is worked out from the plain thumbnail pixel by pixel, which leaves errors
  // of video decoding and scaling out of the comparison.
  EXPECT_LE(maxDifference(*clip->imgFilteredThumbnail,
                          [&](int x, int y) {
                            RGBA c = pixel(plain, x, y);
                            auto out = grade(c[0], c[1], c[2]);
                            return RGBA{out[0], out[1], out[2], 1.0f};
                          }),
            1);
}

TEST_F(ThumbnailTest, FilterAddressesWaitForTheCatalogue) {
  // Before a catalogue link is set there is no base address, and so no path.
  EXPECT_EQ(facade()->getPathForFilterImage(3, 7), std::nullopt);
  struct Catalogue : ClipEditorLink {
    std::optional<std::string> filterURL() override { return "https://content.example/"; }
  };
  // From here on the shared link supplies a base that ends with a slash, as getPathForFilterImage
  // needs.
  ClipEditorLink::setShared(std::make_shared<Catalogue>());
  EXPECT_EQ(facade()->getPathForFilterImage(3, 7), "https://content.example/Filters/3/filter07/lookup.png");
  EXPECT_EQ(facade()->documentsPathForFileName("Filters3filter07lookup.png"),
            documents() + "/Filters/Filters3filter07lookup.png");
  // A lookup image that is missing, or named out of its folder, gives nothing to filter with.
  EXPECT_EQ(facade()->getImage("Filters9filter09lookup.png"), nullptr);
  // The name climbs out of the Filters folder, so it is refused before any file is opened.
  EXPECT_EQ(facade()->getImage("../escape.png"), nullptr);
  EXPECT_EQ(facade()->getImageWithPath("../Documents/x.png"), nullptr);
}

}  // namespace
}  // namespace sonvelle
