// The save hand-off: library access, the export manager, the share screen and the way back.
#include "app/editor/view_controller.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/notification_center.h"
#include "platform/core/queue.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

// Without a picker presenter there is no access to ask for, so saving goes ahead directly.
// Otherwise sharePressed runs from the authorization callback if the editor still exists.
void ViewController::btnShareVideoPressed(const void*) {
  if (isRecording()) return;
  events->tagEvent("Clicked", {{"screen name", "editing"}, {"button name", "save"}});
  if (!pickerPresenter || pickerPresenter->userAccessAuthorized()) {
    sharePressed();
    return;
  }
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  pickerPresenter->askForAuthorization(2, [weak] {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->sharePressed();
  });
}

// An up-to-date composition goes straight to the share screen. Otherwise it is rebuilt under a
// progress cover, which is lifted after 0.5 s, and the share screen follows at 1 s.
void ViewController::sharePressed() {
  if (!boolComposeNewComposition) {
    showShareView();
    return;
  }
  showTempViewWithProgress(false);
  createVideoComposition();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().asyncAfter(0.5, [weak] {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->hideTempViewAndProgressAndPlayPlayer(false);
  });
  core::Queue::main().asyncAfter(1.0, [weak] {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->showShareView();
  });
}

// Recording is tested again because up to a second can pass after the button press. The player is
// paused because lifting the cover may have started it.
void ViewController::showShareView() {
  if (isRecording()) return;
  if (boolPlayerPlaying) playerPausePlay();
  presentShareOptions();
}

void ViewController::presentShareOptions() {
  // The export manager comes from a factory supplied from outside; with no factory, or a null
  // result, nothing is shown.
  if (!makeExportManager) return;
  videoExportManager = makeExportManager();
  if (!videoExportManager) return;
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  videoExportManager->setVeExportDelegate(std::shared_ptr<MRWVideoExporterDelegate>(self, self.get()));
  videoExportManager->presentShareOptionsFor(*this);
}

// The player goes away before the render size changes to the one for saving. The way back is
// createPlayerWithUpdateVideoComposition, called when saving does not succeed or the user returns.
void ViewController::initSavingProgress() {
  removeCurrentPlayer();
  SNVLDataController::sharedInstance()->updateRenderSizeForSave(true);
}

void ViewController::finishSavingWithStatus(int status) {
  if (status != static_cast<int>(SavingStatus::Saved)) {
    createPlayerWithUpdateVideoComposition();  // back at the preview size
    return;
  }
  events->fireSavedEvent();
  // Must come before presentShareVC, which empties videoExportManager.
  if (videoExportManager && videoExportManager->getSelectedSavingQuality() == 2)
    events->fireEventForScreenName("project preview", "saved in HD");
  presentShareVC();
}

void ViewController::shouldResetVideoPlayer() { createPlayerWithUpdateVideoComposition(); }

void ViewController::presentShareVC() {
  auto sb = ui::Storyboard::storyboardWithName(PeltoShareViewController::kStoryboard);
  auto share = sb ? std::dynamic_pointer_cast<PeltoShareViewController>(
                        sb->instantiateViewControllerWithIdentifier(PeltoShareViewController::kStoryboard))
                  : nullptr;
  // The manager is taken out of the member before the test for the share screen, so it is released
  // at the end of this function even if that screen cannot be made. The addresses of the saved
  // video are read from this local copy.
  auto manager = std::exchange(videoExportManager, nullptr);
  if (!share) return;
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  share->setPSSDelegate(std::shared_ptr<PSShareViewControllerDelegate>(self, self.get()));
  if (manager) {
    share->setUrlSavedVideoAsset(manager->getSavedVideoAssetURL());
    share->setUrlSavedVideoExportSession(manager->getSavedVideoExportSessionURL());
  }
  if (auto nav = navigationController()) nav->pushViewController(share, true);
}

void ViewController::actionHomePressed() {
  btnNewVideoPressed(nullptr);
  core::NotificationCenter::defaultCenter().post("kHomeButtonPressed");
}

// Preparing to save removed the player, so returning to the editor has to build a new one.
void ViewController::actionBackPressed() { createPlayerWithUpdateVideoComposition(); }

// Leaves the project in the same way as the home action, but without posting the notification.
void ViewController::shareBackPressed() { btnNewVideoPressed(nullptr); }

}  // namespace sonvelle
