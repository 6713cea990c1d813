// The music folder: scanning (tags, order, protected, cloud and unreadable songs), the folder
// rules, authorisation, and the picker's table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/url.h"
#include "platform/musiclibrary/authorization.h"
#include "platform/musiclibrary/media_library.h"
#include "platform/musiclibrary/media_picker_controller.h"
#include "platform/ui/test_support.h"
#include "platform/ui/touch_injection.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace musiclibrary;

// Makes a 440 Hz sine tone of the given length. An empty title leaves out the artist tag too,
// which gives a song without either. The extra arguments come last, after the input and the tags,
// and so act as output options.
std::string song(const std::string& name, const std::string& title, double seconds,
                 std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=f=440:d=" + std::to_string(seconds)};
  if (!title.empty()) args.insert(args.end(), {"-metadata", "title=" + title, "-metadata", "artist=Test Artist"});
  args.insert(args.end(), extra.begin(), extra.end());
  return testsupport::fixture(name, args);
}

// A CENC-encrypted AAC song written by the mov muxer.
std::string protectedSong() {
  return song("protected.m4a", "Locked", 1,
              {"-c:a", "aac", "-encryption_scheme", "cenc-aes-ctr", "-encryption_key",
               "00112233445566778899aabbccddeeff", "-encryption_kid", "00112233445566778899aabbccddeeff", "-f", "mov"});
}

// Builds a fresh folder for each test with one file for each way a song can turn out: tagged,
// untagged, in a subfolder, protected, cloud-only, undecodable and hidden. A picture and the
// manifest stand for files that are not songs.
class MusicFolder : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "Albums" / "Two");
    copy(song("beta.mp3", "Beta", 1.5), "Beta.mp3");
    copy(song("alpha.m4a", "Alpha", 2, {"-c:a", "aac"}), "Albums/Two/alpha.m4a");
    copy(song("untitled.mp3", "", 1), "Zed untitled.mp3");
    copy(protectedSong(), "locked.m4a");
    copy(song("cloud.mp3", "Cloudy", 1), "cloudy.mp3");
    // The extension makes this a song file, so it must be listed, but without a URL.
    std::ofstream(dir.path() / "broken.mp3") << "this is not audio at all";
    std::ofstream(dir.path() / "cover.jpg") << "not a song either";
    copy(song("hidden.mp3", "Hidden", 1), ".hidden.mp3");
    // The number and the null check that entries of the wrong type are skipped without losing the
    // valid one.
    std::ofstream(dir.path() / "library.json") << R"({"cloudItems": ["cloudy.mp3", 7, null]})";
  }
  void copy(const std::string& from, const std::string& to) {
    // A failed ASSERT leaves only this helper, not SetUp, so the remaining files are still copied.
    ASSERT_FALSE(from.empty());
    fs::copy_file(from, dir.path() / to);
  }
  testsupport::TempDir dir{"musiclibrary"};
};

TEST_F(MusicFolder, ScanReadsTagsSortsByTitleAndRefusesWhatCannotBeUsed) {
  auto items = MediaLibrary::scan(dir.str());
  ASSERT_TRUE(items) << items.error().describe();
  struct Expect {
    std::string title;
    std::string file;
    bool hasURL;
    bool isProtected;
    bool isCloud;
  };
  // In the order scan must return them. Capitals sort before small letters, which puts "broken"
  // last, after "Zed untitled". The untagged and the undecodable file take their titles from their
  // names. The hidden song, the picture and the manifest must not appear.
  const std::vector<Expect> expected = {
      {"Alpha", "Albums/Two/alpha.m4a", true, false, false},
      {"Beta", "Beta.mp3", true, false, false},
      {"Cloudy", "cloudy.mp3", false, false, true},
      {"Locked", "locked.m4a", false, true, false},
      {"Zed untitled", "Zed untitled.mp3", true, false, false},
      {"broken", "broken.mp3", false, false, false},
  };
  // Must stop the test on a mismatch, as the loop and the checks after it index into items.
  ASSERT_EQ(items->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const MediaItem& item = *(*items)[i];
    const Expect& want = expected[i];
    SCOPED_TRACE(want.title);
    EXPECT_EQ(item.title, want.title);
    EXPECT_EQ(item.path, (dir.path() / want.file).string());
    EXPECT_EQ(item.assetURL.has_value(), want.hasURL);
    EXPECT_EQ(item.hasProtectedAsset, want.isProtected);
    EXPECT_EQ(item.isCloudItem, want.isCloud);
  }
  EXPECT_EQ((*items)[1]->artist, "Test Artist");
  // AAC stores sound in whole frames, so the length need not be exactly two seconds.
  EXPECT_NEAR((*items)[0]->playbackDuration, 2.0, 0.1);
  // Index 4 is the untagged song. The space in its name makes the comparison cover how a path with
  // special characters becomes a URL.
  EXPECT_EQ(*(*items)[4]->assetURL, core::URL::fileURL((dir.path() / "Zed untitled.mp3").string()).absoluteString());
}

