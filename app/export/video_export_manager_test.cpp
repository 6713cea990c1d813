/*
 * Runs the whole save flow against a test window, with a scripted export session and album in
 * place of real encoding and photo saving. start() builds a manager for a clip size and asks it to
 * save. advance() moves time through slides, fades and the wait before a session exists.
 * makeExporter() hands the current session to the fixture, so a test can end it with a chosen
 * status. Results are read from the callbacks ScreenDelegate logged, the preset names in sessions,
 * and whatever sheet or alert is on the screen.
 */
#include "app/export/video_export_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/export/export_test_support.h"
#include "app/export/share_option_view.h"
#include "platform/core/paths.h"
#include "platform/core/user_defaults.h"
#include "platform/photos/authorization.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/test_support.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace sonvelle {
namespace {

using export_testing::ScriptedAlbum;
using export_testing::ScriptedSession;
using Status = media::AssetExportSessionStatus;

// Logs callbacks as strings in arrival order, so a test can compare a whole sequence, including
// the code in "finish:5". It does not override the progress callback, so the number of progress
// ticks leaves the log unchanged.
class ScreenDelegate : public MRWVideoExporterDelegate {
public:
  void initSavingProgress() override { calls.push_back("init"); }
  void savingWillStart() override { calls.push_back("willStart"); }
  void finishSavingWithStatus(int status) override {
    calls.push_back("finish:" + std::to_string(status));
    // Once true this stays true, so a later callback cannot hide that something was already
    // presented when an earlier code arrived. A test with several attempts has to reset it.
    alertShownBeforeCode = alertShownBeforeCode || (presenter && presenter->presentedViewController());
  }
  void shouldResetVideoPlayer() override { calls.push_back("reset"); }
  std::vector<std::string> calls;
  // Not owned. SetUp points it at the fixture's screen, which is declared before the delegate and
  // so is destroyed after it.
  ui::ViewController* presenter = nullptr;
  bool alertShownBeforeCode = false;
};

class SaveFlow : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    core::Paths::setHome(home.str());
    std::filesystem::create_directories(home.path() / "Documents");
    // Authorization is static state, so each test resets it before setting the access it needs.
    photos::Authorization::resetForTesting();
    photos::Authorization::setStatus(photos::AuthorizationStatus::Authorized);
    // The review test expects one request and this flag false afterwards, so it has to start out
    // true.
    core::UserDefaults::standard().setBool("AskForRating", true);
    clip = media::Asset::assetWithPath(testsupport::indexClip("save-flow", {}));
    screen = std::make_shared<ui::ViewController>();
    makeWindow(screen);
    ui::Application::shared().becomeActive();
    delegate->presenter = screen.get();
  }
  void TearDown() override {
    // Without this the manager would live until the fixture's members are destroyed, which is
    // after UITest::TearDown has run.
    manager.reset();
    UITest::TearDown();
  }

  std::shared_ptr<MRWVideoExporter> makeExporter() {
    MRWVideoExporter::Services services;
    // The snapshot is a composition holding the whole clip from time zero, with its other two
    // parts null.
    services.composition = [this]() -> std::optional<CompositionSnapshot> {
      auto c = media::MutableComposition::composition();
      c->insertTimeRange(core::TimeRange::make(core::Time::zero(), clip->duration()), clip, core::Time::zero());
      return CompositionSnapshot{c, nullptr, nullptr};
    };
    services.makeSession = [this](const MovieExportRequest& r) {
      // Keeps the newest session for endSession() and logs its preset, which is how tests see the
      // quality that was used: 0 gives 1280x720, 1 gives 1920x1080 and 2 gives 3840x2160.
      session = std::make_shared<ScriptedSession>(r);
      sessions.push_back(r.presetName);
      return session;
    };
    services.album = album;
    return MRWVideoExporter::make(services);
  }
  // Each call replaces the manager but keeps the delegate, album and review prompt, so the
  // delegate's log and the review count carry over between attempts in one test.
  void start(core::Size clipSize) {
    manager =
        VideoExportManager::make({[this] { return makeExporter(); }, [clipSize] { return clipSize; }, review, opener});
    // Has to come before presenting: a small clip gets no sheet and its saving begins inside
    // presentShareOptionsFor.
    manager->setVeExportDelegate(delegate);
    manager->presentShareOptionsFor(*screen);
  }
  // Null once the sheet has left the view tree, so tests also use it to check that the sheet is
  // gone.
  std::shared_ptr<ShareOptionView> sheet() {
    for (auto& v : screen->view()->subviews())
      if (auto s = std::dynamic_pointer_cast<ShareOptionView>(v)) return s;
    return nullptr;
  }
  // Null when nothing is presented, and also when the presented controller is not an alert.
  std::shared_ptr<ui::AlertController> alert() {
    return std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
  }
  // Sends the tap through the window at the view's centre instead of calling the button's action,
  // so a disabled button is tested as a user would meet it.
  void tapCentre(const std::shared_ptr<ui::View>& v) {
    window->tap(v->convertPointToView(v->bounds().center(), nullptr));
  }
  // Runs one attempt to its session and ends the session.
  void endSession(Status status) {
    // The session is created about a second after saving starts, so there is none to end before
    // this.
    advance(1.0);
    ASSERT_TRUE(session);
    session->end(status);
    advance(0.5);  // the code, the fade-out
  }

  testsupport::TempDir home{"save-flow"};
  std::shared_ptr<media::Asset> clip;
  std::shared_ptr<ui::ViewController> screen;
  std::shared_ptr<ScreenDelegate> delegate = std::make_shared<ScreenDelegate>();
  std::shared_ptr<ScriptedAlbum> album = std::make_shared<ScriptedAlbum>();
  std::shared_ptr<RecordingReviewPrompt> review = std::make_shared<RecordingReviewPrompt>();
  std::shared_ptr<sys::RecordingURLOpener> opener = std::make_shared<sys::RecordingURLOpener>();
  std::shared_ptr<VideoExportManager> manager;
  std::shared_ptr<ScriptedSession> session;
  std::vector<std::string> sessions;
};

