/*
 * Drives a screen that exports the edited project to a movie file, saves it to the photo library
 * and passes it to a share target. A tap stores its target in intTargetTag;
 * startVideoSavingForQuality, exportVideoForQuality, startExport, exportDidEnd and albumDidSave
 * then follow in that order, with runShareTarget last. boolSavingVideo covers the run and turns
 * further save and share taps away, while exportCancel names the session whose end still counts.
 * Callbacks from the session, the album and the timer hold the screen weakly, and the first two
 * move to the main queue before touching its state.
 */
#include "app/export/share_view_controller_new.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "app/export/mrw_dd_path_manager.h"
#include "app/export/pelto_share_screen.h"
#include "app/export/share_operations.h"
#include "app/services/app_bundle.h"
#include "app/services/event_tracker.h"
#include "app/services/snvl_data_controller.h"
#include "app/services/snvl_feature_events.h"
#include "app/services/snvl_save_events.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/run_loop_mode.h"
#include "platform/core/settings.h"
#include "platform/core/url.h"
#include "platform/core/user_defaults.h"
#include "platform/photos/authorization.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/storyboard.h"
#include "wickbase/instagram.h"

namespace sonvelle {

namespace {

using Status = media::AssetExportSessionStatus;

// A null composition, an invalid time and a zero duration all count as empty. The negated
// comparison also catches a NaN length, which a plain <= 0 would let through.
bool isEmpty(const std::shared_ptr<media::MutableComposition>& composition) {
  if (!composition) return true;
  core::Time d = composition->duration();
  return !d.isValid() || !(d.seconds() > 0);
}

std::string pathOfFileURL(const std::string& url) {
  if (url.rfind("file:", 0) == 0)
    if (auto u = core::URL::fromString(url)) return u->path();
  return url;
}

}  // namespace

ShareViewControllerNew::Services ShareViewControllerNew::platformServices() {
  auto editingModel = MRWVideoExporter::platformServices().composition;
  Services s;
  s.libraryAuthorized = [] {
    return photos::Authorization::authorizationStatus() == photos::AuthorizationStatus::Authorized;
  };
  s.composition = [editingModel]() -> std::optional<CompositionSnapshot> {
    // The render size is switched for saving before the model is read, since the snapshot is
    // expected at that size.
    SNVLDataController::sharedInstance()->updateRenderSizeForSave(true);
    return editingModel ? editingModel() : std::nullopt;
  };
  s.makeSession = makePlatformExportSession;
  s.album = std::make_shared<PhotoLibraryAlbumSaver>();
  s.mail = sys::MailComposer::shared();
  s.opener = std::make_shared<sys::XdgURLOpener>();
  s.isApplicationActive = [] { return ui::Application::shared().applicationState() == ui::ApplicationState::Active; };
  s.deviceSpecificationJPEG = [] { return std::string(); };
  s.openRateUsPage = [] {
    // The hook is looked up at the time of the tap, so one set after these services were made is
    // still found, and an empty one does nothing.
    if (auto& open = PeltoShareScreen::openRateUsPage()) open();
  };
  return s;
}

void ShareViewControllerNew::registerScene() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::Storyboard::registerViewController(kStoryboard, kIdentifier,
                                           [](ui::Storyboard&) { return initWithVideoUrl("", 0); });
  });
}

std::shared_ptr<ShareViewControllerNew> ShareViewControllerNew::initWithVideoUrl(std::string url, int position,
                                                                                 Services services) {
  return std::make_shared<ShareViewControllerNew>(std::move(url), position, std::move(services));
}

ShareViewControllerNew::ShareViewControllerNew(std::string url, int position, Services services)
    : videoUrl(std::move(url)), captureDevicePosition(position == 0 ? 2 : position), services_(std::move(services)) {
  setTitle("Share Screen");
}

ShareViewControllerNew::~ShareViewControllerNew() {
  stopObserving();
  if (timerForSavingProgress) timerForSavingProgress->invalidate();
}