// The sources are set from the weakest to the strongest, and each new one must win while the
// earlier ones are still in place. In another order a stronger source would hide the weaker one
// under test.
TEST_F(MusicFolder, MissingFolderIsAnErrorAndTheFolderRulesApplyInOrder) {
  EXPECT_FALSE(MediaLibrary::scan((dir.path() / "nowhere").string()));

  fs::create_directories(dir.path() / "config");
  // The comment line must be passed over. $HOME stands in the file as plain text, and folder() has
  // to expand it.
  std::ofstream(dir.path() / "config" / "user-dirs.dirs") << "# comment\nXDG_MUSIC_DIR=\"$HOME/Songs\"\n";
  ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  ::setenv("HOME", "/home/someone", 1);
  ::unsetenv("SONVELLE_MUSIC");
  EXPECT_EQ(MediaLibrary::folder(), "/home/someone/Songs");
  ::setenv("SONVELLE_MUSIC", "/env/music", 1);
  EXPECT_EQ(MediaLibrary::folder(), "/env/music");
  // The first entry stands for the program name, which configure skips.
  const char* argv[] = {"sonvelle", "--music", "/args/music"};
  MediaLibrary::configure(3, const_cast<char**>(argv));
  EXPECT_EQ(MediaLibrary::folder(), "/args/music");
  MediaLibrary::setFolderForTesting("/test/music");
  EXPECT_EQ(MediaLibrary::folder(), "/test/music");
  MediaLibrary::setFolderForTesting("");
  ::unsetenv("SONVELLE_MUSIC");
  ::unsetenv("XDG_CONFIG_HOME");
}

// Points the home folder at a temporary one, so that the kept answer neither comes from nor
// reaches the real preferences. The store is reset after the home changes and again before it is
// put back, so no status is carried from one home to the other.
class MusicAccess : public ::testing::Test {
protected:
  void SetUp() override {
    previousHome = core::Paths::home();
    core::Paths::setHome(home.str());
    Authorization::resetForTesting();
  }
  void TearDown() override {
    Authorization::resetForTesting();
    core::Paths::setHome(previousHome);
  }
  // Turns the asynchronous request into a blocking call. The handler can use the local promise by
  // reference because get() waits for it. It must run exactly once: without a call the test hangs,
  // and a second set_value would throw.
  AuthorizationStatus request() {
    std::promise<AuthorizationStatus> answer;
    Authorization::requestAuthorization([&](AuthorizationStatus s) { answer.set_value(s); });
    return answer.get_future().get();
  }
  testsupport::TempDir home{"musicaccess"};
  std::string previousHome;
};

