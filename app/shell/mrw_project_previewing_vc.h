#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/services/player_view.h"
#include "app/services/view_controller_protocol.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

class MRWProjectPreviewingVCDelegate {
public:
  virtual ~MRWProjectPreviewingVCDelegate() = default;
  virtual void editPreviewedProject() = 0;
  virtual void deletePreviewedProject() = 0;
};

// One action offered under a peek preview.
struct PreviewAction {
  std::string title;
  std::function<void()> handler;
};

// The project peek: the project's video in a square player across the screen, looping, with
// "Edit" and "Delete" actions for its delegate. Nothing in the app shows it yet.
class MRWProjectPreviewingVC : public ui::ViewController, public ViewControllerProtocol {
public:
  static std::shared_ptr<MRWProjectPreviewingVC> make();

  std::weak_ptr<MRWProjectPreviewingVCDelegate> pPreviewDelegate;
  std::shared_ptr<ui::Image> imgVideoThumbnail;  // set before the view loads
  std::weak_ptr<ui::ImageView> imgViewVideoThumbnail;
  std::weak_ptr<PlayerView> videoPlayer;
  // The project preview's player set-up (restores the active project and loads its
  // composition); set by whoever creates the screen.
  std::function<void(PlayerView&)> createPlayer;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void initialSetting();
  void resetPlayer();
  void btnClosePressed();
  std::vector<PreviewAction> previewActionItems();
  bool prefersStatusBarHidden() const override;
  ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

  // The player's callbacks: the video loops and restarts when the app comes back.
  void playerReachEnd() override { resetPlayer(); }
  void appDidBecomeActive() override { resetPlayer(); }

  static constexpr double kThumbnailFadeSeconds = 1.0;
};

}  // namespace sonvelle
