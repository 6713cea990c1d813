#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "snapwell/round_progress_view.h"

namespace snapwell {

class MRWDownloadProgressDelegate {
public:
  virtual ~MRWDownloadProgressDelegate() = default;
  virtual void cancelDownload() = 0;
};

// The overlay over the picker while picked items are imported: headers, a done/total count,
// the ring with its percentage, and a cancel button.
class MRWDownloadProgress : public ui::View {
public:
  explicit MRWDownloadProgress(const core::Rect& frame);

  // A new overlay with the parent's frame and centre, added as the parent's topmost subview.
  static std::shared_ptr<MRWDownloadProgress> initWithParentView(ui::View& parent);

  void initializaion();
  void btnDownloadCancelPressed();
  void updateCompletionCount(long done, long total);
  void showCancelBtn();
  void setProgress(double progress);
  // Shows or hides the overlay; the screen lock is off exactly while it is shown this way.
  void showDownloadProgressView(bool show);

  std::shared_ptr<ui::Label> lblDownloadProgress;
  std::shared_ptr<ZWRoundProgressViewPicker> viewDownloadProgress;
  std::shared_ptr<ui::Label> lblCompletionCount;
  std::shared_ptr<ui::Button> btnCancel;
  std::shared_ptr<ui::Label> lblHeader1;
  std::shared_ptr<ui::Label> lblHeader2;
  std::shared_ptr<ui::Label> lblMsg;
  std::weak_ptr<MRWDownloadProgressDelegate> customDelegate;

  void layoutSubviews() override;

private:
  void buildViews();
  void setHeaders(const char* first, const char* second);
  std::shared_ptr<ui::View> panel_;
};

// "05 %" for 0.05; "Processing..." until a whole percent is reached.
std::string percentText(double progress);

}  // namespace snapwell
