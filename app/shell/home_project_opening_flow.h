#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/project.h"
#include "app/services/project_state_change_listener.h"
#include "app/shell/home_new_project_flow.h"
#include "app/shell/home_transition_host.h"
#include "app/shell/mrw_project_previewing_vc.h"
#include "app/shell/project_collection_view.h"
#include "app/shell/project_preview_screen.h"
#include "platform/net/http_client.h"
#include "platform/ui/alert.h"

namespace sonvelle {

// The home screen's part of opening saved projects: a tap on the grid makes sure the filter's
// lookup image is on the device (offering its download), checks that the project can be
// resumed, shows the project preview with the thumbnail transition, and from it opens the
// editor or deletes the project. The home screen inherits it, answers colViewProject() and
// updateMyProjectSection(), and registers it as the store's and the grid's listener.
class HomeProjectOpeningFlow : public HomeNewProjectFlow,
                               public ProjectCollectionViewDelegate,
                               public HomeTransitionHost,
                               public ProjectStateChangeListener,
                               public ProjectPreviewDelegate,
                               public MRWProjectPreviewingVCDelegate,
                               public ui::AlertViewDelegate {
public:
  static constexpr int64_t kResumable = 0, kMusicMissing = 1, kClipUnusable = 2;

  // The grid.
  void selectedProjectIndex(const ui::IndexPath& indexPath) override;
  // The "Empty Media!" alert: 0 downloads the lookup image, 1 goes on without the filter.
  void clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override;
  void showVideo(int64_t index);
  void showEmptyProjectAlertForProject(const std::shared_ptr<Project>& project, const std::string& title);

  // The preview.
  void actionForDeleteProject() override;
  void presentNextControllerProjectNumber(int64_t index) override;
  void showSettingAlert(const std::shared_ptr<ui::ViewController>& screen) override;
  core::Rect getTransitioningImageRect() override { return rectSelectedImg; }
  void actionAfterFinishTransition() override;
  void actionBeforeFinishTransition() override;

  // The animators.
  std::shared_ptr<ui::ImageView> imgViewSelectedProj() override { return imgViewSelectedProj_; }
  core::Rect getSelectedCellFrame() override { return rectSelectedImg; }
  void hideCurrentCell() override;
  void reloadCurrentCell() override;
  void resetRequiredThingsForProjectUpdate() override;

  // The peek.
  void editPreviewedProject() override;
  void deletePreviewedProject() override { actionForDeleteProject(); }

  // The store.
  void projectCreationCompleteWithSuccess(bool success) override;
  void projectCreatedWithImage(const reelforge::Image& image) override;

  // The editing model's lookup image (null: none).
  static void filterImage(const reelforge::Image& image);

  int64_t intSelectedProject = 0;
  core::Rect rectSelectedImg;
  std::shared_ptr<ProjectPreviewScreen> selectedProjectVC;
  ui::IndexPath indexPathPreviewingProject;

  // Makes the project preview (the preview screen from its storyboard once it is linked; tests
  // stand in their own).
  std::function<std::shared_ptr<ProjectPreviewScreen>()> makeProjectPreview;
  // The lookup download's client and time-out (tests: a loopback server and a short wait).
  std::shared_ptr<net::HTTPClient> lookupClient;
  double lookupTimeoutSeconds = 20;

protected:
  virtual std::shared_ptr<ProjectCollectionView> colViewProject() = 0;
  virtual void updateMyProjectSection() = 0;

private:
  struct PendingLookup {
    int64_t projectIndex = 0;
    std::string fileName;
    std::optional<std::string> address;
  };
  ui::IndexPath selectedIndexPath() const { return ui::IndexPath::forItem(static_cast<int>(intSelectedProject), 0); }
  core::Rect gridFrameInHome(const ui::IndexPath& indexPath);
  void showThumbnailOverSelectedCell(std::shared_ptr<ui::Image> image, core::Rect frame);
  void offerLookupDownload();
  void continueWithoutLookup();
  void downloadLookupImage();
  void lookupImageArrived(const std::string& bytes);
  void showPreview(const std::shared_ptr<ui::Image>& thumbnail);
  void removePreview();
  void showNewProjectAtFront(const std::function<std::shared_ptr<ui::Image>()>& thumbnail);

  std::shared_ptr<ui::ImageView> imgViewSelectedProj_ = std::make_shared<ui::ImageView>();
  PendingLookup pending_;
};

}  // namespace sonvelle
