/*
 * Runs the file manager and the picture-movie converter against real files in a temporary home.
 * Each test gets a fresh folder from the fixture, while the two objects under test are
 * process-wide and follow the home path set before the test. The checks pair an allowed use with
 * one that tries to leave its folder, and look at the disk afterwards to see that nothing outside
 * was touched.
 */
#include "reelforge/model/rf_file_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "reelforge/model/image_to_video_converter.h"
#include "testsupport/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using namespace reelforge;

// Sets the home before anything asks for Documents and creates that folder, since the helpers
// below write into it directly.
class FileManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    core::Paths::setHome(home.string());
    docs = core::Paths::documents();
    fs::create_directories(docs);
    core::setLogCapture([this](std::string_view l) { log.emplace_back(l); });
  }
  // The capture refers to this fixture's log, so it must end before the fixture does.
  void TearDown() override { core::setLogCapture(nullptr); }
  // Makes the parents first because opening an output stream does not create folders.
  static void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  RFFileManager& files = RFFileManager::sharedInstance();
  // Must stay declared above home, which is initialised from it; members are initialised in the
  // order of declaration.
  testsupport::TempDir temp{"reelforge-home"};
  fs::path home = temp.path();
  std::string docs;
  std::vector<std::string> log;
};

TEST_F(FileManagerTest, NamedFoldersCountClearAndStayInsideDocuments) {
  files.createFolderToDocumentDirectoryWithName("Filters/a");
  touch(fs::path(docs) / "Filters/one.png");
  touch(fs::path(docs) / "Filters/two.png");
  // The folder a and the two pictures make three; both counters count every entry, whatever its
  // type.
  EXPECT_EQ(files.getNumberOfFilesIn("Filters"), 3);
  EXPECT_EQ(files.getNumberOfFoldersIn("Filters"), 3);
  EXPECT_EQ(files.getNumberOfFilesIn("Missing"), 0);
  EXPECT_TRUE(files.isFileExistAtPath("Filters/one.png"));
  EXPECT_EQ(files.getPathOfImage("one.png", "Filters"), docs + "/Filters/one.png");
  files.clearDirectory("Filters");
  EXPECT_EQ(files.getNumberOfFilesIn("Filters"), 0);
  // Clearing removes the contents, including the sub-folder, but leaves the folder itself.
  EXPECT_TRUE(fs::is_directory(fs::path(docs) / "Filters"));

  // Names that would leave Documents are refused, never acted on.
  touch(home / "keep.txt");
  // The parent of Documents is the home folder, so acting on this name would delete keep.txt.
  files.clearDirectory("..");
  files.clearDirectory("");
  EXPECT_TRUE(fs::exists(home / "keep.txt"));
  EXPECT_FALSE(files.isFileExistAtPath("../keep.txt"));
  // Filters/../../keep.txt climbs out of Filters and then out of Documents, to a file that does
  // exist; the refusal therefore comes from the path and not from a missing file.
  EXPECT_EQ(files.getPathOfImage("../../keep.txt", "Filters"), "");
  files.createFolderToDocumentDirectoryWithName("../outside");
  EXPECT_FALSE(fs::exists(home / "outside"));
}

TEST_F(FileManagerTest, ReversedClipNamesAndWholeNameMatching) {
  auto base = files.getDocumentDirectoryBaseURL();
  ASSERT_TRUE(base);
  // Two calls with the same base must differ, since the clips would otherwise overwrite each
  // other.
  std::string a = files.getRelativePathForReverseVideo(*base), b = files.getRelativePathForReverseVideo(*base);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.starts_with("ReverseVideos/Reverse_") && a.ends_with(".mp4"));
  // 22 characters of folder and prefix, 36 of UUID and 4 of extension make 62.
  EXPECT_EQ(a.size(), std::string("ReverseVideos/Reverse_").size() + 36 + 4);

  auto folder = fs::path(docs) / "ReverseVideos";
  touch(folder / "Reverse_ABC.mp4");
  auto url = core::URL::fileURL((folder / "Reverse_ABC.mp4").string());
  EXPECT_TRUE(files.isExistInDocumentDirectory(url));
  // A part of an entry's name is not that entry.
  EXPECT_FALSE(files.isExistInDocumentDirectory(core::URL::fileURL((folder / "ABC.mp4").string())));
  // The underscore occurs inside Reverse_ABC.mp4, so a substring search would wrongly accept it.
  EXPECT_FALSE(files.isExistInDocumentDirectory(core::URL::fileURL((folder / "_").string())));
  EXPECT_FALSE(files.isExistInDocumentDirectory(std::nullopt));

  // A file of the same name elsewhere is not removed.
  touch(home / "tmp/Reverse_ABC.mp4");
  // The name matches an entry of the clip folder, so the existence test passes and only the
  // location check stops the removal. Both files must survive: neither the one named nor its
  // namesake may go.
  files.removeSavedVideo(core::URL::fileURL((home / "tmp/Reverse_ABC.mp4").string()));
  EXPECT_TRUE(fs::exists(home / "tmp/Reverse_ABC.mp4"));
  EXPECT_TRUE(fs::exists(folder / "Reverse_ABC.mp4"));
  files.removeSavedVideo(url);
  EXPECT_FALSE(fs::exists(folder / "Reverse_ABC.mp4"));
  log.clear();
  files.removeSavedVideo(core::URL::fileURL((folder / "Nothing.mp4").string()));
  // A clip that is not there ends the call before any logging.
  EXPECT_TRUE(log.empty());
}