// The negative sizes show why absolute values matter: for -1920x-1080 the larger signed side is
// -1080, yet the sheet must appear because 1920 is the larger length.
TEST_F(SaveFlow, TheLargerAbsoluteSideDecidesTheSheet) {
  struct Case {
    core::Size size;
    bool sheet, fourK;
  } cases[] = {{{1280, 720}, false, false},
               {{1920, 1080}, true, false},
               {{3840, 2160}, true, true},
               {{-1080, 1920}, true, false},
               {{-1920, -1080}, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height);
    sessions.clear();
    start(c.size);
    advance(ShareOptionView::kSlideDuration);
    auto shown = sheet();
    ASSERT_EQ(bool(shown), c.sheet);
    if (!c.sheet) {
      advance(1.0);
      EXPECT_EQ(sessions, std::vector<std::string>{media::AssetExportPreset1920x1080});  // quality 1 at once
      // Ends this attempt, and the next line lets the fade finish, before the next case starts on
      // the same screen.
      manager->btnCancelExportPressed();
      advance(1.0);
      continue;
    }
    auto fourK = shown->btn4KShareOption.lock();
    EXPECT_EQ(fourK->alpha(), c.fourK ? 1.0 : 0.5);
    EXPECT_FALSE(ui::Application::shared().isIgnoringInteractionEvents());
    tapCentre(fourK);                                                             // when disabled the tap goes nowhere
    EXPECT_EQ(ui::Application::shared().isIgnoringInteractionEvents(), c.fourK);  // while it slides down
    advance(ShareOptionView::kSlideDuration);
    if (!c.fourK) {
      // The tap on the dimmed 4K button must leave the sheet up. The case then picks 720, so it
      // still ends in an export with quality 0.
      ASSERT_TRUE(sheet());
      tapCentre(shown->btn720ShareOption.lock());
      EXPECT_TRUE(ui::Application::shared().isIgnoringInteractionEvents());
      advance(ShareOptionView::kSlideDuration);
    }
    EXPECT_FALSE(sheet());
    advance(1.0);
    EXPECT_EQ(sessions,
              std::vector<std::string>{c.fourK ? media::AssetExportPreset3840x2160 : media::AssetExportPreset1280x720});
    EXPECT_EQ(manager->getSelectedSavingQuality(), c.fourK ? 2 : 0);
    manager->btnCancelExportPressed();
    advance(1.0);
  }
}

