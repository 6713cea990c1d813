// The music screen's "My Music": access, the library picker with its 4 s watchdog, and a pick.
#include <cstdio>

#include "app/music/music_store_view_controller.h"
#include "app/services/snvl_feature_events.h"
#include "platform/core/queue.h"
#include "platform/media/asset.h"
#include "platform/musiclibrary/authorization.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/window.h"

namespace sonvelle {

namespace {

using musiclibrary::AuthorizationStatus;

constexpr const char* kProtectedMessage =
    "The song you selected cannot be used since it is protected by DRM(Digital Rights Management). You have to "
    "purchase this track from Apple Music to add this track on Sonvelle app.";
constexpr const char* kCloudMessage =
    "This audio file is in iCloud and not on your device. Please download it using the music app and then it can be "
    "used.";
constexpr const char* kUnsupportedMessage = "Not supported audio format.";
constexpr double kPickerWatchdogSeconds = 4.0;

}  // namespace

// Reads the status anew on each call, so access granted in Settings counts at the next try. Denied
// goes straight to the alert, a status that is neither Denied nor Authorized asks for access
// first, and Authorized opens the picker.
void MusicStoreViewController::openMyMusic() {
  AuthorizationStatus status = musiclibrary::Authorization::authorizationStatus();
  if (status == AuthorizationStatus::Denied) return showMediaLibraryPermissionAlert();
  if (status != AuthorizationStatus::Authorized) return checkMusicLibraryPermission();
  showMusicPicker();
}

// The answer is moved to the main queue before it touches the interface. The screen is held
// weakly, so if it has closed while the question was open, the answer is dropped. Any status but
// Authorized leads to the alert.
void MusicStoreViewController::checkMusicLibraryPermission() {
  std::weak_ptr<MusicStoreViewController> weakSelf =
      std::static_pointer_cast<MusicStoreViewController>(shared_from_this());
  musiclibrary::Authorization::requestAuthorization([weakSelf](AuthorizationStatus status) {
    std::fprintf(stderr, "MPMediaLibrary => %s\n", "YES");
    core::Queue::main().async([weakSelf, status] {
      auto screen = weakSelf.lock();
      if (!screen) return;
      if (status == AuthorizationStatus::Authorized)
        screen->showMusicPicker();
      else
        screen->showMediaLibraryPermissionAlert();
    });
  });
}

void MusicStoreViewController::showMediaLibraryPermissionAlert() {
  auto alert = ui::AlertController::alertControllerWithTitle(
      "Permission Denied",
      "Sonvelle does not have access permission to Media Library. Open Settings and enable access permission. Thank "
      "you.",
      ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("Cancel", ui::AlertActionStyle::Cancel));
  alert->addAction(ui::AlertAction::make("Settings", ui::AlertActionStyle::Default, [](ui::AlertAction&) {
    ui::Application::shared().openURL(ui::Application::OpenSettingsURLString);
  }));
  presentViewController(alert, true);
}

// Shows a progress HUD until either the picker's presentation completes or the watchdog gives up.
// isPickerOpening is true between the request and whichever comes first, so the watchdog does
// nothing after a normal opening.
void MusicStoreViewController::showMusicPicker() {
  std::weak_ptr<MusicStoreViewController> weakSelf =
      std::static_pointer_cast<MusicStoreViewController>(shared_from_this());
  core::Queue::main().async([weakSelf] {
    auto screen = weakSelf.lock();
    if (!screen) return;
    auto picker = musiclibrary::MediaPickerController::make(musiclibrary::MediaType::Any);
    picker->delegate = screen;
    screen->mediaPicker = picker;
    screen->isPickerOpening = true;
    auto hud = ui::ProgressHUD::showHUDAddedTo(*screen->view(), true);
    hud->setLabelText("Please wait...");
    musiclibrary::MediaPickerPresenter::shared()->present(*screen, picker, [weakSelf] {
      auto s = weakSelf.lock();
      if (!s) return;
      s->isPickerOpening = false;
      ui::ProgressHUD::hideHUDForView(*s->view(), true);
    });
    // A picker that has not come up after 4 s never will.
    core::Queue::main().asyncAfter(kPickerWatchdogSeconds, [weakSelf, picker] {
      auto s = weakSelf.lock();
      // The picker comparison keeps an old timer from closing a newer attempt: opened at 0 s and
      // again at 3 s, the first timer fires at 4 s, finds another mediaPicker and leaves it alone;
      // the second picker has until 7 s.
      if (!s || !s->isPickerOpening || s->mediaPicker != picker) return;
      picker->removeFromParentViewController();
      s->isPickerOpening = false;
      s->mediaPicker.reset();
      s->showMusicAlertWithMessage("Music app is not installed", *s);
      ui::ProgressHUD::hideHUDForView(*s->view(), true);
    });
  });
}

// Uses just the first item. A readable one is passed to the delegate and closes both the picker
// and the screen; otherwise the picker stays open under an alert, so the user can choose another.
void MusicStoreViewController::mediaPickerDidPickMediaItems(musiclibrary::MediaPickerController& picker,
                                                            const std::vector<musiclibrary::MediaItemPtr>& items) {
  if (items.empty()) return;
  const musiclibrary::MediaItem& item = *items.front();
  std::shared_ptr<media::Asset> asset;
  // An item without an address leaves both asset and url empty and so ends in the message branch.
  if (item.assetURL) asset = media::Asset::assetWithPath(media::pathFromURLString(*item.assetURL));
  auto url = item.assetURL ? core::URL::fromString(*item.assetURL) : std::nullopt;
  if (url && asset && asset->isReadable()) {
    // The snapshot has to be taken while the picker is still on screen; dissmissVCWithMusicLibrary
    // removes it once the closing is over.
    addTemporaryView(screenshot(*picker.view()));
    SNVLFeatureEvents::fireEventForScreenName("music store category", "my music used");
    pickedMusicFromLibraryWithURL(*url);
    return dissmissVCWithMusicLibrary(true);
  }
  // Protection is tested first, so an item that is both protected and in the cloud gets the
  // protection message.
  const char* message = item.hasProtectedAsset ? kProtectedMessage
                        : item.isCloudItem     ? kCloudMessage
                                               : kUnsupportedMessage;
  showAudioAlertWithMessage(message, picker);
}

// Closes just the picker; the music screen stays, and the delegate is not told.
void MusicStoreViewController::mediaPickerDidCancel(musiclibrary::MediaPickerController& picker) {
  picker.dismissViewController(true);
}

void MusicStoreViewController::pickedMusicFromLibraryWithURL(const core::URL& url) {
  if (auto d = delegate()) d->selectedLibraryMusicUrl(url);
}

// The presenter is a parameter because the alert has to come from the controller on top, which is
// the picker after a failed pick.
void MusicStoreViewController::showAudioAlertWithMessage(const std::string& message, ui::ViewController& presenter) {
  auto alert =
      ui::AlertController::alertControllerWithTitle("Could not add Audio!", message, ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("Ok", ui::AlertActionStyle::Cancel));
  presenter.presentViewController(alert, true);
}

void MusicStoreViewController::showMusicAlertWithMessage(const std::string& message, ui::ViewController& presenter) {
  auto alert = ui::AlertController::alertControllerWithTitle("Could not open My Music!", message,
                                                             ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("Ok", ui::AlertActionStyle::Cancel));
  presenter.presentViewController(alert, true);
}

// The cover goes on the window, not into this screen's view, so it outlasts both the picker and
// the screen. Without a key window nothing is shown, though tempView is still set until the
// closing resets it.
void MusicStoreViewController::addTemporaryView(std::shared_ptr<ui::Image> image) {
  tempView = std::make_shared<ui::ImageView>(std::move(image));
  if (ui::Window* window = ui::Application::shared().keyWindow()) {
    tempView->setFrame(window->bounds());
    window->addSubview(tempView);
  }
}

std::shared_ptr<ui::Image> MusicStoreViewController::screenshot(ui::View& view) { return view.snapshotImage(false, 0); }

}  // namespace sonvelle
