/*
 * Turns a loosely typed database record into a promotion card, decides whether the card may show,
 * carries out its tap and fetches its background picture. Links pass through canOpenLink both when
 * a card is filtered and when it is tapped, so the two decisions follow the same rule. Image
 * fetches go through the loader held by PromotionContainer, and the fetch with a size adds a
 * background scaling step before it answers.
 */
#include "app/shell/promotion.h"

#include <cstdlib>

#include "app/services/event_tracker.h"
#include "app/shell/asynch_image.h"
#include "app/shell/promotion_container.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/url.h"
#include "platform/core/user_defaults.h"
#include "platform/net/image_loader.h"
#include "platform/sys/url_opener.h"
#include "platform/ui/application.h"
#include "platform/ui/image.h"

namespace sonvelle {

namespace {

std::optional<std::string> textFor(const core::Value& info, std::string_view key) {
  const core::Value* v = info.find(key);
  if (!v || !v->isString()) return std::nullopt;
  return v->stringValue();
}

// Missing and wrong-typed values both become 0, so a record with "actionType": "2" as text is
// treated as type 0. Booleans are accepted as numbers.
int64_t integerFor(const core::Value& info, std::string_view key) {
  const core::Value* v = info.find(key);
  if (!v || !(v->isNumber() || v->isBool())) return 0;
  return v->intValue();
}

void openIfPossible(const std::optional<std::string>& link) {
  if (Promotion::canOpenLink(link)) ui::Application::shared().openURL(*link);
}

}  // namespace

std::shared_ptr<Promotion> Promotion::initWithInfo(const core::Value& info) {
  auto p = std::make_shared<Promotion>();
  p->info = info;
  p->title = textFor(info, "title");
  p->subtitle = textFor(info, "subtitle");
  p->actionTitle = textFor(info, "actionTitle");
  p->actionLink = textFor(info, "actionLink");
  p->bgContentLink = textFor(info, "bgContentLink");
  p->appStoreLink = textFor(info, "appStoreLink");
  p->titleColor = textFor(info, "titleColor");
  p->actionBgColor = textFor(info, "actionBgColor");
  p->actionTitleColor = textFor(info, "actionTitleColor");
  p->actionType = integerFor(info, "actionType");
  p->promotion_from_launch_no = integerFor(info, "promotion_from_launch_no");
  return p;
}

bool Promotion::namesLocalFile(const std::string& link) {
  if (link.empty()) return false;
  if (link.front() == '/' || link.front() == '~' || link.front() == '.') return true;
  auto scheme = sys::schemeOf(link);
  return scheme && *scheme == "file";
}

bool Promotion::canOpenLink(const std::optional<std::string>& link) {
  // An absent link ends here, which is what makes the dereferences below and in openIfPossible
  // valid.
  if (!link || link->empty()) return false;
  // xdg-open would open a local file named by the database: never hand one over.
  if (namesLocalFile(*link)) {
    core::log("Promotion link refused (names a local file): {}", *link);
    return false;
  }
  return ui::Application::shared().canOpenURL(*link);
}

bool Promotion::shouldAddPromotion() const {
  // True means the card is dropped. Type 2 is dropped when its action link can be opened, type 6
  // when it cannot, and types 1 and 5 regardless; other types pass.
  bool failed = false;
  switch (actionType) {
    case 2:
      failed = canOpenLink(actionLink);
      break;
    case 1:
    case 5:
      failed = true;
      break;
    case 6:
      failed = !canOpenLink(actionLink);
      break;
    default:
      break;
  }
  int64_t launches = core::UserDefaults::standard().integerForKey("TotalApplicationLaunched");
  // With promotion_from_launch_no at 3, launch 2 fails and launch 3 passes; an absent number is 0.
  // The check on bgContentLink is also what lets promotionsFrom dereference it.
  return !failed && launches >= promotion_from_launch_no && bgContentLink.has_value();
}

void Promotion::performAction() const {
  // The return keeps the action link from being opened as well. The event depends on the title
  // alone, so it is sent even when the store page was refused. Type 2 without a store link falls
  // through to the action link.
  if (actionType == 2 && appStoreLink) {
    openIfPossible(appStoreLink);
    if (title) EventTracker::tagEvent("Cross promotion clicked", {{"placement", "featured banner"}, {"app", *title}});
    return;
  }
  openIfPossible(actionLink);
}

void Promotion::asynchFetch(std::function<void(std::shared_ptr<ui::Image>)> completion) const {
  auto url = bgContentLink ? core::URL::fromString(*bgContentLink) : std::nullopt;
  // A missing or unparsable link is answered with null before this call returns.
  // PromotionContainer::readOnce counts answers, so staying silent here would leave it waiting.
  if (!url) {
    if (completion) completion(nullptr);
    return;
  }
  // Each fetch is its own target, so a second fetch of the same card never cancels the first.
  auto target = std::make_shared<char>(0);
  net::ImageLoadOptions options;
  options.priority = 1.0f;
  options.retryFailed = true;
  // The callback holds target, so its address stays allocated, and therefore unique, for as long
  // as the loader keeps the callback.
  PromotionContainer::shared().imageFetchManager().load(
      target.get(), *url, options,
      [target, completion](std::shared_ptr<const net::LoadedImage> image, const std::optional<net::TaskError>&) {
        if (!completion) return;
        if (!image || image->width <= 0 || image->height <= 0) return completion(nullptr);
        completion(ui::Image::fromRGBA(image->width, image->height, image->rgba.data()));
      });
}

void Promotion::asynchFetchImageWithSize(core::Size size,
                                         std::function<void(std::shared_ptr<ui::Image>)> completion) const {
  asynchFetch([size, completion](std::shared_ptr<ui::Image> image) {
    if (!completion) return;
    core::Queue::global().async([size, completion, image] {
      auto fitted = AsynchImage::imageByScalingAndCropping(size, image);
      core::Queue::main().async([completion, fitted] { completion(fitted); });
    });
  });
}

std::shared_ptr<AsynchImage> Promotion::imgLoader() {
  // The link is read on first use; changing bgContentLink afterwards does not alter the fetcher
  // already made.
  if (!imgLoader_) imgLoader_ = AsynchImage::initWithLink(bgContentLink.value_or(""));
  return imgLoader_;
}

ui::Color Promotion::colorFromHexString(const std::optional<std::string>& text, double alpha) {
  std::string hex = text && !text->empty() ? *text : "#FFFFFF";
  if (!hex.empty() && hex.front() == '#') hex.erase(0, 1);
  // "#FF8000" becomes 0xFF8000, whose bytes are 255, 128 and 0, giving red 1.0, green about 0.502
  // and blue 0. Text that does not start with a hex number parses as 0, which is black.
  unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
  return ui::Color(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

}  // namespace sonvelle
