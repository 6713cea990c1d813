#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/geometry.h"
#include "platform/core/value.h"
#include "platform/ui/color.h"

namespace ui {
class Image;
}

namespace sonvelle {

class AsynchImage;

// One promotion card as the realtime database holds it. Filled by key name: a key of the
// wrong type counts as missing.
class Promotion : public std::enable_shared_from_this<Promotion> {
public:
  static std::shared_ptr<Promotion> initWithInfo(const core::Value& info);

  std::optional<std::string> title;
  std::optional<std::string> subtitle;
  std::optional<std::string> actionTitle;
  std::optional<std::string> actionLink;
  std::optional<std::string> bgContentLink;
  std::optional<std::string> appStoreLink;
  std::optional<std::string> titleColor;
  std::optional<std::string> actionBgColor;
  std::optional<std::string> actionTitleColor;
  int64_t actionType = 0;
  int64_t promotion_from_launch_no = 0;
  core::Value info;  // the record as read

  int64_t promotionActionType() const { return actionType; }
  // Whether this device shows the card at this launch ("TotalApplicationLaunched").
  bool shouldAddPromotion() const;
  // The tap: another app's store page (type 2) or the action link.
  void performAction() const;
  // The background image through the container's image loader, retrying earlier failures, at
  // high priority; null when it cannot be loaded. Main thread.
  void asynchFetch(std::function<void(std::shared_ptr<ui::Image>)> completion) const;
  // As asynchFetch, then (when a completion is given) scaled and cropped to `size` off the main
  // thread and delivered on the main queue. Nothing calls it yet.
  void asynchFetchImageWithSize(core::Size size, std::function<void(std::shared_ptr<ui::Image>)> completion) const;
  // A picture fetcher for the background image, made on first use ({"imageLink": bgContentLink}).
  std::shared_ptr<AsynchImage> imgLoader();

  ui::Color getTitleColor() const { return colorFromHexString(titleColor, 1.0); }
  ui::Color getSubtitleColor() const { return colorFromHexString(titleColor, 0.7); }
  ui::Color getActionButtonBGColor() const { return colorFromHexString(actionBgColor, 1.0); }
  ui::Color getActionTitleColor() const { return colorFromHexString(actionTitleColor, 1.0); }
  // "#RRGGBB" or "RRGGBB"; absent or empty is white.
  static ui::Color colorFromHexString(const std::optional<std::string>& text, double alpha);

  // The platform's "can open" with local files refused: a database link never opens a file.
  static bool canOpenLink(const std::optional<std::string>& link);
  static bool namesLocalFile(const std::string& link);

private:
  std::shared_ptr<AsynchImage> imgLoader_;
};

}  // namespace sonvelle
