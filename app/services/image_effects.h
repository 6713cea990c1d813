#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/geometry.h"
#include "platform/ui/image.h"

// Loading, resizing, orientation normalisation, the black test, flips and turns of images.
// Every operation on no image gives no image.
namespace sonvelle {

std::shared_ptr<ui::Image> mrw_imageWithName(std::string_view name, const std::string& bundleFolder);
std::shared_ptr<ui::Image> mrw_resizeImageWithSize(const std::shared_ptr<ui::Image>& image, core::Size size);
std::shared_ptr<ui::Image> mrw_resizeImageForWidth(const std::shared_ptr<ui::Image>& image, double width);
std::shared_ptr<ui::Image> mrw_resizeImageForHeight(const std::shared_ptr<ui::Image>& image, double height);
// Redrawn upright at scale 1, no larger than the larger side of its point size.
std::shared_ptr<ui::Image> mrw_scaleAndRotate(const std::shared_ptr<ui::Image>& image);
// True when no pixel is bright (a component above 127) and opaque (alpha above 191).
bool mrw_isBlackImage(const std::shared_ptr<ui::Image>& image);
std::shared_ptr<ui::Image> mrw_flipImageTopToBottomOfImage(const std::shared_ptr<ui::Image>& image);
std::shared_ptr<ui::Image> mrw_flipImageLeftToRightOfImage(const std::shared_ptr<ui::Image>& image);
std::shared_ptr<ui::Image> mrw_rotateImageClockWiseOfImage(const std::shared_ptr<ui::Image>& image);

// The orientation tables (platform numbers 0 to 7; others come back unchanged).
int orientationFlippedTopToBottom(int orientation);
int orientationFlippedLeftToRight(int orientation);
int orientationTurnedClockwise(int orientation);

}  // namespace sonvelle