void ShareViewControllerNew::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  buildScene();
}

void ShareViewControllerNew::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // A target left from an earlier visit is dropped, so a save started directly through
  // startVideoSavingForQuality does not end in an old share.
  intTargetTag = kSaveOnly;
  observeApplication();
}

void ShareViewControllerNew::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  EventTracker::tagEvent("Screen", {{"NAME", "share"}});
}

void ShareViewControllerNew::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  stopObserving();
}

// ---- Buttons ----

void ShareViewControllerNew::clicked(const std::string& button) {
  EventTracker::tagEvent("Clicked", {{"screen name", "share"}, {"button name", button}});
}

void ShareViewControllerNew::btnSharePressed(int tag) {
  // The tap is reported before the guard below, so taps made during a save are counted too.
  if (tag == kSaveOnly) clicked("save");
  if (tag == kInstagram) clicked("instagram");
  if (tag == kFacebook) clicked("facebook");
  if (boolSavingVideo) return;  // one save at a time; its target runs when it ends
  intTargetTag = tag;
  // Save exports again on each accepted tap, while the other targets reuse a finished album copy.
  // A first Instagram tap thus exports at quality 1 and opens the link from albumDidSave; a second
  // goes straight to runShareTarget.
  if (tag == kSaveOnly || !boolVideoAlreadySavedToAlbum) return startVideoSavingForQuality(1);
  runShareTarget();
}

void ShareViewControllerNew::btnHDSavePressed() {
  clicked("save");
  if (boolSavingVideo) return;
  intTargetTag = kSaveOnly;
  startVideoSavingForQuality(2);
}

void ShareViewControllerNew::btnMoreShareOptionPressed() { btnSharePressed(kMoreApps); }

void ShareViewControllerNew::btnContactPressed() {
  clicked("contact us");
  if (!services_.mail || !services_.mail->canSendMail()) {
    ui::ProgressHUD::showErrorAddedTo(*view(), "Email not found");
    return;
  }
  sys::MailMessage message;
  message.toRecipients = {core::Settings::shared().string("support_mail")};
  message.subject = "Feedback for Sonvelle";
  message.body = kMailBody;
  message.bodyIsHTML = true;
  if (services_.deviceSpecificationJPEG)
    if (auto jpeg = services_.deviceSpecificationJPEG(); !jpeg.empty())
      message.attachments.push_back({std::move(jpeg), "image/jpeg", "spec.jpg"});
  if (auto sent = services_.mail->compose(message); !sent)
    core::log("Contact mail not handed over: {}", sent.error().describe());
}

void ShareViewControllerNew::btnRateUsPressed() {
  clicked("rate us");
  if (services_.openRateUsPage) services_.openRateUsPage();
}

void ShareViewControllerNew::btnCancelExportPressed() {
  clicked("cancel");
  cancelRunningExport();
}

// Asks the session to stop and leaves exportCancel and boolSavingVideo as they are: exportDidEnd
// needs the pointer to recognise the session, and on a cancelled status it resets both and hides
// the panel.
void ShareViewControllerNew::cancelRunningExport() {
  if (exportCancel) exportCancel->cancelExport();
}

