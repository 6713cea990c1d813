// The save-and-share screen on the virtual clock with a scripted session and album.
#include "app/export/share_view_controller_new.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/export/export_test_support.h"
#include "app/export/mrw_dd_path_manager.h"
#include "app/export/share_operations.h"
#include "app/services/analytics_client.h"
#include "app/services/event_tracker.h"
#include "platform/core/notification_center.h"
#include "platform/core/paths.h"
#include "platform/core/user_defaults.h"
#include "platform/media/asset.h"
#include "platform/media/composition.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/test_support.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;
using Status = media::AssetExportSessionStatus;
using export_testing::ScriptedAlbum;
using export_testing::ScriptedSession;
using Panel = ShareViewControllerNew::PanelState;

// Plays both editor roles at once and counts the calls, so a test can tell one call from a
// repeated one.
class EditorSide : public ShareViewControllerDelegate, public PlayerViewClearProtocol {
public:
  void shareBackPressed() override { ++backs; }
  void cleanVideoPlayer() override { ++cleans; }
  int backs = 0, cleans = 0;
};

// Builds a fresh screen per test whose services are all scripted. The lambdas capture the fixture
// and read its flags when called, so a test can flip authorized or haveVideo after SetUp. Time
// moves only through advance(), and idle() lets queued work finish.
class SaveAndShare : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    // The home directory is redirected before the screen exists, so the paths it derives land in
    // the temporary directory.
    core::Paths::setHome(home.str());
    fs::create_directories(home.path() / "Documents");
    // The tracker's client is global. The earlier one is kept so that TearDown can put it back for
    // other tests.
    previousClient = EventTracker::client();
    EventTracker::setClient(analytics);
    clip = media::Asset::assetWithPath(testsupport::indexClip("share-new", {}));
    // ShareOperations is a shared instance, so TearDown has to reset it. It gets the same opener
    // as the screen, which puts all opened links in one record.
    ShareOperations::shared().setServices({opener, [] { return true; }, [] {}, nullptr});
    screen = ShareViewControllerNew::initWithVideoUrl("file:///tmp/in.mov", 0, services());
    screen->delegate = editor;
    screen->pvClearProtocol = editor;
    makeWindow(screen);
    idle();
  }
  void TearDown() override {
    ShareOperations::shared().resetForTesting();
    EventTracker::setClient(previousClient);
    UITest::TearDown();
  }
  ShareViewControllerNew::Services services() {
    ShareViewControllerNew::Services s;
    s.libraryAuthorized = [this] { return authorized; };
    // No snapshot stands for "no video loaded". Otherwise every call builds a new composition
    // holding the whole clip from time zero.
    s.composition = [this]() -> std::optional<CompositionSnapshot> {
      if (!haveVideo) return std::nullopt;
      auto c = media::MutableComposition::composition();
      c->insertTimeRange(core::TimeRange::make(core::Time::zero(), clip->duration()), clip, core::Time::zero());
      return CompositionSnapshot{c, nullptr, nullptr};
    };
    // The newest session is kept where the tests can drive it. As long as session is null, no
    // export has been started.
    s.makeSession = [this](const MovieExportRequest& r) -> std::shared_ptr<MovieExportSession> {
      session = std::make_shared<ScriptedSession>(r);
      return session;
    };
    s.album = album;
    s.mail = mail;
    s.opener = opener;
    s.isApplicationActive = [this] { return active; };
    s.deviceSpecificationJPEG = [] { return std::string("JPEG"); };
    s.openRateUsPage = [this] { ++ratePages; };
    return s;
  }
  // Each comparison adds 0 or 1, so the sum is the number of events with that name.
  int count(const std::string& event) const {
    int n = 0;
    for (auto& e : analytics->events) n += e.name == event;
    return n;
  }
  std::vector<std::string> clickedButtons() const {
    std::vector<std::string> names;
    for (auto& e : analytics->events)
      if (e.name == "Clicked" && e.parameters)
        names.push_back(e.parameters->at("button_name"));  // keys as sent: blanks made "_"
    return names;
  }
  // Null when nothing is presented, and also when the presented controller is something other than
  // an alert.
  std::shared_ptr<ui::AlertController> alert() const {
    return std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
  }
  // Save pressed, the panel up and the session running 1.0 s later.
  void saveUntilExporting(int tag = ShareViewControllerNew::kSaveOnly) {
    screen->btnSharePressed(tag);
    advance(1.0);
    // ASSERT_TRUE leaves only this helper, not the test that called it, and needs a function
    // returning void.
    ASSERT_TRUE(session);
  }
  // The idle() after the end lets the queued completion work run, so the expectations that follow
  // see its outcome.
  void finishSession(Status status) {
    session->end(status);
    idle();
  }

  // Declared first and therefore destroyed last, after the members that may still refer to files
  // inside it.
  testsupport::TempDir home{"share-new"};
  std::shared_ptr<AnalyticsClient> previousClient;
  std::shared_ptr<RecordingAnalyticsClient> analytics = std::make_shared<RecordingAnalyticsClient>();
  std::shared_ptr<media::Asset> clip;
  std::shared_ptr<ScriptedSession> session;
  std::shared_ptr<ScriptedAlbum> album = std::make_shared<ScriptedAlbum>();
  std::shared_ptr<sys::RecordingMailComposer> mail = std::make_shared<sys::RecordingMailComposer>();
  std::shared_ptr<sys::RecordingURLOpener> opener = std::make_shared<sys::RecordingURLOpener>();
  std::shared_ptr<EditorSide> editor = std::make_shared<EditorSide>();
  std::shared_ptr<ShareViewControllerNew> screen;
  bool authorized = true, haveVideo = true, active = true;
  int ratePages = 0;
};

