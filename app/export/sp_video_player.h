#pragma once

#include <memory>

#include "app/services/player_view.h"

namespace reelforge {
class DataController;
}

namespace sonvelle {

// The project preview's player: plays the active project's composition at the preview size and
// gives it up while the project is being saved.
class SPVideoPlayer : public PlayerView {
public:
  using PlayerView::PlayerView;

  // Restores the editing model from the active project, builds its composition and plays it.
  virtual void createPlayer();
  // YES: back at the preview size with a rebuilt composition; NO: the save size, no item.
  virtual void enableVideoComposition(bool enable);
  // A tap: "Clicked" with play or pause, the base class's toggle, and "video played" when it
  // now plays.
  void playAction() override;

  std::shared_ptr<reelforge::DataController> dataCtrl;

private:
  void loadComposition();
};

}  // namespace sonvelle
