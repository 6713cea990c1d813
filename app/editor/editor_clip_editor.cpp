// Opening the one-clip editor and taking its changes back.
#include <cstdio>

#include "app/editor/view_controller.h"
#include "app/services/player_frame_source.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/user_defaults.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/video_property.h"

namespace sonvelle {

// Opens the clip editor on one of three panels and refreshes this screen when changes come back.
// The button handlers pause playback and pass a panel name to presentVideoEditVCWithInitialPanel,
// which builds the editor from its storyboard, makes this controller its delegate and presents it.
// Presenting drops the current player, so updateVideoComposition and filterCanceled both begin by
// building one again.
void ViewController::btnEditVideoPressed(const void*) {
  if (boolPlayerPlaying) playerPausePlay();
  presentVideoEditVCWithInitialPanel("Trim");
}

void ViewController::buttonFiltersPressed(const void*) {
  if (boolPlayerPlaying) playerPausePlay();
  presentVideoEditVCWithInitialPanel("Filters");
}

// Every supported system is past the old version bar, so the refusal alert never shows.
void ViewController::buttonAIEffectsPressed(const void*) {
  hideAIEffectIndicator();
  if (boolPlayerPlaying) playerPausePlay();
  presentVideoEditVCWithInitialPanel("AIEffect");
}

// Works once per installation's stored defaults: the key written here makes later calls return at
// once, and viewDidLoad shows the indicator only while that key is missing.
void ViewController::hideAIEffectIndicator() {
  auto& d = core::UserDefaults::standard();
  if (d.hasKey("hasAIEffectPanelOpened")) return;
  aiEffectIndicator->setHidden(true);
  d.setBool("hasAIEffectPanelOpened", true);
  d.synchronize();
}

void ViewController::presentVideoEditVCWithInitialPanel(const std::string& panel) {
  // A press during a reel scroll or a recording opens nothing, though the button handler has
  // already paused playback.
  if (boolVideoReelIsScrolling || isRecording()) return;
  auto sb = ui::Storyboard::storyboardWithName(VideoEditViewController::kStoryboard);
  auto editorVC = sb ? std::dynamic_pointer_cast<VideoEditViewController>(
                           sb->instantiateViewControllerWithIdentifier(VideoEditViewController::kStoryboard))
                     : nullptr;
  if (!editorVC) return;
  editorVC->view()->setFrame(view()->bounds());
  editorVC->reinitRequiredThingsWithVideoPlayer(nullptr);
  editorVC->setInitialPannel(panel);
  editorVC->resetRequriedThings();
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  // The delegate pointer shares ownership with this controller but points at its delegate base, so
  // no second control block is created.
  editorVC->setVEditControllerDelegate(std::shared_ptr<VideoEditViewControllerDelegate>(self, self.get()));
  editorVC->modalPresentationStyle = ui::ModalPresentationStyle::OverCurrentContext;
  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  // Filter 0 and category 1 skip the lookup image. Category 2 with filter 5 gives
  // "Filters2filter05lookup.png"; the filter number is padded to two digits.
  if (clip && clip->intFilter != 0 && clip->intFilterCategory != 1) {
    char name[64];
    std::snprintf(name, sizeof name, "Filters%lldfilter%02lldlookup.png",
                  static_cast<long long>(clip->intFilterCategory), static_cast<long long>(clip->intFilter));
    editorVC->setPrevFilterImage(imageFromPixelBuffer(SNVLDataController::sharedInstance()->getImage(name)));
  }
  ui::ViewController* presenter = navigationController();
  if (!presenter) presenter = this;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // The clip editor plays its own player meanwhile.
  presenter->presentViewController(editorVC, true, [weak] {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->removeCurrentPlayer();
  });
}

// Restarts from time zero and rebuilds reel, music rows and thumbnail along with the player. A
// project with no media is left untouched.
void ViewController::updateVideoComposition() {
  if (!dataCntl || dataCntl->getMediaPropertyCount() == 0) return;
  timeLastSeek = core::Time::zero();
  createPlayerWithUpdateVideoComposition();
  createVideoThumbneil();
  checkMusicProperty();
  changeMusicViews();
  updateSeekTime();
  auto facade = SNVLDataController::sharedInstance();
  facade->updateThumbImageFor(facade->getActiveVideoProperty());
}

// Unlike updateVideoComposition, this keeps timeLastSeek and the reel as they are, and renews only
// the player and the clip's thumbnail.
void ViewController::filterCanceled() {
  createPlayerWithUpdateVideoComposition();
  auto facade = SNVLDataController::sharedInstance();
  facade->updateThumbImageFor(facade->getActiveVideoProperty());
}

}  // namespace sonvelle
