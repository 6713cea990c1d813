/*
 * Puts a button's title on the left and its image beside it; layoutSubviews works out both
 * rectangles and applies them over the base class's layout without animation.
 */
#include "snapwell/custom_album_button.h"

#include "platform/ui/font.h"

namespace snapwell {

AlbumButtonLayout albumButtonLayout(const core::Rect& content, const core::Rect& superImage, core::Size titleSize,
                                    const core::EdgeInsets& imageInsets) {
  AlbumButtonLayout result;
  result.titleSize = titleSize;
  result.image = core::Rect::make(titleSize.width - imageInsets.right + imageInsets.left, superImage.origin.y + 6,
                                  superImage.size.width - 15, superImage.size.height - 11);
  // With content 200 wide from x 0, a superImage 30 wide and no insets, the image is 15 wide. A
  // title of 120 fits, and the image starts at 120; a title of 220 is cut to 185, and the image
  // starts at 178.
  if (titleSize.width + result.image.size.width > content.size.width) {
    result.titleOrigin = content.origin.x;
    result.titleSize.width = content.size.width - result.image.size.width;
    result.image.origin.x = content.origin.x + result.titleSize.width - 7;
  }
  return result;
}

core::Rect CustomAlbumButton::imageRectForContentRect(const core::Rect& content) const {
  core::Rect superImage = ui::Button::imageRectForContentRect(content);
  ui::TextStyle style;
  style.font = titleLabel()->font();
  style.numberOfLines = 1;
  core::Size measured = ui::measureText(currentTitle(), style);
  AlbumButtonLayout layout = albumButtonLayout(content, superImage, measured, imageEdgeInsets());
  size_ = layout.titleSize;
  flTitleOrigin_ = layout.titleOrigin;
  return layout.image;
}

core::Rect CustomAlbumButton::titleRectForContentRect(const core::Rect& content) const {
  core::Rect superTitle = ui::Button::titleRectForContentRect(content);
  return core::Rect::make(flTitleOrigin_, superTitle.origin.y, size_.width, size_.height);
}

void CustomAlbumButton::layoutSubviews() {
  ui::Button::layoutSubviews();
  core::Rect content = contentRectForBounds(bounds());
  // Must come before the title call, which reads size_ and flTitleOrigin_ as left here.
  core::Rect image = imageRectForContentRect(content);
  core::Rect title = titleRectForContentRect(content);
  ui::View::performWithoutAnimation([&] {
    imageView()->setFrame(image);
    titleLabel()->setFrame(title);
  });
}

}  // namespace snapwell