// Follows one save through its stages: panel up, waiting, exporting, saved. The order of the
// expectations matters, because each advance() moves the screen to its next stage.
TEST_F(SaveAndShare, SaveExportsAQuickTimeMovieWithItsPanelAndTimerThenCountsTheSave) {
  EXPECT_EQ(screen->title(), "Share Screen");
  EXPECT_EQ(screen->captureDevicePosition, 2);
  const std::string movie = MRWDDPathManager::getDDPathForVideoSaving();
  fs::create_directories(fs::path(movie).parent_path());
  // An older movie is planted at the output path to show that the save removes it before the
  // export begins.
  std::ofstream(movie) << "old";

  screen->btnSharePressed(ShareViewControllerNew::kSaveOnly);
  EXPECT_EQ(screen->panelState(), Panel::Saving);
  EXPECT_EQ(screen->lblSaveProgrssStatus->text(), "Saving...");
  EXPECT_EQ(screen->lblSaveProgress->text(), "0%");
  EXPECT_FALSE(screen->btnSaveCancel->isEnabled());
  EXPECT_DOUBLE_EQ(screen->btnSaveCancel->alpha(), 0.5);
  EXPECT_EQ(editor->cleans, 1);
  EXPECT_TRUE(ui::Application::shared().isIgnoringInteractionEvents()) << "while the panel fades in";
  // Half a second is past the panel's fade but short of the export's 1.0 s wait, so touches are
  // back while no session exists yet.
  advance(0.5);
  EXPECT_FALSE(ui::Application::shared().isIgnoringInteractionEvents());
  EXPECT_FALSE(session) << "the export waits 1.0 s";
  advance(0.5);
  ASSERT_TRUE(session);
  EXPECT_TRUE(screen->btnSaveCancel->isEnabled());
  EXPECT_EQ(session->request.outputFileType, media::FileTypeQuickTimeMovie);
  EXPECT_EQ(session->request.presetName, media::AssetExportPreset1920x1080);
  EXPECT_EQ(session->request.outputPath, movie);
  EXPECT_FALSE(fs::exists(movie)) << "the old movie went first";

  // The label cuts off instead of rounding: 0.427 gives 42.7 and reads "42%", where rounding would
  // read "43%". The ring takes the uncut value, compared with a tolerance because it started as a
  // float.
  session->progress_ = 0.427f;
  advance(0.5);
  EXPECT_EQ(screen->lblSaveProgress->text(), "42%");
  EXPECT_NEAR(screen->viewProgressSave->progress(), 0.427, 1e-6);
  advance(0.25);  // the ring's move
  EXPECT_TRUE(window->writePNG("share-new-saving.png"));

  finishSession(Status::Completed);
  EXPECT_EQ(album->saved, std::vector<std::string>{movie});
  EXPECT_EQ(screen->panelState(), Panel::Saved);
  EXPECT_EQ(screen->lblSaveProgrssStatus->text(), "Saved to library");
  EXPECT_TRUE(screen->boolVideoAlreadySavedToAlbum);
  EXPECT_EQ(core::UserDefaults::standard().integerForKey("total save"), 1);
  EXPECT_TRUE(core::UserDefaults::standard().boolForKey("SAVED"));
  EXPECT_EQ(count("Saved"), 1);
  // The progress timer must be gone once the save ends, or it would go on polling a finished
  // session.
  EXPECT_FALSE(screen->timerForSavingProgress);
  EXPECT_EQ(clickedButtons(), std::vector<std::string>{"save"});
}

