// The track list on the virtual clock: the row state machine, which player a row plays, the
// loop at 99 %, and "Use" of a local track and of one that downloads behind the overlay, with
// the failures of real transfers from the loopback server.
#include "app/music/list_view_controller.h"
#include "app/music/default_list_view_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "app/music/content_downloader.h"
#include "app/music/music_store_manager.h"
#include "app/music/track_address.h"
#include "app/services/analytics_client.h"
#include "app/services/event_tracker.h"
#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/core/plist.h"
#include "platform/core/settings.h"
#include "platform/media/audio_output.h"
#include "platform/media/shared_audio_output.h"
#include "platform/net/curl_http_client.h"
#include "platform/net/recording_http_client.h"
#include "platform/ui/alert.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/test_support.h"
#include "testsupport/main_queue_wait.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_server.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

// Receives what the list hands over and keeps the picks in order. It also counts the connection
// questions, so a test can show that a track already on the device is played without asking about
// the network.
class RecordingListDelegate : public listViewDelegate {
public:
  struct Pick {
    std::string name, category;
    core::URL path;
  };
  void selectedMusic(const std::string& name, const std::string& category, const core::URL& path) override {
    picks.push_back({name, category, path});
  }
  // Answers with a value in every case, so the empty optional that the interface permits is not
  // exercised through this delegate.
  std::optional<bool> isInternetConnectionAvailable() override {
    ++asked;
    return online;
  }
  std::vector<Pick> picks;
  bool online = true;
  int asked = 0;
};

// The real client, telling the test when a download has ended on the client's thread (the
// list hears of it later, through the main queue).
class SignallingHTTPClient : public net::HTTPClient {
public:
  std::shared_ptr<net::Task> dataTask(net::Request r, net::DataCompletion c, net::ChunkHandler h) override {
    return real->dataTask(std::move(r), std::move(c), std::move(h));
  }
  // The original completion is moved into inner and runs before ended is fulfilled, so a waiter
  // that wakes knows the downloader's own callback has returned. The wrapper holds a plain this,
  // so the client has to live until the transfer ends.
  std::shared_ptr<net::DownloadTask> downloadTask(net::Request request, net::DownloadCallbacks callbacks) override {
    auto inner = std::move(callbacks.completion);
    callbacks.completion = [this, inner](const net::Response& response, const std::optional<std::string>& file,
                                         const std::optional<net::TaskError>& error) {
      inner(response, file, error);
      ended.set_value();
    };
    return real->downloadTask(std::move(request), std::move(callbacks));
  }
  // A resumed download passes through without the signal; a test that waits on ended must start
  // from a plain request.
  std::shared_ptr<net::DownloadTask> downloadTask(const net::ResumeData& resume, net::DownloadCallbacks c) override {
    return real->downloadTask(resume, std::move(c));
  }
  std::expected<std::pair<net::Response, std::string>, net::TaskError> send(net::Request r, double t) override {
    return real->send(std::move(r), t);
  }
  std::shared_ptr<net::HTTPClient> real = net::CurlHTTPClient::shared();
  // A promise can be fulfilled once, and a second set_value would throw. One client therefore
  // serves one download, and a test with several downloads makes a new client for each.
  std::promise<void> ended;
};

// Icons are told apart by colour: each test icon is one flat colour.
const std::map<std::string, ui::Color> kIcons = {{"play_white", ui::Color::redColor()},
                                                 {"pause_white", ui::Color::greenColor()},
                                                 {"tracks_play", ui::Color::blueColor()}};

