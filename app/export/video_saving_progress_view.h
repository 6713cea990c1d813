#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/round_progress_view.h"
#include "platform/ui/view.h"

namespace sonvelle {

// The overlay that covers the screen while a movie is exported and saved: a progress ring, its
// percentage and a cancel button in a container of its own. Loaded from the nib
// "VideoSavingProgressView" (registerNib makes it known).
class VideoSavingProgressView : public ui::View {
public:
  static constexpr const char* kNibName = "VideoSavingProgressView";
  static void registerNib();
  // The nib's first object, or null when the nib is unknown.
  static std::shared_ptr<VideoSavingProgressView> loadFromNib();

  explicit VideoSavingProgressView(const core::Rect& frame);

  // Ring to the progress (0..1), label "%ld%%" of the progress times 100 truncated toward zero.
  void setProgress(double progress, bool animated);

  std::weak_ptr<ui::RoundProgressView> viewSaveProgress;
  std::weak_ptr<ui::Label> lblSaveProgress;
  std::weak_ptr<ui::Button> btnSaveCancel;

  void layoutSubviews() override;
};

}  // namespace sonvelle