TEST_F(SaveAndShare, HDSaveUsesTheLargestPreset) {
  screen->btnHDSavePressed();
  advance(1.0);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->request.presetName, media::AssetExportPreset3840x2160);
}

// Missing library access is checked before the missing video: the first case ends silently, the
// second with an alert.
TEST_F(SaveAndShare, NothingWithoutLibraryAccessAndAnAlertWithoutAVideo) {
  authorized = false;
  screen->btnSharePressed(ShareViewControllerNew::kSaveOnly);
  // 1.5 s is beyond the 1.0 s wait, so a session that is still null was never going to come.
  advance(1.5);
  EXPECT_FALSE(session);
  EXPECT_EQ(screen->panelState(), Panel::Hidden);
  EXPECT_FALSE(alert());

  authorized = true;
  haveVideo = false;
  screen->btnSharePressed(ShareViewControllerNew::kSaveOnly);
  advance(1.5);
  EXPECT_FALSE(session);
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->title(), "Error");
  EXPECT_EQ(alert()->message(), "Please Load a Video Asset First");
}

// What the library answers, and what the user then sees.
TEST_F(SaveAndShare, AlbumAnswersEndInTheirAlerts) {
  struct Case {
    bool error, withPath;
    const char* title;
    const char* message;
  };
  // An error gives the plain "NOT SAVED" alert. An answer with neither error nor path is read as
  // lack of storage. The successful answer, a path without an error, is covered by the first test.
  const Case cases[] = {
      {true, true, "Error!", "NOT SAVED"},
      {false, false, "Not Enough Storage!",
       "Enough storage is not available to save this video. You can manage your storage in Settings."},
  };
  // Both cases use the same screen, so "Saved" has to stay at zero over the whole loop, not just
  // within one round.
  for (const auto& c : cases) {
    album->error = c.error ? std::optional<core::Error>(core::Error{"photos", 3, "disk"}) : std::nullopt;
    album->answerWithPath = c.withPath;
    saveUntilExporting();
    finishSession(Status::Completed);
    ASSERT_TRUE(alert()) << c.title;
    EXPECT_EQ(alert()->title(), c.title);
    EXPECT_EQ(alert()->message(), c.message);
    EXPECT_EQ(screen->panelState(), Panel::Hidden);
    EXPECT_FALSE(screen->boolVideoAlreadySavedToAlbum);
    EXPECT_EQ(count("Saved"), 0);
    // The alert has to be gone before the next round, whose own alert is presented by the same
    // screen.
    alert()->dismissViewController(false);
    idle();
  }
}

TEST_F(SaveAndShare, FailureCancelAndTheBackground) {
  saveUntilExporting();
  finishSession(Status::Failed);
  EXPECT_EQ(screen->panelState(), Panel::Failed);
  EXPECT_EQ(screen->lblSaveProgrssStatus->text(), "Saving failed");
  EXPECT_TRUE(screen->lblSaveProgress->isHidden());
  EXPECT_TRUE(window->writePNG("share-new-failed.png"));

  // Starts again straight from the failed panel, which shows that a failure doesn't block the next
  // save.
  saveUntilExporting();
  screen->btnCancelExportPressed();
  idle();
  // Every save makes a new scripted session, so its cancel count starts from zero. A cancel by the
  // user hides the panel without showing a result.
  EXPECT_EQ(session->cancels, 1);
  EXPECT_EQ(screen->panelState(), Panel::Hidden);

  // Leaving the app ends the export; coming back shows it failed.
  saveUntilExporting();
  auto& nc = core::NotificationCenter::defaultCenter();
  nc.post(ui::ApplicationDidEnterBackgroundNotification);
  idle();
  EXPECT_EQ(session->cancels, 1);
  // This tells the two cancels apart: going to the background cancels the session too, but
  // exportCancel stays false and the save counts as failed, so the failure panel appears on
  // return.
  EXPECT_FALSE(screen->exportCancel);
  EXPECT_TRUE(screen->boolIsSaveFailed);
  nc.post(ui::ApplicationWillEnterForegroundNotification);
  EXPECT_EQ(screen->panelState(), Panel::Failed);
}

