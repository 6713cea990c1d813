#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/editor/export_contract.h"
#include "app/editor/shell_contract.h"
#include "app/export/selected_project_contract.h"
#include "app/export/sp_video_player.h"
#include "app/services/view_controller_protocol.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// One saved project shown over the home screen: its thumbnail flies from the grid into a
// player; Edit, Delete, rename, Save / Save HD (the save flow) and shares (a share asked for
// before a save in this showing runs the save flow first, then shares 0.2 s after code 3).
// Closing flies the thumbnail back. Storyboard "SelectedProject", identifier
// "SelectedProjectViewController".
class SelectedProjectViewController : public ui::ViewController,
                                      public MRWVideoExporterDelegate,
                                      public ViewControllerProtocol,
                                      public ui::TextFieldDelegate {
public:
  static constexpr const char* kStoryboard = "SelectedProject";
  static constexpr const char* kIdentifier = "SelectedProjectViewController";
  static constexpr double kSpringDuration = 0.5;
  static constexpr double kFadeDuration = 0.2;
  static constexpr double kPendingShareDelay = 0.2;
  static constexpr double kEditCloseDelay = 0.1;
  static constexpr size_t kNameLimit = 25;  // UTF-16 units
  static void registerScene();

  // The world outside the screen; defaults use the project store, the save flow and the real
  // player. Tests replace them.
  struct Services {
    std::function<std::shared_ptr<SNVLVideoExportManager>()> makeExportManager;
    std::function<std::shared_ptr<SPVideoPlayer>(const core::Rect&)> makePlayer;
    std::function<int()> resumableStatus;
    std::function<std::string()> projectName;
    std::function<void(const std::string&)> setProjectName;
    std::function<void(const std::string&)> showLimitMessage;
  };
  static Services platformServices();
  static Services& services();

  // Set by the creator.
  uint32_t projectType = 1;
  int64_t intSelectedProject = 0;
  std::shared_ptr<ui::Image> imgTransition;
  core::Rect rectFrom;
  std::weak_ptr<SelectedProjectVCProtocol> spDelegate;

  // State.
  bool boolDisableImageTransition = false;
  std::string urlSavedVideoAsset, urlSavedVideoExportSession;
  std::shared_ptr<SNVLVideoExportManager> videoExportManager;
  bool boolVideoAlreadySavedToAlbum = false;
  bool boolEnableCheckShareOption = false;
  std::shared_ptr<ui::Button> btnSaveFor;
  bool boolDisableSwipeAction = false;

  // Outlets.
  std::weak_ptr<SPVideoPlayer> videoPlayer;
  std::weak_ptr<ui::View> viewPlayerContainer, viewImageContainer, viewSelProjContainer, viewSelProjActionContainer,
      viewBackground, viewTopBar, stackProjectActions, viewTitleForTypeVideo, viewTitleForTypeImage;
  std::weak_ptr<ui::ImageView> imgViewSelectedProj, imgViewTransition, imgSaveSuccess;
  std::weak_ptr<ui::TextField> textFieldName;
  std::weak_ptr<ui::Button> btnEditTitle, btnClose;
  std::weak_ptr<ui::Button> btnSPEdit, btnSPDelete, btnSPSave, btnSPSaveHD;
  std::weak_ptr<ui::Button> btnInstagram, btnFb, btnTwitter, btnMoreShare, btnShareOn;
  std::weak_ptr<ui::Label> lblSaveStatus;
  std::weak_ptr<ui::ActivityIndicatorView> saveProgressActivity;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;

  void adjustViews();
  void createPlayerSelectedProject();
  void presentSelectedProject(bool open, std::function<void()> completion);
  core::Size getTargetSizeFor(const ui::Image& image) const;
  std::shared_ptr<TransitioningProperty> getToTransitionView();
  std::shared_ptr<TransitioningProperty> getFromTransitionView();

  // Actions.
  void btnSPActionPressed(ui::Button* sender);
  void btnSharePressed(ui::Button* sender);
  void btnTouchDown(ui::Button* sender);
  void btnTouchUpOutSide(ui::Button* sender);
  void btnCloseSelProjPressed(ui::Button* sender);
  void renameTapped(const void* sender);
  void btnEditTextPressed(const void* sender) { renameTapped(sender); }
  void swipedDown(const void* sender);

  // Save callbacks.
  void initSavingProgress() override;
  void shouldResetVideoPlayer() override;
  void finishSavingWithStatus(int status) override;

  // Player and text field.
  void playerWillPlay() override;
  void textFieldDidBeginEditing(ui::TextField& field) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  bool shouldChangeCharactersInRange(ui::TextField& field, size_t location, size_t length,
                                     const std::string& replacement) override;

  void stopProjectNameEditing();
  void updateEditIconPosition();
  void presentShareOptions();
  void checkShareOption();

private:
  void buildScene();
  void prepareAudioSession();
  void wireActions();
  void deleteProject();
  void showEmptyProjectAlert();
  void shareThrough(ui::Button* target);
  void moreShare();
  void endNameEditingIfActive();
  void pausePlayer();
  std::shared_ptr<SelectedProjectViewController> self();
};

}  // namespace sonvelle