TEST_F(MusicAccess, RequestAsksOnceKeepsTheAnswerAndFollowsTheSetting) {
  EXPECT_EQ(Authorization::authorizationStatus(), AuthorizationStatus::NotDetermined);
  int asked = 0;
  Authorization::setRequestHook([&] {
    ++asked;
    return AuthorizationStatus::Denied;
  });
  EXPECT_EQ(request(), AuthorizationStatus::Denied);
  EXPECT_EQ(request(), AuthorizationStatus::Denied);
  // The second request was answered from the kept status, without asking the hook again.
  EXPECT_EQ(asked, 1);
  Authorization::resetForTesting();  // "restart": the answer was kept on disk
  EXPECT_EQ(Authorization::authorizationStatus(), AuthorizationStatus::Denied);

  // Without a hook the setting answers; it grants by default.
  Authorization::setStatus(AuthorizationStatus::NotDetermined);
  // The hook set earlier answered Denied, so Authorized here also shows that it no longer takes
  // part.
  EXPECT_EQ(request(), AuthorizationStatus::Authorized);
  EXPECT_EQ(Authorization::authorizationStatus(), AuthorizationStatus::Authorized);
}

// Keeps the last picked items and counts the cancels. The picker refers to its delegate weakly, so
// the test must hold on to this object itself.
class RecordingPickerDelegate : public MediaPickerControllerDelegate {
public:
  void mediaPickerDidPickMediaItems(MediaPickerController&, const std::vector<MediaItemPtr>& items) override {
    picked = items;
  }
  void mediaPickerDidCancel(MediaPickerController&) override { ++cancels; }
  std::vector<MediaItemPtr> picked;
  int cancels = 0;
};

class MusicPicker : public ui::testing::UITest {
protected:
  testsupport::TempDir dir{"musicpicker"};
};

TEST_F(MusicPicker, ListsTheFolderPicksARowAndCancels) {
  fs::copy_file(song("beta.mp3", "Beta", 1.5), dir.path() / "b.mp3");
  fs::copy_file(song("alpha.m4a", "Alpha", 2, {"-c:a", "aac"}), dir.path() / "a.m4a");
  MediaLibrary::setFolderForTesting(dir.str());
  auto delegate = std::make_shared<RecordingPickerDelegate>();
  auto picker = MediaPickerController::make(MediaType::Any);
  picker->delegate = delegate;
  auto host = std::make_shared<ui::ViewController>();
  makeWindow(host);
  auto presenter = std::make_shared<FakeMediaPickerPresenter>();
  bool presented = false;
  presenter->present(*host, picker, [&] { presented = true; });
  EXPECT_FALSE(presented);  // the fake leaves it unfinished until told
  presenter->finishPresenting();
  // The picker's list comes from a scan on a worker followed by a step on the main queue, so the
  // checks on isLoaded and the row count have to wait for both.
  idle();
  EXPECT_TRUE(presented);
  EXPECT_EQ(host->presentedViewController(), picker);
  ASSERT_TRUE(picker->isLoaded());
  ASSERT_EQ(picker->tableView->numberOfRowsInSection(0), 2);
  // The table is created with an empty frame and gets its size in viewWillLayoutSubviews, so
  // layout must run before a row's place is asked for.
  window->layoutIfNeeded();
  // Row 1 is "Beta", because the scan sorts by title and not by the file names a.m4a and b.mp3.
  auto row = picker->tableView->rectForRowAtIndexPath(ui::IndexPath::forRow(1, 0));
  auto point = picker->tableView->convertPointToView({row.midX(), row.midY()}, nullptr);
  ui::TouchInjector(*window).tap(point);
  ASSERT_EQ(delegate->picked.size(), 1u);
  EXPECT_EQ(delegate->picked[0]->title, "Beta");
  // Sends the button's event instead of calling cancel(), which also checks the action set up in
  // viewDidLoad.
  picker->cancelButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_EQ(delegate->cancels, 1);
  auto png = picker->view()->snapshotImage(true, 1);
  // The picture is only written out, not compared with anything.
  png->writePNG(std::string(SONVELLE_BINARY_DIR) + "/music-picker.png");
  // The test folder is process-wide and would otherwise still apply in later tests.
  MediaLibrary::setFolderForTesting("");
}

}  // namespace
