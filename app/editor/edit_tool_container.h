#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace sonvelle {

class VEditToolContainerDelegate {
public:
  virtual ~VEditToolContainerDelegate() = default;
  virtual void videoEditToolPressed() = 0;
};

// The animated button that opens the clip editor: three pictures cross-fade in turn (2 s
// still, 1 s fade) under a transparent button that reports taps.
class VEditToolContainer : public ui::View {
public:
  using ImageSource = std::function<std::shared_ptr<ui::Image>(const std::string& name)>;

  explicit VEditToolContainer(const core::Rect& frame, ImageSource images = nullptr);

  void awakeFromNib() override { initialization(); }
  // Makes the button and the three image views; the storyboard runs it through awakeFromNib.
  void initialization();

  void resetAnimation();
  void enableAnimation(bool enable);  // nothing calls it; kept for the interface file

  void setVEditDelegate(std::weak_ptr<VEditToolContainerDelegate> d) { delegate_ = std::move(d); }
  const std::shared_ptr<ui::Button>& btnEditTool() const { return button_; }
  int64_t intCurrentToolNo() const { return current_; }
  bool boolEnableAnimation() const { return enabled_; }
  const std::array<std::shared_ptr<ui::ImageView>, 3>& arrImageViews() const { return imageViews_; }

  std::shared_ptr<ui::Image> getEditToolImageFor(int64_t index) const;

private:
  void createImageViews();
  void prepareNextAnimation();
  void startAnimation();
  void btnEditToolPressed();
  void btnTouchDown() { setAlpha(0.5); }
  void btnTouchUpOutside() { setAlpha(1.0); }

  ImageSource images_;
  std::shared_ptr<ui::Button> button_;
  std::array<std::shared_ptr<ui::ImageView>, 3> imageViews_;
  int64_t current_ = 0;
  bool enabled_ = false;
  std::weak_ptr<VEditToolContainerDelegate> delegate_;
};

}  // namespace sonvelle