TEST_F(SaveAndShare, AShareTargetSavesFirstThenRunsAndLaterRunsAtOnce) {
  opener->schemes = std::set<std::string>{"fb", "instagram", "file"};
  saveUntilExporting(ShareViewControllerNew::kInstagram);
  EXPECT_EQ(session->request.presetName, media::AssetExportPreset1920x1080);
  // The movie file is written by hand, because the scripted export produces none for the share
  // target to find.
  std::ofstream(session->request.outputPath) << "movie";
  finishSession(Status::Completed);
  ASSERT_EQ(opener->opened.size(), 1u);
  const std::string& link = opener->opened[0];
  // rfind with position 0 can match only at the start, so this is a prefix test. The checks after
  // it cover the escaping: "/" becomes %2F and a space %20.
  EXPECT_EQ(link.rfind("instagram://library?AssetPath=", 0), 0u) << link;
  EXPECT_NE(link.find("%2F"), std::string::npos) << "the album path is escaped";
  EXPECT_NE(link.find("&InstagramCaption=I%20made%20this"), std::string::npos) << link;
  EXPECT_EQ(count("Shared"), 1);

  // Saved already: the target runs without a new export.
  session.reset();
  screen->btnSharePressed(ShareViewControllerNew::kMail);
  advance(1.5);
  // The session pointer was cleared before this second share, so null here proves that makeSession
  // was not called again.
  EXPECT_FALSE(session);
  ASSERT_EQ(mail->composed.size(), 1u);
  EXPECT_EQ(mail->composed[0].subject, "Support for Sonvelle");
  ASSERT_EQ(mail->composed[0].attachments.size(), 1u);
  EXPECT_EQ(mail->composed[0].attachments[0].fileName, "Video.MOV");
  EXPECT_EQ(mail->composed[0].attachments[0].mimeType, "video/MOV");

  screen->btnMoreShareOptionPressed();
  idle();
  auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(screen->presentedViewController());
  ASSERT_TRUE(sheet);
  // The sheet gets the address kept from the earlier save, and it is the only item.
  EXPECT_EQ(sheet->activityItems(), std::vector<std::string>{screen->urlSavedVideo});
}

TEST_F(SaveAndShare, WithoutThePhotoSharingAppAnAlertClosesItself) {
  // The opener knows no "instagram" scheme here, which is how the app's absence is simulated.
  opener->schemes = std::set<std::string>{"file"};
  saveUntilExporting(ShareViewControllerNew::kInstagram);
  finishSession(Status::Completed);
  EXPECT_TRUE(opener->opened.empty());
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->message(), "Instagram is not installed");
  // Nobody taps the alert; only time passes, so its disappearance has to come from its own timer.
  advance(2.5);
  EXPECT_FALSE(alert());
}

TEST_F(SaveAndShare, ContactRateAndFinish) {
  screen->btnContactPressed();
  ASSERT_EQ(mail->composed.size(), 1u);
  EXPECT_EQ(mail->composed[0].subject, "Feedback for Sonvelle");
  ASSERT_EQ(mail->composed[0].attachments.size(), 1u);
  EXPECT_EQ(mail->composed[0].attachments[0].fileName, "spec.jpg");
  // The second tap composes no mail but is still tracked, which is why "contact_us" appears twice
  // in the clicks below.
  mail->canSend = false;
  screen->btnContactPressed();
  EXPECT_EQ(mail->composed.size(), 1u) << "no mail: the error HUD instead";
  screen->btnRateUsPressed();
  EXPECT_EQ(ratePages, 1);

  const std::string movie = MRWDDPathManager::getDDPathForVideoSaving();
  fs::create_directories(fs::path(movie).parent_path());
  // A movie is left at the save path to show that finishing the screen deletes it.
  std::ofstream(movie) << "movie";
  std::weak_ptr<ShareViewControllerNew> weak = screen;
  screen->btnCancelPressed();
  EXPECT_FALSE(fs::exists(movie));
  EXPECT_EQ(editor->backs, 1);
  // Gives the closing animation time to end; the view is taken from its superview after that.
  advance(0.6);
  EXPECT_FALSE(screen->view()->superview()) << "the screen took its view away";
  EXPECT_DOUBLE_EQ(screen->viewBlurAndBtnViewContainer->alpha(), 0);
  // The extra parentheses keep the commas in the braces from being read as separate macro
  // arguments.
  EXPECT_EQ(clickedButtons(), (std::vector<std::string>{"contact_us", "contact_us", "rate_us", "finish"}));
}

TEST_F(SaveAndShare, RegisteredUnderItsClassName) {
  ShareViewControllerNew::registerScene();
  auto sb = ui::Storyboard::storyboardWithName(ShareViewControllerNew::kStoryboard);
  ASSERT_TRUE(sb);
  EXPECT_TRUE(std::dynamic_pointer_cast<ShareViewControllerNew>(
      sb->instantiateViewControllerWithIdentifier(ShareViewControllerNew::kIdentifier)));
}

}  // namespace
}  // namespace sonvelle
