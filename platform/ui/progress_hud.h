#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace ui {

// Success and Error show a check mark or a cross above the text.
enum class ProgressHUDMode { Indeterminate, Determinate, Text, Success, Error };

// A rounded box with a spinner (or a bar) and a label, laid over a view. It covers the whole
// view and takes its touches, so the view underneath is blocked while it shows.
class ProgressHUD : public View {
public:
  explicit ProgressHUD(const core::Rect& frame);

  static std::shared_ptr<ProgressHUD> showHUDAddedTo(View& view, bool animated);
  // Hides the front-most HUD of the view; false when it has none.
  static bool hideHUDForView(View& view, bool animated);
  static std::shared_ptr<ProgressHUD> HUDForView(View& view);
  // A short result over the view: a check mark ("SAVED") or a cross and the text. Unlike the
  // busy states it lets touches through, so the screen stays usable, and hides itself after
  // `seconds`.
  static std::shared_ptr<ProgressHUD> showSuccessAddedTo(View& view, std::string text, double seconds = 1.5);
  static std::shared_ptr<ProgressHUD> showErrorAddedTo(View& view, std::string text, double seconds = 1.5);

  void showAnimated(bool animated);
  void hideAnimated(bool animated);
  void hideAnimated(bool animated, double afterDelay);  // on the main queue, after the delay

  ProgressHUDMode mode() const { return mode_; }
  void setMode(ProgressHUDMode m);
  void setLabelText(std::string text);
  const std::string& labelText() const { return labelText_; }
  void setProgress(double p);
  double progress() const { return progress_; }
  bool removeFromSuperViewOnHide = true;
  std::function<void()> completionBlock;  // after hiding
  bool isShowing() const { return showing_; }

  const std::shared_ptr<View>& bezelView() const { return bezel_; }
  void layoutSubviews() override;
  void touchesBegan(const TouchSet&, const Event*) override {}
  void touchesMoved(const TouchSet&, const Event*) override {}
  void touchesEnded(const TouchSet&, const Event*) override {}
  void touchesCancelled(const TouchSet&, const Event*) override {}

private:
  void finishHide();
  ProgressHUDMode mode_ = ProgressHUDMode::Indeterminate;
  std::string labelText_;
  double progress_ = 0;
  bool showing_ = false;
  std::shared_ptr<View> bezel_;
  std::shared_ptr<ActivityIndicatorView> spinner_;
  std::shared_ptr<ProgressView> bar_;
  std::shared_ptr<Label> label_;
  std::shared_ptr<View> statusIcon_;
};

}  // namespace ui
