#pragma once

#include <memory>

#include "platform/ui/ui.h"

namespace ui::gallery {

// A screen with one of each control and layer kind, for looking at (PNG or window).
class GalleryViewController : public ViewController {
public:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  std::shared_ptr<View> gradientView, roundedView, ringView, patternView;
  std::shared_ptr<ShapeLayer> ring, ringTrack;
  std::shared_ptr<Label> titleLabel, bodyLabel;
  std::shared_ptr<Button> systemButton, filledButton;
  std::shared_ptr<Slider> slider;
  std::shared_ptr<Switch> toggle;
  std::shared_ptr<ProgressView> progress;
  std::shared_ptr<ActivityIndicatorView> spinner;
  std::shared_ptr<TextField> field;
  std::shared_ptr<ImageView> imageView, templateView;
  int buttonTaps = 0;
};

std::shared_ptr<Image> checkerImage(int size, Color a, Color b);

}  // namespace ui::gallery