TEST_F(FileManagerTest, ReRootingWorksOnComponentsAndNeverEscapes) {
  // The old container is longer than the current one may be, which would break any re-rooting that
  // cuts at a fixed length.
  auto rerooted = files.getUpdateDocumentDirectoryURLForReverseURL(
      core::URL::fileURL("/var/old/container-with-a-longer-name/Documents/ReverseVideos/Reverse_X.mp4"));
  ASSERT_TRUE(rerooted);
  EXPECT_EQ(rerooted->path(), docs + "/ReverseVideos/Reverse_X.mp4");

  // The tail from ReverseVideos on still holds the climbing parts, so joining it to Documents is
  // refused.
  EXPECT_FALSE(files.getUpdateDocumentDirectoryURLForReverseURL(
      core::URL::fileURL("/old/Documents/ReverseVideos/../../../etc/passwd")));
  EXPECT_FALSE(files.getUpdateDocumentDirectoryURLForReverseURL(std::nullopt));
  // Without "Documents": unchanged when inside the home folder, refused outside it.
  auto inside = core::URL::fileURL((home / "tmp/clip.mp4").string());
  // The home folder is the limit here, not Documents: tmp lies beside Documents and is still
  // accepted.
  EXPECT_EQ(files.getUpdateDocumentDirectoryURLForReverseURL(inside), inside);
  EXPECT_FALSE(files.getUpdateDocumentDirectoryURLForReverseURL(core::URL::fileURL("/etc/passwd")));
  EXPECT_EQ(files.getUpdateDocumentDirectoryURLForReverseVideoAtPath("ReverseVideos/a.mp4")->path(),
            docs + "/ReverseVideos/a.mp4");
  EXPECT_FALSE(files.getUpdateDocumentDirectoryURLForReverseVideoAtPath("../a.mp4"));
  EXPECT_FALSE(files.getUpdateDocumentDirectoryURLForReverseVideoAtPath(std::nullopt));

  auto& converter = MRImageToVideoConverter::sharedInstance();
  const std::string folder = converter.getDocumentDirectoryPath();
  // A shorter or longer old container makes no difference.
  for (const char* old : {"/a/Documents/ImgToVideo/ImageToVideo_1.mov",
                          "/very/long/old/application/container/Documents/ImgToVideo/ImageToVideo_1.mov"}) {
    auto u = converter.getUpdateDocumentDirectoryPathForUrl(core::URL::fileURL(old));
    ASSERT_TRUE(u) << old;
    // Both old containers must lead to the same file in the current converter folder.
    EXPECT_EQ(u->path(), folder + "/ImageToVideo_1.mov");
  }
  EXPECT_FALSE(converter.getUpdateDocumentDirectoryPathForUrl(core::URL::fileURL("/a/Documents/ImgToVideo/../../x")));
  EXPECT_FALSE(converter.getUpdateDocumentDirectoryPathForUrl(core::URL::fileURL("/etc/passwd")));
}

TEST_F(FileManagerTest, ConverterFolderCopyAndRemove) {
  auto& converter = MRImageToVideoConverter::sharedInstance();
  const std::string folder = converter.getDocumentDirectoryPath();
  // Asking the converter for its folder path creates nothing; asking for a save path does, as the
  // next check shows.
  EXPECT_FALSE(fs::exists(folder));
  std::string path = converter.getSavePathForVideoName("a.mov");
  EXPECT_EQ(path, folder + "/a.mov");
  EXPECT_TRUE(fs::is_directory(folder));
  // A refused name gives an empty path, so callers must test for that before writing.
  EXPECT_EQ(converter.getSavePathForVideoName("../a.mov"), "");

  std::ofstream(path) << "movie";
  EXPECT_TRUE(converter.copyImgVideoAtPath(path, folder + "/b.mov"));
  // Copying never overwrites: the second call fails and logs the reason.
  EXPECT_FALSE(converter.copyImgVideoAtPath(path, folder + "/b.mov"));  // destination exists
  EXPECT_TRUE(log.back().starts_with("File copy failed - "));
  EXPECT_FALSE(converter.copyImgVideoAtPath(path, "/tmp/outside-home.mov"));
  auto names = converter.getAllStoredImgVideos();
  // Sorted so that the comparison does not depend on the order of the listing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.mov", "b.mov"}));

  // Removal is tried both ways, by plain name and by full URL.
  converter.removeSavedVideoOfName("b.mov");
  EXPECT_FALSE(fs::exists(folder + "/b.mov"));
  converter.removeImgVideoFromPath(core::URL::fileURL(path));
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