TEST_F(SaveFlow, DismissingTheSheetStartsNothing) {
  start({1920, 1080});
  advance(ShareOptionView::kSlideDuration);
  tapCentre(sheet()->btnDismiss.lock());
  // The two extra seconds go past the wait before a session, so an export started by mistake would
  // show up in sessions.
  advance(ShareOptionView::kSlideDuration + 2);
  EXPECT_FALSE(sheet());
  EXPECT_TRUE(sessions.empty());
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(SaveFlow, CancelButtonGivesFiveWithoutAnAlertAndFadesTheProgressOut) {
  start({1280, 720});
  ASSERT_TRUE(manager->vsProgressView);
  auto progress = manager->vsProgressView;
  EXPECT_FALSE(progress->isHidden());
  auto cancel = progress->btnSaveCancel.lock();
  EXPECT_EQ(cancel->superview()->alpha(), 0.0);  // no cancel before the session exists
  // One second until the session exists, then the fade that brings in the cancel button's
  // container.
  advance(1.0 + VideoExportManager::kFadeInDuration);
  EXPECT_EQ(cancel->superview()->alpha(), 1.0);
  advance(0.2);
  EXPECT_EQ(progress->lblSaveProgress.lock()->text(), "40%");
  tapCentre(cancel);
  // Only 0.05 s into the 0.3 s fade-out, so touches are still blocked. The next advance takes it
  // past the end.
  advance(0.05);
  EXPECT_TRUE(ui::Application::shared().isIgnoringInteractionEvents());  // while it fades out
  advance(VideoExportManager::kFadeOutDuration);
  EXPECT_FALSE(ui::Application::shared().isIgnoringInteractionEvents());
  EXPECT_TRUE(progress->isHidden());
  // After the fade the view is hidden with its alpha back at 1, so hiding alone keeps it off the
  // screen.
  EXPECT_EQ(progress->alpha(), 1.0);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"init", "willStart", "finish:5"}));
  EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(SaveFlow, LeavingTheAppInTheFirstSecondCancelsAndOffersARetryAtTheSameQuality) {
  start({1920, 1080});
  advance(ShareOptionView::kSlideDuration);
  tapCentre(sheet()->btn720ShareOption.lock());
  // Half a second after the sheet has gone, still inside the wait before the session.
  advance(ShareOptionView::kSlideDuration + 0.5);
  ui::Application::shared().resignActive();
  // 0.5 + 0.6 s passes the one-second mark, so a start that had not been cancelled would have
  // created a session by now. The log has no "willStart" for the same reason.
  advance(0.6);
  EXPECT_TRUE(sessions.empty());  // cancelled without a session
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"init", "finish:5"}));
  // The retry alert waits until the app is active again.
  EXPECT_FALSE(screen->presentedViewController());
  ui::Application::shared().becomeActive();
  advance(0.5);
  auto retry = alert();
  ASSERT_TRUE(retry);
  EXPECT_EQ(retry->title(), "Unable to Save, Please Retry.");
  EXPECT_EQ(delegate->calls.back(), "reset");
  retry->tapAction(0);  // "Try Again"
  advance(0.5);
  EXPECT_FALSE(sheet());  // no sheet again
  advance(1.0);
  EXPECT_EQ(sessions, std::vector<std::string>{media::AssetExportPreset1280x720});
  endSession(Status::Completed);
  EXPECT_EQ(delegate->calls.back(), "finish:3");

  // Leaving and coming back when nothing is being saved shows nothing.
  ui::Application::shared().resignActive();
  ui::Application::shared().becomeActive();
  advance(1);
  EXPECT_FALSE(alert());
}

// An export can fail in two places: the session itself ends as Failed, or it completes and the
// album then reports an error. The last two rows complete the session and differ in the album's
// error code and in whether it answers with a path.
TEST_F(SaveFlow, EachCodeHasItsMessageAfterTheScreenHeardIt) {
  struct Case {
    const char* name;
    Status end;
    std::optional<core::Error> albumError;
    bool withPath;
    std::string title, message;
  } cases[] = {
      {"failed", Status::Failed, std::nullopt, true, "Unable to Save, Please Retry.", ""},
      {"refused", Status::Completed, core::Error{"photos", 8, "x"}, true, "Error!", "NOT SAVED"},
      {"full", Status::Completed, core::Error{"photos", 9, "x"}, false, "Not Enough Storage",
       "May be there is no enough available storage to save this video. You can manage your storage in settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    album->error = c.albumError;
    album->answerWithPath = c.withPath;
    // The flag latches, so it is cleared to judge each case alone.
    delegate->alertShownBeforeCode = false;
    start({1280, 720});
    endSession(c.end);
    auto shown = alert();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(delegate->alertShownBeforeCode);
    EXPECT_EQ(shown->title(), c.title);
    EXPECT_EQ(shown->message(), c.message);
    EXPECT_TRUE(manager->vsProgressView->isHidden());
    EXPECT_FALSE(ui::Application::shared().isIgnoringInteractionEvents());
    // Closes the alert so that the next case does not find it. The last action is used because the
    // first one on the retry alert is "Try Again", which starts another save.
    shown->tapAction(shown->actions().size() - 1);
    advance(1);
  }
}

TEST_F(SaveFlow, SavedShowsTheMessageAndAsksForAReviewOncePerLaunch) {
  start({1280, 720});
  endSession(Status::Completed);
  EXPECT_EQ(delegate->calls.back(), "finish:3");
  auto hud = ui::ProgressHUD::HUDForView(*screen->view());
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->labelText(), "SAVED");
  EXPECT_EQ(manager->getSavedVideoAssetURL(), core::Paths::documents() + "/SNVL/SNVLMovie.mov");
  EXPECT_EQ(review->requests, 1);
  EXPECT_FALSE(core::UserDefaults::standard().boolForKey("AskForRating"));
  // This start makes a new manager, so the review limit cannot rest on state held by the manager
  // itself.
  start({1280, 720});
  endSession(Status::Completed);
  EXPECT_EQ(review->requests, 1);
}