// Finish: the movie goes, the editor is told, the buttons settle and the screen lets go.
void ShareViewControllerNew::btnCancelPressed() {
  clicked("finish");
  // The export is told to stop before its file is deleted, since it writes to that path.
  cancelRunningExport();
  deleteMovieFile();
  if (auto d = delegate.lock()) d->shareBackPressed();
  stopObserving();
  auto root = view();  // loads the scene when it never was
  auto buttons = shareButtonContainer;
  auto blurred = viewBlurAndBtnViewContainer;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  ui::View::animate(
      kFinishDuration,
      [root, buttons, blurred] {
        // Centres the button row 24 points above the bottom edge: in a 375 x 667 view a 300 x 60
        // row lands at x 37.5, y 583.
        auto frame = buttons->frame();
        frame.origin.x = (root->bounds().width() - frame.width()) / 2;
        frame.origin.y = root->bounds().height() - 24 - frame.height();
        buttons->setFrame(frame);
        blurred->setAlpha(0);
      },
      [weak](bool) {
        // The screen may have been freed during the animation. The checks below cover both ways of
        // being shown, as a child or as a presented controller. Resetting exportCancel makes
        // exportDidEnd ignore a session that ends later.
        auto self = std::static_pointer_cast<ShareViewControllerNew>(weak.lock());
        if (!self) return;
        self->view()->removeFromSuperview();
        if (self->parentViewController()) self->removeFromParentViewController();
        if (self->presentingViewController()) self->dismissViewController(false);
        self->composition.reset();
        self->videoComposition.reset();
        self->videoCompositionForPlay.reset();
        self->audioMix.reset();
        self->exportCancel.reset();
        self->stopProgressTimer();
      });
}

// ---- Saving ----

void ShareViewControllerNew::startVideoSavingForQuality(int quality) {
  // Both checks come before boolSavingVideo is set, so a refused save does not block the next tap.
  // Missing library access is just logged, while an empty project brings up an alert.
  if (!services_.libraryAuthorized || !services_.libraryAuthorized()) {
    core::log("ShareViewControllerNew => photo library access not authorised");
    return;
  }
  if (!takeCompositionSnapshot()) {
    showAlert("Error", "Please Load a Video Asset First", "OK");
    return;
  }
  exportVideoForQuality(quality);
}

bool ShareViewControllerNew::takeCompositionSnapshot() {
  auto snapshot = services_.composition ? services_.composition() : std::nullopt;
  // Nothing is stored until the snapshot passes, so a failed try keeps the members of the last
  // good one.
  if (!snapshot || isEmpty(snapshot->composition)) return false;
  composition = snapshot->composition;
  videoComposition = snapshot->videoComposition;
  videoCompositionForPlay = videoComposition ? videoComposition->copy() : nullptr;
  renderSize = videoComposition ? videoComposition->renderSize : core::Size{};
  audioMix = snapshot->audioMix;
  return true;
}

void ShareViewControllerNew::exportVideoForQuality(int quality) {
  exportQuality_ = quality;
  // Set before the delay starts, so a second tap within that second is refused.
  boolSavingVideo = true;
  boolIsSaveFailed = false;
  showSavingPanel();
  if (auto clear = pvClearProtocol.lock()) clear->cleanVideoPlayer();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().asyncAfter(kExportDelay, [weak, quality] {
    auto self = std::static_pointer_cast<ShareViewControllerNew>(weak.lock());
    // Going to the background during the delay clears boolSavingVideo, and the export then does
    // not start.
    if (!self || !self->boolSavingVideo) return;
    // The cancel button is enabled as a session is about to exist; during the delay
    // cancelRunningExport would find none to stop.
    self->btnSaveCancel->setEnabled(true);
    self->btnSaveCancel->setAlpha(1);
    self->startExport(quality);
  });
}