// Opens a list for category 0 on top of a plain host controller, over a temporary bundle and home.
// Because host is the root of the stack, finding it on top again shows that the list has popped
// itself. The process-wide services are replaced as well, so tests using this fixture can't share
// a process at the same time.
class TrackList : public ui::testing::UITest {
protected:
  // Order matters here. The temporary folders are set before settings are reset and the catalogue
  // is loaded, so later lookups use them. The bundle is written before updateDataModel, and the
  // data model is filled before the list is made, because the list takes its category and rows
  // from it.
  void SetUp() override {
    UITest::SetUp();
    previousBundle = core::Paths::bundle();
    previousHome = core::Paths::home();
    core::Paths::setBundle(bundle.str());
    core::Paths::setHome(home.str());
    core::Settings::resetForTesting();
    media::SharedAudioOutput::shared().resetForTesting();
    media::SharedAudioOutput::shared().setOutput(std::make_shared<media::NullAudioOutput>());
    analytics = std::make_shared<RecordingAnalyticsClient>();
    EventTracker::setClient(analytics);
    writeBundle();
    MusicStoreManager::resetForTesting(std::make_shared<FakeCatalogueSource>());
    MusicStoreManager::sharedInstance()->updateDataModel();  // as the music screen does before a list opens
    ContentDownloader::resetForTesting();
    delegate = std::make_shared<RecordingListDelegate>();
    list = ListViewController::initWithCategoryNo(0);
    list->delegate = delegate;
    host = std::make_shared<ui::ViewController>();
    nav = std::make_shared<ui::NavigationController>(host);
    nav->setNavigationBarHidden(true);
    makeWindow(nav);
    nav->pushViewController(list, false);
    idle();
    window->layoutIfNeeded();
  }
  // The fixture's references to the controllers are dropped before the base class and the globals
  // are torn down. Settings are reset last, after the previous home is back, so that values read
  // from the temporary home don't reach the next test.
  void TearDown() override {
    list.reset();
    nav.reset();
    UITest::TearDown();
    MusicStoreManager::resetForTesting();
    ContentDownloader::resetForTesting();
    EventTracker::setClient(nullptr);
    media::SharedAudioOutput::shared().resetForTesting();
    core::Paths::setBundle(previousBundle);
    core::Paths::setHome(previousHome);
    core::Settings::resetForTesting();
  }
  // The catalogue (category "Happy Songs" after the two leading entries), the mirror's tracks
  // (2-second tones) and flat icons.
  void writeBundle() {
    core::Value list = core::Value::dictionary();
    // These two entries take positions 0 and 1 of "Tracks", so "Happy Songs" sits at position 2
    // and is still opened as category number 0. Removing one of them would shift which category
    // the tests open.
    for (const char* lead : {"Basic", "Featured"})
      list["Tracks"].push_back(core::Value(core::Dictionary{{"category", lead}}));
    core::Value happy = core::Value::dictionary();
    happy["category"] = "Happy Songs";
    happy["files"] = core::Value(core::Array{"Sunny Day.mp3", "Good Mood.mp3", "Slow Tide.mp3"});
    list["Tracks"].push_back(happy);
    fs::create_directories(bundle.path() / "sonvelle/images");
    ASSERT_TRUE(core::writePlistFile(bundle.file("sonvelle/DefaultMusics.plist"), list));
    fs::create_directories(bundle.path() / "content/contents/tracks/Happy Songs");
    // One tone is copied under the three names, so the tracks have equal length and sound. Tests
    // therefore tell them apart by path, address or player, not by content.
    std::string tone = testsupport::tone("list-tone.mp3", 2, 440);
    ASSERT_FALSE(tone.empty());
    for (const char* file : {"Sunny Day.mp3", "Good Mood.mp3", "Slow Tide.mp3"})
      fs::copy_file(tone, bundle.path() / "content/contents/tracks/Happy Songs" / file);
    for (const auto& [name, colour] : kIcons)
      ASSERT_TRUE(ui::Image::filled(4, 4, colour)->writePNG(bundle.file("sonvelle/images/" + name + ".png")));
  }
  // Null when the table has no cell for the row or one of another type. Callers dereference the
  // result directly, so the row must have been laid out first.
  std::shared_ptr<MusicListTableViewCell> cell(int row) {
    return std::dynamic_pointer_cast<MusicListTableViewCell>(
        list->tableViewMusicList->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
  }
  // Identifies a row's icon by one inner pixel of the 4 by 4 image, which is enough because each
  // icon is a single colour. "none" means no image is set and "other" means an unknown colour, so
  // a failed comparison tells the two apart.
  std::string icon(int row) {
    auto image = cell(row)->imgPlayPause->image();
    if (!image) return "none";
    for (const auto& [name, colour] : kIcons)
      if (ui::testing::near(image->pixel(1, 1), colour)) return name;
    return "other";
  }
  // Counts since SetUp, as the recording client is new for each test. To measure a single action,
  // take the count before it and compare with that plus one.
  int eventCount(const std::string& name) const {
    int n = 0;
    for (const auto& e : analytics->events) n += e.name == name;
    return n;
  }
  // Puts a track where the list looks for downloaded ones, under tracks/category/file in
  // Documents. copy_file throws when the target exists, so call this once per file in a test.
  void putInDocuments(const std::string& file) {
    fs::create_directories(core::Paths::documents() + "/tracks/Happy Songs");
    fs::copy_file(bundle.file("content/contents/tracks/Happy Songs/" + file),
                  core::Paths::documents() + "/tracks/Happy Songs/" + file);
  }
  // Each tap also moves the clock by 0.01 s, so a playing preview is slightly further on after it.
  // The position checks leave room for that.
  void tap(int row) {
    list->tapRow(row);
    advance(0.01);  // the first progress tick ends the spinner
  }

  // Members are destroyed in reverse order, so both folders outlast the controllers and recorders
  // declared below them.
  testsupport::TempDir bundle{"tracklist-bundle"};
  testsupport::TempDir home{"tracklist-home"};
  std::string previousBundle, previousHome;
  std::shared_ptr<RecordingAnalyticsClient> analytics;
  std::shared_ptr<RecordingListDelegate> delegate;
  std::shared_ptr<ListViewController> list;
  std::shared_ptr<ui::ViewController> host;
  std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(TrackList, OpensTheCategoryWithItsFiles) {
  EXPECT_EQ(list->categoryName, "Happy Songs");
  EXPECT_EQ(list->tableViewMusicList->numberOfRowsInSection(0), 3);
  // The row shows the name without its extension, "Sunny Day" for "Sunny Day.mp3", while the
  // address and the handed name keep it.
  EXPECT_EQ(cell(0)->musicName->text(), "Sunny Day");
  EXPECT_EQ(cell(1)->musicServerUrl, trackAddress(defaultTracksBaseURL(), "Happy Songs", "Good Mood.mp3"));
  EXPECT_EQ(eventCount("MS_CATEGORY_OPENED"), 1);
  // With no row selected there is nothing to use, so the button takes no touches.
  EXPECT_FALSE(list->btnUseBottom->isUserInteractionEnabled());
}

// The steps form one sequence: each starts from the state the one before it left, so inserting or
// removing a step changes what the later ones should expect. Two icons mark the selected row,
// pause_white while playing and play_white while paused; tracks_play marks the rows that aren't
// selected.
TEST_F(TrackList, RowStateMachine) {
  struct Step {
    int tap;
    int64_t selected;
    bool playing;
    std::vector<std::string> icons;  // rows 0..2 afterwards
  };
  const std::vector<Step> steps = {
      {0, 0, true, {"pause_white", "tracks_play", "tracks_play"}},
      {0, 0, false, {"play_white", "tracks_play", "tracks_play"}},  // the playing row pauses
      {0, 0, true, {"pause_white", "tracks_play", "tracks_play"}},  // and starts again
      {1, 1, true, {"tracks_play", "pause_white", "tracks_play"}},  // another row takes over
      {2, 2, true, {"tracks_play", "tracks_play", "pause_white"}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    tap(steps[i].tap);
    EXPECT_EQ(list->selectedCellIndex, steps[i].selected);
    EXPECT_EQ(list->isPlayerPlaying, steps[i].playing);
    // Compares the flag with the player's real rate, so a change that updates isPlayerPlaying
    // without starting or pausing the sound fails here.
    EXPECT_EQ(list->player->rate() != 0, steps[i].playing);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(icon(row), steps[i].icons[static_cast<size_t>(row)]) << row;
  }
  // Written for looking at by eye; no assertion compares the picture.
  window->snapshotImage(true, 1)->writePNG(std::string(SONVELLE_BINARY_DIR) + "/music-track-list.png");
  // A row left behind is cleared and greyed.
  EXPECT_EQ(cell(0)->contentView()->backgroundColor(), ui::Color::clearColor());
  EXPECT_FALSE(cell(0)->defaultActivityProgress->isAnimating());
  // Five taps were made and the second one paused, which leaves four: the first start, the restart
  // of row 0, row 1 and row 2.
  EXPECT_EQ(eventCount("MS_MUSIC_PLAYED"), 4);  // a pause plays nothing
  // Resigning active pauses the playing row without hiding it.
  core::NotificationCenter::defaultCenter().post(ui::ApplicationWillResignActiveNotification);
  EXPECT_FALSE(list->isPlayerPlaying);
  // play_white shows that row 2 is still the selected row and only paused. If it had been left as
  // on a change of row, it would show tracks_play.
  EXPECT_EQ(icon(2), "play_white");
}

// Follows the three sources of a preview in turn: a file in Documents, a stream made on the first
// tap, and that same stream taken from the cache. The last part shows what happens when none of
// them is available.
TEST_F(TrackList, LocalFileCachedStreamAndNewStream) {
  putInDocuments("Sunny Day.mp3");
  tap(0);
  EXPECT_EQ(list->player->currentItem()->asset()->path(),
            core::Paths::documents() + "/tracks/Happy Songs/Sunny Day.mp3");
  // A downloaded track needs neither a cached stream nor a question about the connection.
  EXPECT_TRUE(list->avPlayerCache.empty());
  EXPECT_EQ(delegate->asked, 0);

  tap(1);  // not on the device: streamed and cached under its address
  ASSERT_EQ(list->avPlayerCache.size(), 1u);
  auto stream = list->avPlayerCache.begin()->second;
  EXPECT_EQ(list->avPlayerCache.begin()->first, list->trackAddressOfRow(1));
  EXPECT_EQ(list->player, stream);
  advance(0.5);
  tap(1);  // pause
  tap(1);  // the same cached player resumes where it stopped
  EXPECT_EQ(list->player, stream);
  // The first tap and the advance put the position near 0.51 s at the pause, and the resuming tap
  // adds 0.01 s. A player that had started over would stand near 0.01 s and fail the 0.4 bound.
  EXPECT_GT(list->player->currentTime().seconds(), 0.4);
  tap(0);
  tap(1);  // back from another row: the cached player starts from 0
  EXPECT_EQ(list->player, stream);
  // Here the same player must have been set back to the start: it reads about 0.01 s, where a
  // resumed one would still be above 0.4 s. So resuming depends on staying on the row, not on the
  // player being cached.
  EXPECT_LT(list->player->currentTime().seconds(), 0.1);

  // Offline, a row neither downloaded nor cached plays nothing but still counts.
  tap(0);
  delegate->online = false;
  // Row 0 was tapped just before, so this is the player of the local file and not the cached
  // stream.
  auto before = list->player;
  int played = eventCount("MS_MUSIC_PLAYED");
  tap(2);
  EXPECT_EQ(eventCount("MS_MUSIC_PLAYED"), played + 1);
  // The tap that could play nothing neither cleared nor replaced the player, and the cache below
  // still holds just the stream of row 1.
  EXPECT_EQ(list->player, before);
  EXPECT_EQ(list->avPlayerCache.size(), 1u);
}

TEST_F(TrackList, PreviewLoopsAtNinetyNinePercent) {
  tap(0);
  double duration = list->player->currentItem()->asset()->duration().seconds();
  // Guards the percentages below. The tap's 0.01 s has to fit into the 1 % between 98 and 99 %; at
  // 1.9 s that is 0.019 s, while a track under one second would loop too early.
  ASSERT_GT(duration, 1.9);
  // For a 2 s track this is 1.96 s plus 0.01 s from the tap, so 1.97 s or 98.5 %, still short of
  // the loop point at 1.98 s.
  advance(duration * 0.98);
  EXPECT_GT(list->player->currentTime().seconds(), duration * 0.97);
  // Another 0.03 s takes the 2 s example from 1.97 s past 1.98 s. The position must then be close
  // to 0, with the preview still playing instead of stopping at the end.
  advance(duration * 0.015);
  EXPECT_LT(list->player->currentTime().seconds(), 0.1);
  EXPECT_TRUE(list->isPlayerPlaying);
  EXPECT_NE(list->player->rate(), 0);
}

TEST_F(TrackList, UseOfALocalTrackHandsItBackAndPops) {
  putInDocuments("Sunny Day.mp3");
  tap(0);
  list->btnUseMusicAction();
  idle();
  ASSERT_EQ(delegate->picks.size(), 1u);
  // The delegate gets the file name with its extension, not the shortened title the row shows.
  EXPECT_EQ(delegate->picks[0].name, "Sunny Day.mp3");
  EXPECT_EQ(delegate->picks[0].category, "Happy Songs");
  EXPECT_EQ(delegate->picks[0].path.path(), core::Paths::documents() + "/tracks/Happy Songs/Sunny Day.mp3");
  EXPECT_EQ(nav->topViewController(), host.get());
}

TEST_F(TrackList, UseOfATrackThatDownloadsShowsTheOverlayAndHandsBackTheFile) {
  auto client = std::make_shared<SignallingHTTPClient>();
  auto ended = client->ended.get_future();
  ContentDownloader::sharedInstance()->setHTTPClient(client);
  tap(1);
  list->btnUseMusicAction();
  // Keeps the overlay alive for the checks at the end, whatever the list does with its own
  // reference once the download is over.
  auto overlay = list->downloadOverlay;
  ASSERT_TRUE(overlay);
  // The overlay sits in the window, not in the list's view, so it can finish fading after the list
  // has been popped.
  EXPECT_EQ(overlay->view()->superview(), window.get());
  EXPECT_EQ(eventCount("MS_DOWNLOAD_STARTED"), 1);
  // Set by hand, so that the picture shows a partly filled bar whatever the real transfer has
  // reached.
  overlay->setProgress(0.42);
  window->layoutIfNeeded();
  window->snapshotImage(true, 1)->writePNG(std::string(SONVELLE_BINARY_DIR) + "/music-download-overlay.png");
  // First wait for the client's thread, then let the main queue run. By the time ended is
  // fulfilled the downloader's callback has returned, so idle can deliver the result to the list;
  // checking the picks before idle would be too early.
  ASSERT_TRUE(testsupport::await(ended));
  idle();
  ASSERT_EQ(delegate->picks.size(), 1u);
  EXPECT_EQ(eventCount("MS_DOWNLOAD_COMPLETED"), 1);
  EXPECT_EQ(delegate->picks[0].name, "Good Mood.mp3");
  EXPECT_EQ(delegate->picks[0].path.path(), core::Paths::documents() + "/tracks/Happy Songs/Good Mood.mp3");
  EXPECT_TRUE(fs::exists(delegate->picks[0].path.path()));
  EXPECT_EQ(nav->topViewController(), host.get());
  advance(0.8);  // the overlay fades and leaves the window
  EXPECT_EQ(overlay->view()->superview(), nullptr);
}

// The cases share one list and one selected row. That works because a failed download leaves the
// list on the stack with its selection, ready for another "Use".
TEST_F(TrackList, DownloadFailuresShowTheAlertOfTheirKind) {
  struct Case {
    const char* what;
    net::ErrorKind kind;
    uint64_t freeMiB;
    std::optional<std::string> title;
  };
  // The kind of error is weighed before the free space. Not connected with 10 MiB free still gives
  // "No Internet!", while a server error with 40 MiB free gives "Not Enough Storage!". NoSpace
  // gives the storage alert even though 5000 MiB are reported free, and a cancel with enough space
  // gives none.
  const std::vector<Case> cases = {
      {"connection lost", net::ErrorKind::ConnectionLost, 5000, "No Internet!"},
      {"not connected, even when storage is short", net::ErrorKind::NotConnected, 10, "No Internet!"},
      {"server error with 40 MiB free", net::ErrorKind::HTTPStatus, 40, "Not Enough Storage!"},
      {"no space left", net::ErrorKind::NoSpace, 5000, "Not Enough Storage!"},
      {"cancelled with enough space", net::ErrorKind::Cancelled, 5000, std::nullopt},
  };
  auto client = std::make_shared<net::RecordingHTTPClient>();
  auto downloader = ContentDownloader::sharedInstance();
  downloader->setHTTPClient(client);
  tap(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The status is 500 in each case, so the differing alerts come from the error kind and the
    // free space alone.
    client->setAnswer(list->trackAddressOfRow(1), {500, "", net::makeTaskError(c.kind, c.what, 500)});
    // Shifting by 20 turns MiB into bytes: 40 becomes 41,943,040.
    uint64_t freeBytes = c.freeMiB << 20;
    // The reader stays installed in the shared downloader after this pass of the loop ends, so it
    // holds its own copy of freeBytes and not a reference.
    downloader->setSpaceReader(
        [freeBytes](const std::string&) -> std::expected<ContentDownloader::FileSystemSpace, core::Error> {
          return ContentDownloader::FileSystemSpace{freeBytes * 2, freeBytes};
        });
    list->btnUseMusicAction();
    idle();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(nav->presentedViewController());
    // No presented alert becomes nullopt, so one comparison covers both the right title and the
    // absence of an alert.
    EXPECT_EQ(alert ? std::optional<std::string>(alert->title()) : std::nullopt, c.title);
    // Dismissed so that the next case can't find this alert and take it for its own.
    if (alert) nav->dismissViewController(false);
    idle();
    EXPECT_TRUE(delegate->picks.empty());
    EXPECT_FALSE(fs::exists(core::Paths::documents() + "/tracks/Happy Songs/Good Mood.mp3"));
  }
}

// The Cancelled answer is prepared in advance, so this test covers what the list does around a
// cancel: one event, the fading overlay, no alert and no pop. Stopping a transfer that is really
// running is covered by the "cancelled midway" case against the server.
TEST_F(TrackList, CancellingTheDownloadFadesTheOverlayWithoutAlert) {
  auto client = std::make_shared<net::RecordingHTTPClient>();
  ContentDownloader::sharedInstance()->setHTTPClient(client);
  client->setAnswer(list->trackAddressOfRow(1), {0, "", net::makeTaskError(net::ErrorKind::Cancelled, "cancelled")});
  tap(1);
  list->btnUseMusicAction();
  auto overlay = list->downloadOverlay;
  ASSERT_TRUE(overlay);
  overlay->btnCancelPressed();
  idle();
  EXPECT_EQ(eventCount("MS_DOWNLOAD_CANCELED"), 1);
  advance(0.8);
  EXPECT_EQ(overlay->view()->superview(), nullptr);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_EQ(nav->topViewController(), list.get());
}

// Real transfers from the loopback server: an error page never reaches the delegate as a track;
// with 40 MiB free it reads as short storage; a cancel in the middle of a slow transfer says
// nothing; a server that is gone says "No Internet!". None leaves a file in Documents.
TEST_F(TrackList, DownloadFailuresAgainstTheServer) {
  auto server = testsupport::TestServer::start(bundle.str() + "/content");
  ASSERT_TRUE(server);
  ASSERT_TRUE(core::writeFileAtomically(home.file("settings.json"),
                                        R"({"content_server_url": ")" + server->url("/") + R"("})"));
  // Makes the settings be read again, now from the file just written to the temporary home.
  core::Settings::resetForTesting();
  // A list opened after the setting takes its addresses from the server.
  nav->popViewController(false);
  list = ListViewController::initWithCategoryNo(0);
  list->delegate = delegate;
  nav->pushViewController(list, false);
  idle();
  // Confirms that the new list really points at the loopback server; otherwise the cases below
  // could fail or succeed for reasons that have nothing to do with their rules.
  ASSERT_TRUE(list->trackAddressOfRow(1).starts_with(server->url("/contents/tracks/")));
  list->selectedCellIndex = 1;  // as after a preview; the transfer is the only traffic

  struct Case {
    const char* what;
    std::string rule;  // for the track's path on the server
    uint64_t freeMiB;
    bool cancelMidway, serverGone;
    std::optional<std::string> title;
  };
  // An error status alone raises no alert: the 404 with 5000 MiB free passes silently, and the 500
  // is reported as short storage because only 40 MiB are free. The case that stops the server has
  // to stay last, since nothing starts it again.
  const std::vector<Case> cases = {
      {"a missing file", "status=404", 5000, false, false, std::nullopt},
      {"an error page while 40 MiB are free", "status=500", 40, false, false, "Not Enough Storage!"},
      {"cancelled midway", "stall=8000", 5000, true, false, std::nullopt},
      {"the server gone", "", 5000, false, true, "No Internet!"},
  };
  // Bytes of every file below Documents, partial ones included.
  auto documentsBytes = [] {
    uintmax_t bytes = 0;
    std::error_code ec;
    // Uses the forms that report through ec instead of throwing, so a Documents folder that
    // doesn't exist yet counts as 0 bytes.
    for (fs::recursive_directory_iterator it(core::Paths::documents(), ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) bytes += it->file_size();
    return bytes;
  };
  auto downloader = ContentDownloader::sharedInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server->control("/_control/reset");
    // The control query is decoded once, hence "%2520" for the path's "%20".
    if (!c.rule.empty())
      server->control("/_control/set?path=/contents/tracks/Happy%2520Songs/Good%2520Mood.mp3&" + c.rule);
    // Stopped only after the control requests above, which need a running server.
    if (c.serverGone) server->stop();
    uint64_t freeBytes = c.freeMiB << 20;
    downloader->setSpaceReader(
        [freeBytes](const std::string&) -> std::expected<ContentDownloader::FileSystemSpace, core::Error> {
          return ContentDownloader::FileSystemSpace{freeBytes * 2, freeBytes};
        });
    // A new client for each case, because the promise inside it can be fulfilled only once.
    auto client = std::make_shared<SignallingHTTPClient>();
    auto ended = client->ended.get_future();
    downloader->setHTTPClient(client);

    list->btnUseMusicAction();
    auto overlay = list->downloadOverlay;
    ASSERT_TRUE(overlay);
    if (c.cancelMidway) {
      // Waits until some bytes are on disk, so the cancel meets a transfer under way and not one
      // about to start. It also gives the check for 0 bytes at the end its meaning: a partial file
      // did exist and was removed.
      ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return documentsBytes() > 0; }));
      overlay->btnCancelPressed();
    }
    // The signal comes for failed and cancelled transfers as well, so all the cases can wait on it
    // before the main queue delivers the result.
    ASSERT_TRUE(testsupport::await(ended));
    idle();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(nav->presentedViewController());
    EXPECT_EQ(alert ? std::optional<std::string>(alert->title()) : std::nullopt, c.title);
    if (alert) nav->dismissViewController(false);
    advance(0.8);  // the overlay fades and leaves the window
    EXPECT_EQ(overlay->view()->superview(), nullptr);
    EXPECT_TRUE(delegate->picks.empty());
    // The list stays open after a failure, so the user can try again or choose another row.
    EXPECT_EQ(nav->topViewController(), list.get());
    EXPECT_EQ(documentsBytes(), 0u);
  }
}