// A refusal already on record leads to the settings alert, while a refusal given just now in
// answer to the request ends quietly with neither a save nor an alert.
TEST_F(SaveFlow, PhotoLibraryAccess) {
  using photos::AuthorizationStatus;
  struct Case {
    AuthorizationStatus status;
    std::optional<AuthorizationStatus> answer;
    bool saves, alert;
  } cases[] = {{AuthorizationStatus::Denied, std::nullopt, false, true},
               {AuthorizationStatus::Restricted, std::nullopt, false, true},
               {AuthorizationStatus::NotDetermined, AuthorizationStatus::Denied, false, false},
               {AuthorizationStatus::NotDetermined, AuthorizationStatus::Authorized, true, false},
               // The plain status reads limited access as authorised.
               {AuthorizationStatus::Limited, std::nullopt, true, false}};
  for (const auto& c : cases) {
    sessions.clear();
    photos::Authorization::resetForTesting();
    photos::Authorization::setStatus(c.status);
    // Only rows that start undecided carry an answer. The hook copies it, so it does not depend on
    // the loop's case.
    if (c.answer) photos::Authorization::setRequestHook([a = *c.answer] { return a; });
    start({1280, 720});
    idle();
    advance(1.5);
    EXPECT_EQ(!sessions.empty(), c.saves);
    auto shown = alert();
    EXPECT_EQ(bool(shown), c.alert);
    if (shown) {
      EXPECT_EQ(shown->title(), "Permission Denied!");
      EXPECT_EQ(shown->message(),
                "Sonvelle does not have access to Photo Library. Open Settings and enable access. Thank you.");
      shown->tapAction(1);  // "Settings"
      advance(1);
      EXPECT_EQ(opener->opened.back(), VideoExportManager::kSettingsURL);
    }
    // An attempt that was denied access may have no exporter, and then there is nothing to cancel.
    if (manager->videoExporter) manager->btnCancelExportPressed();
    advance(1);
  }
}

// Writes images for a person to look at. The test checks that writing succeeds and that the label
// text is right, but compares no pixels.
TEST_F(SaveFlow, SnapshotsOfTheSheetAndTheProgressView) {
  std::filesystem::create_directories(EXPORT_SNAPSHOT_DIR);
  screen->view()->setBackgroundColor(ui::Color(0.2, 0.3, 0.4, 1));
  start({3840, 2160});
  advance(ShareOptionView::kSlideDuration);
  ASSERT_TRUE(window->writePNG(EXPORT_SNAPSHOT_DIR "/quality-sheet.png"));
  tapCentre(sheet()->btnHDShareOption.lock());
  // Covers the slide, the one-second wait and the 0.2 s fade-in, so the cancel button is visible
  // in the picture.
  advance(ShareOptionView::kSlideDuration + 1.4);
  // 37.6 is cut to 37 rather than rounded to 38. In the same way 0.999 below stays at 99%, so 100%
  // is kept for a finished save.
  manager->vsProgressView->setProgress(0.376, false);
  EXPECT_EQ(manager->vsProgressView->lblSaveProgress.lock()->text(), "37%");
  ASSERT_TRUE(window->writePNG(EXPORT_SNAPSHOT_DIR "/saving-progress.png"));
  for (auto [p, text] : {std::pair{1.0, "100%"}, {0.999, "99%"}, {0.0, "0%"}}) {
    manager->vsProgressView->setProgress(p, false);
    EXPECT_EQ(manager->vsProgressView->lblSaveProgress.lock()->text(), text);
  }
  session->end(Status::Completed);
  advance(0.5);
  ASSERT_TRUE(window->writePNG(EXPORT_SNAPSHOT_DIR "/saved-hud.png"));
}

}  // namespace
}  // namespace sonvelle