void ShareViewControllerNew::startExport(int quality) {
  // The path is kept for later steps: exportDidEnd hands it to the album and deleteMovieFile
  // removes it. An older file there is unlinked first, so the session does not meet it.
  destinationPath = MRWDDPathManager::getDDPathForVideoSaving();
  ::unlink(destinationPath.c_str());
  MovieExportRequest request{composition,      MRWVideoExporter::presetForQuality(quality),
                             destinationPath,  media::FileTypeQuickTimeMovie,
                             videoComposition, audioMix};
  auto session = services_.makeSession ? services_.makeSession(request) : nullptr;
  if (!session) {
    core::log("ShareViewControllerNew => no export session for {}", request.presetName);
    // Without a session exportDidEnd is not called, so the flag must be cleared here or later taps
    // would stay blocked.
    boolSavingVideo = false;
    showPanelResult(PanelState::Failed);
    return;
  }
  exportCancel = session;
  // An earlier repeating timer is invalidated before its pointer is overwritten; afterwards this
  // class could no longer stop it.
  stopProgressTimer();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  timerForSavingProgress = core::scheduledTimerInDefaultMode(kProgressInterval, true, [weak](core::Timer&) {
    if (auto self = std::static_pointer_cast<ShareViewControllerNew>(weak.lock())) self->updateSavingProgress();
  });
  // The handler holds the session strongly so exportDidEnd can still compare it and read its
  // status, and it moves to the main queue, where the flags and views are used.
  session->exportAsynchronously([weak, session] {
    core::Queue::main().async([weak, session] {
      if (auto self = std::static_pointer_cast<ShareViewControllerNew>(weak.lock())) self->exportDidEnd(session);
    });
  });
}

void ShareViewControllerNew::updateSavingProgress() {
  if (!exportCancel) return stopProgressTimer();
  switch (exportCancel->status()) {
    case Status::Exporting: {
      const double progress = exportCancel->progress();
      viewProgressSave->setProgress(progress, true);
      char text[32];
      // The cast cuts off the fraction, so a progress of 0.427 shows as 42%.
      std::snprintf(text, sizeof text, "%ld%%", static_cast<long>(progress * 100));
      lblSaveProgress->setText(text);
      break;
    }
    case Status::Failed:
    case Status::Unknown:
      // Ends the polling but shows no result; the flags and the panel are left to exportDidEnd.
      exportCancel->cancelExport();
      stopProgressTimer();
      break;
    default:
      break;
  }
}

void ShareViewControllerNew::exportDidEnd(const std::shared_ptr<MovieExportSession>& session) {
  // Finish and the move to the background both empty exportCancel, so a session ending after that
  // cannot change the panel or disturb a newer save.
  if (session != exportCancel) return;  // an export that was let go of
  switch (session->status()) {
    case Status::Completed: {
      // A movie the album cannot take leaves the switch and ends on the failure path below,
      // although the export itself completed.
      if (!services_.album || !services_.album->isVideoCompatible(destinationPath)) {
        core::log("ShareViewControllerNew => the movie does not suit the photo library: {}", destinationPath);
        break;
      }
      urlSavedVideo = session->outputURL();
      std::weak_ptr<ui::ViewController> weak = weak_from_this();
      services_.album->saveVideo(destinationPath, [weak](const std::string& url, std::optional<core::Error> error) {
        core::Queue::main().async([weak, url, error] {
          if (auto self = std::static_pointer_cast<ShareViewControllerNew>(weak.lock())) self->albumDidSave(url, error);
        });
      });
      // boolSavingVideo stays true and exportCancel stays set while the album works, so new taps
      // are still refused; albumDidSave clears both.
      return;
    }
    case Status::Cancelled:
      boolSavingVideo = false;
      stopProgressTimer();
      exportCancel.reset();
      hideSavingPanel();
      return;
    default:
      break;
  }
  // Failed, or done but unusable.
  boolSavingVideo = false;
  stopProgressTimer();
  exportCancel.reset();
  // While the application is not active the failure would go unseen, so boolIsSaveFailed keeps it
  // for applicationWillEnterForeground. If the service function is not set, the application counts
  // as active.
  if (services_.isApplicationActive && !services_.isApplicationActive()) {
    boolIsSaveFailed = true;
    hideSavingPanel();
    return;
  }
  showPanelResult(PanelState::Failed);
}

