#pragma once

#include <memory>

#include "app/music/list_view_delegate.h"
#include "app/services/circular_progress_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// The full-screen overlay shown while a track downloads: the list's snapshot behind a round
// progress view, its percentage and a cancel button.
class DownloadingProgressViewController : public ui::ViewController {
public:
  DownloadingProgressViewController();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;

  void setProgress(double progress);
  void fadeOutView();
  void downloadCompleted();
  void btnCancelPressed();

  std::weak_ptr<DownloadProgressDelegate> delegate;
  std::shared_ptr<ui::Image> bgImage;
  std::shared_ptr<ui::ImageView> imgBackground;
  std::shared_ptr<CircularProgressView> viewLoading;
  std::shared_ptr<ui::Label> lblPercentage;
  std::shared_ptr<ui::Button> btnCancel;

private:
  bool completedSent_ = false;  // a transfer may report 1 more than once; the event goes once
};

}  // namespace sonvelle
