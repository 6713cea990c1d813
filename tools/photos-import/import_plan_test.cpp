/*
 * Checks that malformed command lines are refused, and that a well-formed one, parsed and then run
 * against a fixture library, leaves the expected albums, dates, edit and cloud entry behind. The
 * second test hands the parsed plan straight to runPlan, then finds single assets again through
 * the identifiers in the report.
 */
#include "tools/photos-import/import_plan.h"

#include <gtest/gtest.h>

#include <map>

#include "testsupport/media_fixtures.h"
#include "testsupport/photo_library.h"

namespace photos_import {
namespace {

namespace ts = testsupport;

// In order: a smart album name that is not known, an edit with two numbers where the run below
// passes three, zero copies, an authorization number out of range, an unknown option, and an
// option whose value is missing.
TEST(ImportPlanTest, RefusesWhatItCannotRead) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--title", "nope=X"},
                                        {"--edit", "0:1"},
                                        {"--copies", "0", "a.mp4"},
                                        {"--authorize", "7"},
                                        {"--bogus"},
                                        {"--album"}}) {
    EXPECT_FALSE(parseArguments(args)) << args.front();
  }
}

class ImportRunTest : public ts::PhotoLibraryFixture {};

TEST_F(ImportRunTest, FillsALibraryWithAlbumsTitlesEditsTrashCloudAndCopies) {
  std::string clip = ts::indexClip("plain");
  std::string photo = ts::jpegWithOrientation("photo", 64, 48, 1);
  // Album and date carry over from one file to the next, while favorite and trash mark just the
  // file that follows. The line makes six items: clip and photo in Trip, then, outside it, a
  // trashed clip, an edited clip, a cloud clip and a photo with five copies.
  auto plan = parseArguments({"--title", "recents=Camera Roll",
                              "--smart", "photos=All Photos",
                              "--album", "Trip",
                              "--date",  "1000",
                              clip,      "--favorite",
                              photo,     "--album",
                              "",        "--trash",
                              clip,      "--edit",
                              "0:0.5:2", clip,
                              "--cloud", "https://example.invalid/a.mp4",
                              clip,      "--copies",
                              "5",       photo});
  ASSERT_TRUE(plan) << plan.error();
  std::vector<std::string> report;
  auto done = runPlan(*plan, *library, &report);
  ASSERT_TRUE(done) << done.error();
  // One line per item, not per copy: the five copies share a single line.
  EXPECT_EQ(report.size(), 6u);

  auto smart =
      library->fetchAssetCollections(photos::AssetCollectionType::SmartAlbum, photos::AssetCollectionSubtype::Any);
  std::map<std::string, size_t> counts;
  for (const auto& c : smart->objects())
    counts[c->localizedTitle] = library->fetchAssetsInAssetCollection(c, nullptr)->count();
  EXPECT_EQ(counts["Camera Roll"], 2u + 1 + 1 + 5);  // the trashed clip is left out
  EXPECT_EQ(counts["All Photos"], 6u);
  EXPECT_EQ(counts["Favorites"], 1u);
  EXPECT_EQ(counts["Recently Deleted"], 1u);
  auto trip = library->fetchAssetCollections(photos::AssetCollectionType::Album, photos::AssetCollectionSubtype::Any);
  ASSERT_EQ(trip->count(), 1u);
  auto members = library->fetchAssetsInAssetCollection(trip->firstObject(), nullptr);
  ASSERT_EQ(members->count(), 2u);
  EXPECT_EQ(members->objectAtIndex(0)->creationDate.timeIntervalSince1970, 1000);
  // The date of 1000 goes to the first file; the next one comes a second later.
  EXPECT_EQ(members->objectAtIndex(1)->creationDate.timeIntervalSince1970, 1001);

  // The identifier is the text before the first space. Index 3 is the fourth file, the edited
  // clip; index 4 below is the cloud clip.
  auto edited = library->assetWithLocalIdentifier(report[3].substr(0, report[3].find(' ')));
  ASSERT_EQ(edited->edit.size(), 1u);
  EXPECT_DOUBLE_EQ(edited->edit[0].targetDuration.seconds(), 2.0);
  auto cloud = library->assetWithLocalIdentifier(report[4].substr(0, report[4].find(' ')));
  ASSERT_TRUE(cloud->isInCloud());
  EXPECT_EQ(cloud->cloud->sha256, photos::sha256OfFile(clip));
  EXPECT_TRUE(cloud->originalFile.empty());
}

}  // namespace
}  // namespace photos_import