void ShareViewControllerNew::albumDidSave(const std::string& albumURL, const std::optional<core::Error>& error) {
  boolSavingVideo = false;
  stopProgressTimer();
  exportCancel.reset();
  if (error) {
    hideSavingPanel();
    return showAlert("Error!", "NOT SAVED", "OK");
  }
  // An empty URL without an error is taken as lack of storage. Both failures return before the
  // save count and the share target, so the chosen share does not run.
  if (albumURL.empty()) {
    hideSavingPanel();
    return showAlert("Not Enough Storage!",
                     "Enough storage is not available to save this video. You can manage your storage in Settings.",
                     "Done");
  }
  // Set before runShareTarget, because the Facebook and Instagram targets read urlAlbumSavedVideo;
  // mail and open-in use urlSavedVideo, which exportDidEnd has already filled.
  urlAlbumSavedVideo = albumURL;
  boolVideoAlreadySavedToAlbum = true;
  auto& defaults = core::UserDefaults::standard();
  defaults.setInteger("total save", defaults.integerForKey("total save") + 1);
  defaults.setBool("SAVED", true);
  SNVLSaveEvents::fireSavedEvent();
  showPanelResult(PanelState::Saved);
  runShareTarget();
}

void ShareViewControllerNew::stopProgressTimer() {
  if (timerForSavingProgress) timerForSavingProgress->invalidate();
  timerForSavingProgress.reset();
}

// ---- Share targets ----

void ShareViewControllerNew::runShareTarget() {
  switch (intTargetTag) {
    case kFacebook:
      return shareToFacebook();
    case kMail:
      return shareByMail();
    case kInstagram:
      return shareToInstagram();
    case kOpenIn:
      return openIn(false);
    case kMoreApps:
      return openIn(true);
    default:
      return;  // save only
  }
}

void ShareViewControllerNew::shareToFacebook() {
  ShareOperations::shared().facebook(0, urlAlbumSavedVideo, this, [](bool shared) {
    if (!shared) return;
    SNVLFeatureEvents::fireEventForScreenName("share", "Shared");
    SNVLSaveEvents::fireShareEventForDestination("facebook");
  });
}

// The photo-sharing app's library link with the movie and a caption; both values keep only
// letters and digits unescaped.
void ShareViewControllerNew::shareToInstagram() {
  // Left unescaped, an ampersand or equals sign inside the URL or the caption would be read as
  // part of the link's own structure.
  const std::string link =
      "instagram://library?AssetPath=" + wickbase::Instagram::percentEncodeAlphanumerics(urlAlbumSavedVideo) +
      "&InstagramCaption=" + wickbase::Instagram::percentEncodeAlphanumerics(ShareOperations::kCaption);
  // The tests run left to right, so the link is opened just after canOpen agrees. A missing
  // opener, a refusal and a failed open all end in the same alert, and no share event is fired.
  if (!services_.opener || !services_.opener->canOpen(link) || !services_.opener->open(link)) {
    ShareOperations::shared().showAlertForShareOption("Instagram is not installed", false, this);
    return;
  }
  SNVLFeatureEvents::fireEventForScreenName("share", "Shared");
  SNVLSaveEvents::fireShareEventForDestination("instagram");
}

void ShareViewControllerNew::shareByMail() {
  if (!services_.mail || !services_.mail->canSendMail()) {
    ui::ProgressHUD::showErrorAddedTo(*view(), "Email not found");
    return;
  }
  core::Error readError;
  // Reads the whole exported file into memory, then moves it into the attachment to spare a second
  // copy. If the file is gone, the mail is dropped with a log entry.
  auto movie = core::readFile(pathOfFileURL(urlSavedVideo), &readError);
  if (!movie) {
    core::log("ShareViewControllerNew => movie not readable: {}", readError.describe());
    return;
  }
  sys::MailMessage message;
  message.subject = "Support for Sonvelle";
  message.body = kMailBody;
  message.bodyIsHTML = true;
  message.attachments.push_back({std::move(*movie), "video/MOV", kMovieFileName});
  if (auto sent = services_.mail->compose(message); !sent)
    core::log("Movie mail not handed over: {}", sent.error().describe());
}

