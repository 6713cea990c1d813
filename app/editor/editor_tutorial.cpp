// The tutorial button: the video tutorial over the editor, the editor its delegate.
#include "app/editor/view_controller.h"
#include "app/services/app_storyboard.h"
#include "platform/core/log.h"
#include "platform/ui/navigation_controller.h"

namespace sonvelle {

// Does nothing while a recording runs, otherwise finds the tutorial scene, makes the editor its
// delegate, stops playback and presents it.
void ViewController::showTutorialViewController(int64_t /*source*/) {
  if (isRecording()) return;
  const bool pad = ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
  auto tutorial =
      AppStoryboard::storyboard(std::nullopt)
          ->viewControllerByStoryboardID(pad ? TutorialScreen::kPadIdentifier : TutorialScreen::kIdentifier);
  // The cast gives null both for a missing scene and for one of another class, so either is logged
  // and playback is left alone.
  auto* screen = dynamic_cast<TutorialScreen*>(tutorial.get());
  if (!screen) return core::log("Tutorial screen is not registered");
  screen->setStrSource("Button");
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  // This pointer shares ownership with the editor's own shared pointer but points at its delegate
  // part, so no second owner is created.
  screen->setDelegate(std::shared_ptr<TutorialDelegate>(self, self.get()));
  // The handler is called only while the player runs.
  if (boolPlayerPlaying) btnPlayVideoPressed(nullptr);
  tutorial->modalPresentationStyle = ui::ModalPresentationStyle::OverCurrentContext;
  // An editor outside a navigation controller presents the tutorial itself.
  ui::ViewController* presenter = navigationController();
  if (!presenter) presenter = this;
  presenter->presentViewController(tutorial, true);
}

}  // namespace sonvelle
