#pragma once

#include <functional>
#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/view.h"

namespace sonvelle {

enum class ShareOptions : int { Option4K = 0, OptionHD = 1, Option720 = 2, Dismissed = 3 };

// The bottom sheet asking which resolution to save in: 4K, HD or 720. It slides up over a
// background view, slides back down on a choice or a tap outside, removes itself and then hands
// the choice to its completion. Loaded from the nib "ShareOptionView".
class ShareOptionView : public ui::View {
public:
  static constexpr const char* kNibName = "ShareOptionView";
  static constexpr double kSlideDuration = 0.25;
  static constexpr double kNotchInset = 44;
  static void registerNib();
  static std::shared_ptr<ShareOptionView> loadFromNib();

  explicit ShareOptionView(const core::Rect& frame);

  void presentShareOptionsTo(ui::View& parent, bool with4KOption, std::function<void(ShareOptions)> completion);
  void dismissViewForShareOption(ShareOptions option);

  void shareOption4KPressed(const void* sender);
  void shareOptionHDPressed(const void* sender);
  void shareOption720Pressed(const void* sender);
  void dismissShareOptionView(const void* sender);

  std::weak_ptr<ui::View> viewShareOptionContainer;
  std::weak_ptr<ui::View> viewBackground;
  std::weak_ptr<ui::Button> btn4KShareOption;
  std::function<void(ShareOptions)> shareOptions;

  // The nib's other buttons, for tests and layout.
  std::weak_ptr<ui::Button> btnHDShareOption, btn720ShareOption, btnDismiss;

  void layoutSubviews() override;
};

}  // namespace sonvelle
