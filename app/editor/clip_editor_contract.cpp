/*
 * Records the opener's set-up calls as strings in the order they come, and ends an edit by telling
 * the delegate and then dismissing the screen.
 */
#include "app/editor/clip_editor_contract.h"

#include "platform/core/queue.h"

namespace sonvelle {

void RecordingVideoEditViewController::reinitRequiredThingsWithVideoPlayer(std::shared_ptr<void> player) {
  calls.push_back(player ? "reinitRequiredThingsWithVideoPlayer:player" : "reinitRequiredThingsWithVideoPlayer:nil");
}

void RecordingVideoEditViewController::setInitialPannel(const std::string& panel) {
  calls.push_back("setInitialPannel:" + panel);
}

void RecordingVideoEditViewController::setVEditControllerDelegate(std::weak_ptr<VideoEditViewControllerDelegate> d) {
  calls.push_back("setVEditControllerDelegate");
  // finish() needs the delegate later, so it is passed on as well as recorded.
  VideoEditViewController::setVEditControllerDelegate(std::move(d));
}

void RecordingVideoEditViewController::setPrevFilterImage(std::shared_ptr<ui::Image> image) {
  calls.push_back(image ? "setPrevFilterImage:image" : "setPrevFilterImage:nil");
}

// Screen and delegate are both held weakly over the 0.2 s. If only the delegate is gone, the
// screen still dismisses itself.
void RecordingVideoEditViewController::finish() {
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().asyncAfter(0.2, [weak] {
    auto self = std::static_pointer_cast<RecordingVideoEditViewController>(weak.lock());
    if (!self) return;
    if (auto d = self->delegate_.lock()) d->updateVideoComposition();
    self->dismissViewController(true);
  });
}

}  // namespace sonvelle
