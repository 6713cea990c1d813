#pragma once

#include "platform/ui/button.h"

namespace snapwell {

// Where an album chooser button puts its title and image (image to the right of the title).
struct AlbumButtonLayout {
  core::Rect image;
  double titleOrigin = 0;  // x of the title
  core::Size titleSize;    // as measured, or cut to what is left beside the image
};
// C: the content rectangle; superImage: the button's own image rectangle for C.
AlbumButtonLayout albumButtonLayout(const core::Rect& content, const core::Rect& superImage, core::Size titleSize,
                                    const core::EdgeInsets& imageInsets);

// A button whose image sits right of its title, for choosing an album; a title too long for
// the button is cut so the image stays inside.
class CustomAlbumButton : public ui::Button {
public:
  using ui::Button::Button;
  // The button's own rectangles, the image first (it measures the title for both).
  core::Rect imageRectForContentRect(const core::Rect& content) const;
  core::Rect titleRectForContentRect(const core::Rect& content) const;
  void layoutSubviews() override;

private:
  // Left by the last image-rectangle computation, as the title rectangle needs them.
  mutable core::Size size_;
  mutable double flTitleOrigin_ = 0;
};

}  // namespace snapwell
