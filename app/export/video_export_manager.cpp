/*
 * Takes a video save from the choice of quality to its result, standing between the presenting
 * controller, an exporter and a delegate. A chosen quality passes the photo library permission
 * check, then a new exporter starts with the manager as its delegate. The exporter's callbacks
 * drive the progress view and are passed on to veExportDelegate, and the final status picks the
 * message. boolVideoSaving and boolExportFailed link the stages: losing the active state during a
 * save cancels it and marks it failed, and becoming active again offers a retry.
 */
#include "app/export/video_export_manager.h"

#include <fmt/format.h>

#include "app/export/pelto_share_screen.h"
#include "app/export/share_option_view.h"
#include "app/services/app_bundle.h"
#include "app/services/mrw_app_idle_handler.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/user_defaults.h"
#include "platform/photos/authorization.h"
#include "platform/ui/application.h"
#include "platform/ui/progress_hud.h"

namespace sonvelle {

namespace {
constexpr double kProgressLineWidth = 10;

// A missing Info plist and an empty name both end in the fixed fallback, so the permission alert
// never starts with a blank.
std::string displayName() {
  auto info = AppBundle::plist("Info");
  std::string name = info ? (*info)["CFBundleDisplayName"].stringValue() : "";
  return name.empty() ? "Sonvelle" : name;
}

// The larger absolute side of the clip decides the sheet.
int largerSide(core::Size size) { return static_cast<int>(std::max(std::abs(size.width), std::abs(size.height))); }
}  // namespace

VideoExportManager::Services VideoExportManager::platformServices() {
  return {[] { return MRWVideoExporter::make(); },
          [] { return SNVLDataController::sharedInstance()->getCurrentVideoSize(); },
          std::make_shared<LoggingReviewPrompt>(), std::make_shared<sys::XdgURLOpener>()};
}

// Observing is a separate step after construction, because weak_from_this() is empty until the
// shared_ptr owns the manager.
std::shared_ptr<VideoExportManager> VideoExportManager::make(Services services) {
  PeltoShareScreen::registerScene();  // the editor opens it after a save that ended with 3
  auto manager = std::shared_ptr<VideoExportManager>(new VideoExportManager(std::move(services)));
  manager->observeApplication();
  return manager;
}

// The notification center outlives the manager, so each stored token has to be handed back here.
VideoExportManager::~VideoExportManager() {
  for (auto token : observers_) core::NotificationCenter::defaultCenter().removeObserver(token);
}

// The two notifications work as a pair: the first cancels a running save and sets
// boolExportFailed, the second shows the retry alert if that flag is set.
void VideoExportManager::observeApplication() {
  auto& center = core::NotificationCenter::defaultCenter();
  std::weak_ptr<VideoExportManager> weak = weak_from_this();
  observers_.push_back(center.addObserver(ui::ApplicationWillResignActiveNotification, nullptr, [weak](auto&) {
    if (auto self = weak.lock()) self->cancelVideoExportForcefully();
  }));
  observers_.push_back(center.addObserver(ui::ApplicationDidBecomeActiveNotification, nullptr, [weak](auto&) {
    if (auto self = weak.lock()) self->showSaveCancelAlert();
  }));
}

void VideoExportManager::setVeExportDelegate(std::weak_ptr<MRWVideoExporterDelegate> delegate) {
  veExportDelegate = std::move(delegate);
}

// Empty before the first save. Each save replaces the exporter, so the answer belongs to the
// latest one.
std::string VideoExportManager::getSavedVideoAssetURL() const {
  return videoExporter ? videoExporter->urlSavedVideoAsset : "";
}

std::string VideoExportManager::getSavedVideoExportSessionURL() const {
  return videoExporter ? videoExporter->urlSavedVideoExportSession : "";
}

void VideoExportManager::presentShareOptionsFor(ui::ViewController& presenter) {
  vcParent = presenter.weak_from_this();
  boolVideoSaving = false;
  boolExportFailed = false;
  int side = largerSide(services_.currentVideoSize ? services_.currentVideoSize() : core::Size{});
  // A 1280x720 clip has a larger side of 1280 and goes straight to quality 1 without a sheet;
  // 1920x1080 gets the sheet. With no size service the side is 0, which also skips the sheet.
  if (side < 1920) {
    actionSaveProjectForVideoQuality(1);
    return;
  }
  auto sheet = ShareOptionView::loadFromNib();
  if (!sheet) return;
  auto parentView = presenter.view();
  sheet->setFrame(parentView->frame());
  std::weak_ptr<VideoExportManager> weak = weak_from_this();
  // The flag tells the sheet whether the larger side reaches 3840. The choice arrives later, so
  // the manager is held weakly, and a dismissed sheet starts nothing.
  sheet->presentShareOptionsTo(*parentView, side >= 3840, [weak](ShareOptions option) {
    auto self = weak.lock();
    if (!self) return;
    switch (option) {
      case ShareOptions::Option4K:
        self->actionSaveProjectForVideoQuality(2);
        break;
      case ShareOptions::OptionHD:
        self->actionSaveProjectForVideoQuality(1);
        break;
      case ShareOptions::Option720:
        self->actionSaveProjectForVideoQuality(0);
        break;
      case ShareOptions::Dismissed:
        break;
    }
  });
}

void VideoExportManager::actionSaveProjectForVideoQuality(int quality) {
  std::weak_ptr<VideoExportManager> weak = weak_from_this();
  // At most one of the two flags is true. Both false means the user has just refused, and nothing
  // more happens.
  askForAuthorizationWithCompletion([weak, quality](bool granted, bool showAlert) {
    auto self = weak.lock();
    if (!self) return;
    if (granted) self->startVideoSavingForQuality(quality);
    if (showAlert) self->showSettingAlert();
  });
}

// Calls completion(granted, showAlert). Settled answers call it before this method returns; a
// first request calls it later on the main queue, since what follows touches the interface. An
// earlier refusal asks for the Settings alert, because the system won't prompt again. Any other
// status never calls completion, so callers can't rely on it for cleanup.
void VideoExportManager::askForAuthorizationWithCompletion(std::function<void(bool, bool)> completion) {
  using photos::AuthorizationStatus;
  switch (photos::Authorization::authorizationStatus()) {
    case AuthorizationStatus::Authorized:
      completion(true, false);
      return;
    case AuthorizationStatus::Restricted:
    case AuthorizationStatus::Denied:
      completion(false, true);
      return;
    case AuthorizationStatus::NotDetermined:
      photos::Authorization::requestAuthorization([completion](AuthorizationStatus answer) {
        core::Queue::main().async([completion, answer] {
          if (answer == AuthorizationStatus::Authorized)
            completion(true, false);
          else if (answer == AuthorizationStatus::Restricted || answer == AuthorizationStatus::Denied)
            completion(false, false);  // the user's own refusal gets no alert
        });
      });
      return;
    default:
      return;
  }
}

void VideoExportManager::showSettingAlert() {
  auto alert = ui::AlertController::alertControllerWithTitle(
      "Permission Denied!",
      fmt::format("{} does not have access to Photo Library. Open Settings and enable access. Thank you.",
                  displayName()),
      ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("Cancel", ui::AlertActionStyle::Cancel));
  // The action takes its own reference to the opener, so it works without reaching back to the
  // manager.
  auto opener = services_.opener;
  alert->addAction(ui::AlertAction::make("Settings", ui::AlertActionStyle::Default, [opener](ui::AlertAction&) {
    if (opener && opener->canOpen(kSettingsURL)) opener->open(kSettingsURL);
  }));
  std::weak_ptr<VideoExportManager> weak = weak_from_this();
  core::Queue::main().async([weak, alert] {
    if (auto self = weak.lock()) self->presentAlert(alert);
  });
}

// Every save, a retry included, gets a new exporter, so no cancel request carries over from the
// last one. The quality is remembered for "Try Again", and the delegate is set before the export
// starts so that the first callbacks are not lost.
void VideoExportManager::startVideoSavingForQuality(int quality) {
  boolVideoSaving = true;
  boolExportFailed = false;
  videoQualitySelected = quality;
  videoExporter = services_.makeExporter ? services_.makeExporter() : MRWVideoExporter::make();
  videoExporter->setShouldCancel(false);
  videoExporter->setVExportDelegate(weak_from_this());
  videoExporter->exportCurrentVideoWith(quality);
}

// The cancel button's container stays invisible through the preparation; savingWillStart fades it
// in.
void VideoExportManager::initSavingProgress() {
  showSavingProgressView();
  if (auto container = cancelContainer()) container->setAlpha(0);
  if (auto d = veExportDelegate.lock()) d->initSavingProgress();
}

void VideoExportManager::showSavingProgressView() {
  MRWAppIdleHandler::setIdleTimerDisabled(true);
  auto parent = vcParent.lock();
  // The view is built on the first save with a live presenter and then reused. Later saves skip
  // the styling and, above all, a second addTarget, which would make one tap cancel twice.
  if (!vsProgressView && parent) {
    vsProgressView = VideoSavingProgressView::loadFromNib();
    if (!vsProgressView) return;
    auto parentView = parent->view();
    vsProgressView->setFrame(parentView->frame());
    vsProgressView->layoutIfNeeded();
    parentView->addSubview(vsProgressView);
    if (auto ring = vsProgressView->viewSaveProgress.lock()) {
      ring->setTrackColor(AppBundle::color("Color_Text_Title").value_or(ui::Color::blackColor()).withAlpha(0.15));
      ring->setProgressTintColor(AppBundle::color("Color_save_progress").value_or(ui::Color(1, 0.416, 0.125, 1)));
      ring->setLineWidth(kProgressLineWidth);
    }
    vsProgressView->setProgress(0, false);
    if (auto cancel = vsProgressView->btnSaveCancel.lock()) {
      // The manager owns the view and so its button; a strong capture here would keep the manager
      // alive for good.
      std::weak_ptr<VideoExportManager> weak = weak_from_this();
      cancel->addTarget(this, "btnCancelExportPressed", ui::ControlEventTouchUpInside,
                        [weak](ui::Control&, const ui::Event*) {
                          if (auto self = weak.lock()) self->btnCancelExportPressed();
                        });
    }
  }
  if (!vsProgressView) return;
  vsProgressView->setAlpha(0);
  vsProgressView->setHidden(false);
  auto view = vsProgressView;
  ui::View::animate(kFadeInDuration, [view] { view->setAlpha(1); });
}

// Returns the button's superview, so whatever shares that container fades with it. Callers must
// expect null when the view or button is missing.
std::shared_ptr<ui::View> VideoExportManager::cancelContainer() const {
  if (!vsProgressView) return nullptr;
  auto cancel = vsProgressView->btnSaveCancel.lock();
  if (!cancel || !cancel->superview()) return nullptr;
  return cancel->superview()->shared_from_this();
}

void VideoExportManager::savingWillStart() {
  if (auto d = veExportDelegate.lock()) d->savingWillStart();
  if (auto container = cancelContainer()) {
    container->setAlpha(0);
    ui::View::animate(kFadeInDuration, [container] { container->setAlpha(1); });
  }
}

// The delegate gets the progress passed in, while the progress view shows the session's own value.
// Without a session only the delegate is told.
void VideoExportManager::updateSavingProgressFor(double progress) {
  if (auto d = veExportDelegate.lock()) d->updateSavingProgressFor(progress);
  auto session = videoExporter ? videoExporter->avExportCancel : nullptr;
  if (!session) return;
  switch (session->status()) {
    case media::AssetExportSessionStatus::Exporting:
      MRWAppIdleHandler::setIdleTimerDisabled(true);
      if (vsProgressView) vsProgressView->setProgress(session->progress(), true);
      break;
    // The failure is only recorded here. The alert waits for showSaveCancelAlert, reached through
    // final status 4 or when the app becomes active.
    case media::AssetExportSessionStatus::Failed:
    case media::AssetExportSessionStatus::Unknown:
      boolExportFailed = true;
      cancelVideoExport();
      boolVideoSaving = false;
      break;
    default:
      break;
  }
}

void VideoExportManager::btnCancelExportPressed() {
  // Cleared because this cancel is the user's choice: showSaveCancelAlert returns early unless
  // something later sets the flag again.
  boolExportFailed = false;
  cancelVideoExport();
  boolVideoSaving = false;
}

void VideoExportManager::cancelVideoExport() {
  if (videoExporter) videoExporter->cancelExport();
  MRWAppIdleHandler::setIdleTimerDisabled(false);
}

// Does nothing outside a save, so simply leaving the app raises no alert on return.
// boolExportFailed is what carries the interruption over to showSaveCancelAlert.
void VideoExportManager::cancelVideoExportForcefully() {
  if (!boolVideoSaving) return;
  if (videoExporter) videoExporter->setShouldCancel(true);
  boolExportFailed = true;
  cancelVideoExport();
}

// The view is dismissed and the delegate told before any alert is raised. Status 3 reports success
// and later may ask for a review, 4 offers a retry, 6 reports missing storage and 7 a plain error;
// other values end without a message.
void VideoExportManager::finishSavingWithStatus(int status) {
  dismissSavingProgressForStatus(static_cast<unsigned>(status));
  if (auto d = veExportDelegate.lock()) d->finishSavingWithStatus(status);
  switch (status) {
    case 3: {
      if (auto parent = vcParent.lock()) ui::ProgressHUD::showSuccessAddedTo(*parent->view(), "SAVED");
      std::weak_ptr<VideoExportManager> weak = weak_from_this();
      core::Queue::main().asyncAfter(kReviewDelay, [weak] {
        if (auto self = weak.lock()) self->askForReview();
      });
      break;
    }
    case 4:
      boolExportFailed = true;
      showSaveCancelAlert();
      break;
    case 6:
      showMemoryLimitAlert();
      break;
    case 7:
      showSavingErrorAlert();
      break;
    default:
      break;
  }
  boolVideoSaving = false;
}

void VideoExportManager::dismissSavingProgressForStatus(unsigned status) {
  if (videoExporter) videoExporter->cancelExport();
  auto view = vsProgressView;
  if (!view) return;
  // Both blocks go to the main queue in order, so on success the ring starts filling before the
  // fade begins.
  if (status == 3) core::Queue::main().async([view] { view->setProgress(1.0, true); });
  core::Queue::main().async([view] {
    ui::Application::shared().beginIgnoringInteractionEvents();
    ui::View::animate(
        kFadeOutDuration, 0, ui::AnimationOptionNone, [view] { view->setAlpha(0); },
        [view](bool) {
          // Hidden first, then reset, so the ring's return to 0 and the alpha's return to 1 are
          // not seen. The ignoring of touches begun before the fade must be ended here.
          view->setHidden(true);
          view->setProgress(0, true);
          view->setAlpha(1);
          MRWAppIdleHandler::setIdleTimerDisabled(false);
          ui::Application::shared().endIgnoringInteractionEvents();
        });
  });
}

// Reached both from status 4 and from the app becoming active. Clearing the flag makes one failure
// give one alert, whichever comes first.
void VideoExportManager::showSaveCancelAlert() {
  if (!boolExportFailed) return;
  if (auto d = veExportDelegate.lock()) d->shouldResetVideoPlayer();
  boolVideoSaving = false;
  boolExportFailed = false;
  // An alert still on screen is taken down without animation to make room for the new one.
  if (saveCancelAlert && saveCancelAlert->presentingViewController()) saveCancelAlert->dismissViewController(false);
  saveCancelAlert = ui::AlertController::alertControllerWithTitle("Unable to Save, Please Retry.", "",
                                                                  ui::AlertControllerStyle::Alert);
  std::weak_ptr<VideoExportManager> weak = weak_from_this();
  saveCancelAlert->addAction(
      ui::AlertAction::make("Try Again", ui::AlertActionStyle::Default, [weak](ui::AlertAction&) {
        auto self = weak.lock();
        if (!self) return;
        if (self->vsProgressView) self->vsProgressView->setProgress(0, false);
        // Retries at the remembered quality and goes straight to saving, without a second
        // permission check or sheet.
        self->startVideoSavingForQuality(self->videoQualitySelected);
      }));
  saveCancelAlert->addAction(ui::AlertAction::make("Ok", ui::AlertActionStyle::Cancel));
  presentAlert(saveCancelAlert);
}

void VideoExportManager::showMemoryLimitAlert() {
  auto alert = ui::AlertController::alertControllerWithTitle(
      "Not Enough Storage",
      "May be there is no enough available storage to save this video. You can manage your storage in settings",
      ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("Done", ui::AlertActionStyle::Cancel));
  presentAlert(alert);
  // Hides the progress view at once instead of leaving it to fade behind the alert.
  if (vsProgressView) vsProgressView->setHidden(true);
}

void VideoExportManager::showSavingErrorAlert() {
  auto alert = ui::AlertController::alertControllerWithTitle("Error!", "NOT SAVED", ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("Ok", ui::AlertActionStyle::Cancel));
  std::weak_ptr<VideoExportManager> weak = weak_from_this();
  core::Queue::main().async([weak, alert] {
    if (auto self = weak.lock()) self->presentAlert(alert);
  });
}

// The stored flag allows one request: it is cleared afterwards, even when there is no review
// service to ask.
void VideoExportManager::askForReview() {
  auto& defaults = core::UserDefaults::standard();
  if (!defaults.boolForKey("AskForRating")) return;
  if (services_.review) services_.review->requestReview();
  defaults.setBool("AskForRating", false);
}

// If the presenter is gone, the alert is dropped without notice.
void VideoExportManager::presentAlert(std::shared_ptr<ui::AlertController> alert) {
  if (auto parent = vcParent.lock()) parent->presentViewController(std::move(alert), true);
}

}  // namespace sonvelle