// The bundle-track list over the same catalogue: two of the category's files ship in the bundle.
class DefaultTrackList : public TrackList {
protected:
  // The base SetUp has already opened an ordinary list, which is popped and replaced here. "Slow
  // Tide.mp3" is deliberately not copied: it stays in the catalogue as row 2 but has no file in
  // the bundle.
  void SetUp() override {
    TrackList::SetUp();
    for (const char* file : {"Sunny Day.mp3", "Good Mood.mp3"})
      fs::copy_file(bundle.file("content/contents/tracks/Happy Songs/" + std::string(file)),
                    bundle.path() / "sonvelle" / file);
    nav->popViewController(false);
    bundled = DefaultListViewController::initWithCategoryNo(0);
    bundled->delegate = delegate;
    // Both pointers name the same object, so the inherited helpers such as tap and cell work on
    // the bundle list.
    list = bundled;
    nav->pushViewController(list, false);
    idle();
  }
  std::string bundleFile(const std::string& name) { return bundle.file("sonvelle/" + name); }
  std::shared_ptr<DefaultListViewController> bundled;
};

TEST_F(DefaultTrackList, PlaysBundleFilesResumingTheSameTrackAndUsesThemAsBasic) {
  EXPECT_EQ(bundled->title(), "DefaultMusicList Screen");
  tap(0);
  // Holding this reference keeps the first player alive, so the later comparison can't be misled
  // by a new player placed at the same address.
  auto first = bundled->player;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->currentItem()->asset()->path(), bundleFile("Sunny Day.mp3"));
  ASSERT_TRUE(bundled->selectedMusicUrl);
  EXPECT_EQ(bundled->selectedMusicUrl->path(), bundleFile("Sunny Day.mp3"));
  EXPECT_EQ(delegate->asked, 0) << "no network for bundle tracks";
  advance(0.5);
  tap(0);  // pause
  tap(0);  // the same track resumes where it stopped
  EXPECT_EQ(bundled->player, first);
  EXPECT_GT(bundled->player->currentTime().seconds(), 0.4);
  tap(1);
  EXPECT_NE(bundled->player, first);
  EXPECT_EQ(bundled->player->currentItem()->asset()->path(), bundleFile("Good Mood.mp3"));

  // A listed track the bundle lacks: counted, nothing plays.
  auto before = bundled->player;
  int played = eventCount("MS_MUSIC_PLAYED");
  tap(2);
  EXPECT_EQ(eventCount("MS_MUSIC_PLAYED"), played + 1);
  EXPECT_EQ(bundled->player, before);

  // Goes back to a row whose file is in the bundle, as "Use" needs one.
  tap(1);
  bundled->btnUseMusicAction();
  idle();
  ASSERT_EQ(delegate->picks.size(), 1u);
  EXPECT_EQ(delegate->picks[0].name, "Good Mood.mp3");
  // The category handed over is "Basic", although the list was opened for "Happy Songs" and an
  // ordinary list would pass that name.
  EXPECT_EQ(delegate->picks[0].category, "Basic");
  EXPECT_EQ(delegate->picks[0].path.path(), bundleFile("Good Mood.mp3"));
  // "Use" also stops the preview, so it doesn't go on sounding after the list is gone.
  EXPECT_FALSE(bundled->isPlayerPlaying);
  EXPECT_EQ(nav->topViewController(), host.get()) << "popped";
}

TEST_F(DefaultTrackList, UseNeedsASelectedBundleFileAndNamesStayInsideTheBundle) {
  // Nothing has been tapped yet, so there is no track to hand over and no pick may arrive.
  bundled->btnUseMusicAction();
  EXPECT_TRUE(delegate->picks.empty());
  // The two names with a folder in them lead to a file that exists, one seen from the sonvelle
  // folder and the other from the bundle's root, so they are refused for their form. "Slow
  // Tide.mp3" has a proper form and is refused because the file is absent.
  for (const char* name : {"", "..", "../sonvelle/Sunny Day.mp3", "sonvelle/Sunny Day.mp3", "Slow Tide.mp3"})
    EXPECT_FALSE(DefaultListViewController::bundleFileOf(name)) << name;
  // Shows that the refusals above don't come from a lookup that fails for every name.
  EXPECT_TRUE(DefaultListViewController::bundleFileOf("Sunny Day.mp3"));
}

}  // namespace
}  // namespace sonvelle
