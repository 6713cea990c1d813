#pragma once

#include <memory>
#include <vector>

#include "app/music/promo_music.h"
#include "app/shell/all_project_view_controller.h"
#include "app/shell/home_project_flow.h"
#include "app/shell/home_project_opening_flow.h"
#include "app/shell/project_collection_view.h"
#include "app/shell/project_transition_animators.h"
#include "snapwell/snapwell_controller_delegate.h"

namespace sonvelle {

// The home screen as the program runs it: home with its project grid, the new-project road
// (picker client and event listener) and the opening of saved projects, all in the one screen
// that the picker, the preview and the transitions talk to. Registered under home's storyboard.
class HomeScreen : public AllProjectViewController,
                   public HomeProjectOpeningFlow,
                   public snapwell::SnapwellControllerDelegate,
                   public snapwell::SnapwellEventTrackerDelegate,
                   public PromoMusicDelegate {
public:
  // Replaces home's scene with this screen, and makes HomeProjectFlow::make() answer the flow
  // that lets home reach it.
  static void registerScene();

  HomeScreen();

  // The grid home places in its project section; this screen is its delegate.
  std::shared_ptr<ProjectCollectionView> makeGrid(const core::Rect& frame);
  void reloadProjects();
  std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationFor(ui::NavigationOperation operation,
                                                                        ui::ViewController* from,
                                                                        ui::ViewController* to);

  // The store's listener: both of home's parents listen; the opening flow answers.
  void projectCreatedWithImage(const reelforge::Image& image) override;
  void projectCreationCompleteWithSuccess(bool success) override;

  // The picker's client.
  void mediaPickerDidFinishPickingMediaWithInfo(snapwell::SnapwellController& picker,
                                                const std::vector<snapwell::MediaPtr>& media) override;
  long maxSelectedMedia() override { return HomeNewProjectFlow::maxSelectedMedia(); }
  core::Size selectedImageSize() override { return HomeNewProjectFlow::selectedImageSize(); }
  void mediaPickerWillStartLoading() override { HomeNewProjectFlow::mediaPickerWillStartLoading(); }
  void mediaPickerDidEndLoading() override { HomeNewProjectFlow::mediaPickerDidEndLoading(); }
  bool dismissMediaPicker(snapwell::SnapwellController& picker) override;
  std::optional<bool> shouldHideCancelBtn() override { return HomeNewProjectFlow::shouldHideCancelBtn(); }

  // The picker's event listener.
  void pickerBackPressed() override { HomeNewProjectFlow::pickerBackPressed(); }
  void pickerCameraPressed() override { HomeNewProjectFlow::pickerCameraPressed(); }
  void pickerAssetSelected() override { HomeNewProjectFlow::pickerAssetSelected(); }
  void pickerAlbumSelected() override { HomeNewProjectFlow::pickerAlbumSelected(); }
  void pickerAlbumChangedBySwipe() override { HomeNewProjectFlow::pickerAlbumChangedBySwipe(); }
  void pickerCameraUsed() override { HomeNewProjectFlow::pickerCameraUsed(); }
  void pickerFrontCameraUsed() override { HomeNewProjectFlow::pickerFrontCameraUsed(); }
  void pickeriCloudMediaUsed() override { HomeNewProjectFlow::pickeriCloudMediaUsed(); }

  // A music promotion's choice closed: with a track the picker opens for its video.
  std::optional<bool> musicViewControllerClosedWithMusic(bool closedWithMusic) override;

  std::shared_ptr<ProjectCollectionView> grid() const { return grid_; }

protected:
  std::shared_ptr<ui::ViewController> homeScreen() override { return AllProjectViewController::shared_from_this(); }
  std::shared_ptr<ProjectCollectionView> colViewProject() override { return grid_; }
  void updateMyProjectSection() override { AllProjectViewController::updateMyProjectSection(); }

private:
  std::shared_ptr<ProjectCollectionView> grid_;
  ProjectTransitionAnimators animators_;
};

// Home's project flow in the program: every call goes to the HomeScreen it was made for.
class HomeScreenProjectFlow : public HomeProjectFlow {
public:
  std::shared_ptr<ui::View> makeProjectGrid(AllProjectViewController& home, const core::Rect& frame) override;
  void reloadProjects() override;
  void reloadGrid() override;
  void disableContentInsetAdjustment() override;
  void createNewProject() override;
  void embedPicker(int mediaType, bool animated) override;
  void actionAfterFinishTransition() override;
  std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForOperation(
      ui::NavigationOperation operation, ui::ViewController* from, ui::ViewController* to) override;

private:
  std::shared_ptr<HomeScreen> screen() const;
  std::weak_ptr<ui::ViewController> home_;
};

}  // namespace sonvelle
