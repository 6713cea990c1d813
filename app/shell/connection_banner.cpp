/*
 * Turns messages from the connection framework into a label that slides down at the top of a
 * window and fades out later. The installed handler hops to the main queue and calls show, which
 * replaces a strip still on screen. A file-level weak reference tracks the latest strip; the view
 * tree and the pending closures own it.
 */
#include "app/shell/connection_banner.h"

#include "platform/core/queue.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

namespace {

std::weak_ptr<ui::Label> shownBanner;

ui::Color colorOf(const wickbase::MRWInternetConnection::RGBA& c) { return ui::Color(c.red, c.green, c.blue, c.alpha); }

}  // namespace

void ConnectionBanner::install(const std::shared_ptr<ui::Window>& window) {
  std::weak_ptr<ui::Window> weak = window;
  wickbase::MRWInternetConnection::sharedInstance().setAlertHandler([weak](const std::string& message, int) {
    // The framework may speak from any thread; views are touched on the main one.
    core::Queue::main().async([weak, message] {
      // The window is held weakly, so a message that arrives after it has closed is dropped.
      if (auto w = weak.lock()) show(*w, message);
    });
  });
}

void ConnectionBanner::show(ui::Window& window, const std::string& message) {
  if (auto old = shownBanner.lock()) old->removeFromSuperview();
  auto& connection = wickbase::MRWInternetConnection::sharedInstance();
  double top = connection.isNotchDevice() ? 44 : window.safeAreaInsets().top;
  double width = window.bounds().size.width;
  // Starts one strip height above its resting place: with top 44 it slides from y 8 to y 44.
  auto banner = std::make_shared<ui::Label>(core::Rect::make(0, top - kHeight, width, kHeight));
  banner->setText(message);
  banner->setTextAlignment(ui::TextAlignment::Center);
  banner->setFont(ui::Font::systemFont(14, ui::FontWeight::Semibold));
  banner->setBackgroundColor(colorOf(connection.backgroundColor()));
  banner->setTextColor(colorOf(connection.messageTextColor()));
  banner->setAlpha(0);
  window.addSubview(banner);
  shownBanner = banner;
  core::Rect shown = core::Rect::make(0, top, width, kHeight);
  ui::View::animate(kSlideSeconds, [banner, shown] {
    banner->setFrame(shown);
    banner->setAlpha(1);
  });
  // The delay runs from the start of the slide-in, so the strip rests for about 1.75 seconds. The
  // closure holds its own label, so a replaced strip's timer cannot remove the newer one.
  core::Queue::main().asyncAfter(kShowSeconds, [banner] {
    ui::View::animate(
        kSlideSeconds, [banner] { banner->setAlpha(0); }, [banner](bool) { banner->removeFromSuperview(); });
  });
}

std::shared_ptr<ui::Label> ConnectionBanner::current() {
  auto banner = shownBanner.lock();
  // A removed label may still be held by a closure, so having a superview is what counts as shown.
  return banner && banner->superview() ? banner : nullptr;
}

}  // namespace sonvelle