// The open-in menu (a named service) and the activity sheet both come down to the desktop's
// own choice of program for the movie file.
void ShareViewControllerNew::openIn(bool moreApps) {
  if (!moreApps)
    core::log("Open in com.apple.share.Twitter with {{description: Build great social apps and get more installs.}}");
  // Both cases present the same sheet for urlSavedVideo; moreApps decides just the log line above
  // and the popover anchor below.
  auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::string>{urlSavedVideo}, services_.opener);
  if (moreApps && btnMoreApps && btnMoreApps->superview()) {
    sheet->popoverSourceView = view();
    // frame() is in the superview's coordinates but the popover needs those of view(). With the
    // superview at (20, 500) in view() and the button at (10, 5), the origin becomes (30, 505).
    sheet->popoverSourceRect = btnMoreApps->superview()->convertRectToView(btnMoreApps->frame(), view().get());
  }
  presentViewController(sheet, true);
}

// ---- Alerts and the application ----

void ShareViewControllerNew::showAlert(const std::string& title, const std::string& message,
                                       const std::string& button) {
  auto alert = ui::AlertController::alertControllerWithTitle(title, message, ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make(button, ui::AlertActionStyle::Default));
  presentViewController(alert, true);
}

// While shown: a running export ends when the app goes to the background (the failure is
// remembered and shown on return); a terminating app leaves no movie behind.
void ShareViewControllerNew::observeApplication() {
  // viewWillAppear can run again without viewDidDisappear in between. A filled list means the
  // observers are in place, and a second set would run each step twice.
  if (!observers_.empty()) return;
  auto& nc = core::NotificationCenter::defaultCenter();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // This helper captures this but is used just within the call. The stored observers hold the weak
  // pointer, so the notification centre does not keep the screen alive.
  auto on = [&nc, weak, this](const char* name, void (ShareViewControllerNew::*step)()) {
    observers_.push_back(nc.addObserver(name, nullptr, [weak, step](const core::Notification&) {
      if (auto self = std::static_pointer_cast<ShareViewControllerNew>(weak.lock())) ((*self).*step)();
    }));
  };
  on(ui::ApplicationDidEnterBackgroundNotification, &ShareViewControllerNew::applicationDidEnterBackground);
  on(ui::ApplicationWillEnterForegroundNotification, &ShareViewControllerNew::applicationWillEnterForeground);
  on(ui::ApplicationWillTerminateNotification, &ShareViewControllerNew::applicationWillTerminate);
}

void ShareViewControllerNew::applicationDidEnterBackground() {
  if (!boolSavingVideo) return;
  boolSavingVideo = false;
  // The pointer is emptied before the session is told to stop, so exportDidEnd ignores that
  // session and does not handle it as an ordinary cancel. During the start delay there is no
  // session, and clearing boolSavingVideo alone stops the export.
  if (auto session = std::exchange(exportCancel, nullptr)) session->cancelExport();
  stopProgressTimer();
  boolIsSaveFailed = true;
}

void ShareViewControllerNew::applicationWillEnterForeground() {
  if (boolIsSaveFailed) showPanelResult(PanelState::Failed);
}

void ShareViewControllerNew::applicationWillTerminate() { deleteMovieFile(); }

// Reached from viewDidDisappear, the finish button and the destructor. Emptying the list makes a
// repeated call harmless and lets the next viewWillAppear register again.
void ShareViewControllerNew::stopObserving() {
  auto& nc = core::NotificationCenter::defaultCenter();
  for (auto token : observers_) nc.removeObserver(token);
  observers_.clear();
}

void ShareViewControllerNew::deleteMovieFile() const {
  // Before this screen's first export destinationPath is empty, so the path manager supplies the
  // path. The result of unlink is ignored, as there may be no file to remove.
  const std::string path = destinationPath.empty() ? MRWDDPathManager::getDDPathForVideoSaving() : destinationPath;
  ::unlink(path.c_str());
}

}  // namespace sonvelle
