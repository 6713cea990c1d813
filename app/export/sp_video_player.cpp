/*
 * Feeds a project's composition to the PlayerView base, restoring the editing model first when the
 * player is created, and switches the render size and player item between preview and saving.
 */
#include "app/export/sp_video_player.h"

#include "app/services/event_tracker.h"
#include "app/services/snvl_data_controller.h"
#include "app/services/snvl_feature_events.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/video_composition_property.h"

namespace sonvelle {

void SPVideoPlayer::createPlayer() {
  SNVLDataController::sharedInstance()->setResumableProperties();
  loadComposition();
}

void SPVideoPlayer::loadComposition() {
  dataCtrl = reelforge::DataController::allocInit();
  dataCtrl->createVideoComposition();
  auto record = SNVLDataController::sharedInstance()->getVideoCompositionProperty();
  // Without a composition the player's item is left as it was, although dataCtrl has already been
  // replaced.
  if (!record || !record->avComposition) return;
  if (record->avVideoComposition) record->avVideoComposition->renderSize = dataCtrl->getRenderSize();
  updatePlayerAndPlayerItemWithAsset(record->avComposition, record->avVideoComposition, record->avAudioMix, true);
}

void SPVideoPlayer::enableVideoComposition(bool enable) {
  auto facade = SNVLDataController::sharedInstance();
  if (enable) {
    facade->updateRenderSizeForSave(false);
    loadComposition();
  } else {
    facade->updateRenderSizeForSave(true);
    removeCurrentPlayerItemFromPlayer();
  }
}

void SPVideoPlayer::playAction() {
  // Tagged before the toggle, so isPlayerActive still holds the old state and true means this tap
  // pauses. The check after the base call sees the new state.
  EventTracker::tagEvent("Clicked",
                         {{"screen name", "project preview"}, {"button name", isPlayerActive ? "pause" : "play"}});
  PlayerView::playAction();
  if (isPlayerActive) SNVLFeatureEvents::fireEventForScreenName("project preview", "video played");
}

}  // namespace sonvelle
