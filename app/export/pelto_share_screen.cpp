/*
 * Builds the share screen in code and sends each button press to its handler. Loading the view
 * lays out the top bar and a scrolling row of buttons, keeps weak references to those needed later
 * and wires the presses. The handlers pass the saved movie's location, which has to be set before
 * a press, to the Instagram and Facebook operations or to an activity sheet, and tell the delegate
 * about Back and Home. Process-wide functions that can be replaced cover what the rest of the app
 * decides.
 */
#include "app/export/pelto_share_screen.h"

#include <cmath>
#include <mutex>

#include "app/export/share_operations.h"
#include "app/services/device_detector.h"
#include "app/services/event_tracker.h"
#include "app/services/snvl_feature_events.h"
#include "app/services/snvl_save_events.h"
#include "platform/core/log.h"
#include "platform/core/url.h"
#include "platform/core/user_defaults.h"
#include "platform/media/asset.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {
constexpr double kTopBarHeight = 50;
constexpr double kShareButtonSide = 72;

std::shared_ptr<ui::Button> shareButton(const std::string& title) {
  auto b = ui::Button::buttonWithType(ui::ButtonType::Custom);
  b->setTitle(title, ui::ControlStateNormal);
  b->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  b->setBackgroundColor(ui::Color(0.2, 0.2, 0.22, 1));
  b->setCornerRadius(12);
  return b;
}

std::string pathOf(const std::string& url) {
  if (url.rfind("file:", 0) == 0)
    if (auto u = core::URL::fromString(url)) return u->path();
  return url;
}
}  // namespace

void PeltoShareScreen::registerScene() {
  static std::once_flag once;
  // However often this is called, and from whichever thread, the scene is registered once.
  std::call_once(once, [] {
    ui::Storyboard::registerViewController(kStoryboard, kStoryboard,
                                           [](ui::Storyboard&) { return std::make_shared<PeltoShareScreen>(); });
  });
}

// Returns a reference so that the app can assign its own answer; until then nobody counts as new.
// The static is shared by all screens.
std::function<bool()>& PeltoShareScreen::isNewUser() {
  static std::function<bool()> answer = [] { return false; };
  return answer;
}

std::function<void()>& PeltoShareScreen::openRateUsPage() {
  static std::function<void()> open = [] { core::log("Rate us page requested"); };
  return open;
}

std::shared_ptr<sys::URLOpener>& PeltoShareScreen::activityOpener() {
  static std::shared_ptr<sys::URLOpener> opener = std::make_shared<sys::XdgURLOpener>();
  return opener;
}

void PeltoShareScreen::viewDidLoad() {
  buildScene();
  // scShareOptions is set by buildScene(), so this has to come after it.
  if (auto scroll = scShareOptions.lock())
    scroll->delegate = std::static_pointer_cast<PeltoShareScreen>(shared_from_this());
}

void PeltoShareScreen::buildScene() {
  auto root = view();
  const double W = root->bounds().width(), H = root->bounds().height();
  root->setBackgroundColor(ui::Color(0.07, 0.07, 0.08, 1));
  auto bar = std::make_shared<ui::View>(core::Rect::make(0, 0, W, kTopBarHeight));
  bar->setAutoresizingMask(ui::FlexibleWidth);
  auto back = shareButton("Back");
  back->setBackgroundColor(ui::Color::clearColor());
  back->setFrame(core::Rect::make(8, 5, 70, 40));
  auto home = shareButton("Home");
  home->setBackgroundColor(ui::Color::clearColor());
  // The button is 70 wide with a margin of 8: on a view 390 wide it runs from 312 to 382, and the
  // flexible left margin keeps it at the right edge.
  home->setFrame(core::Rect::make(W - 78, 5, 70, 40));
  home->setAutoresizingMask(ui::FlexibleLeftMargin);
  bar->addSubview(back);
  bar->addSubview(home);
  root->addSubview(bar);

  auto scroll = std::make_shared<ui::ScrollView>(core::Rect::make(0, H - 160, W, 120));
  scroll->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  auto save = shareButton("Saved");
  auto insta = shareButton("Instagram");
  auto fb = shareButton("Facebook");
  auto more = shareButton("More");
  auto rate = shareButton("Rate us");
  double x = 16;
  for (auto& b : {save, insta, fb, more, rate}) {
    b->setFrame(core::Rect::make(x, 24, kShareButtonSide, kShareButtonSide));
    scroll->addSubview(b);
    // Each step is 72 + 16 = 88, so the five buttons start at 16, 104, 192, 280 and 368. x ends at
    // 456, which becomes the content width with the right margin included.
    x += kShareButtonSide + 16;
  }
  scroll->setContentSize({x, 120});
  root->addSubview(scroll);
  scShareOptions = scroll;
  btnSave = save;
  btnInsta = insta;
  btnFB = fb;
  btnMoreShare = more;

  // The closures live in buttons that the screen's own view holds, so a strong pointer here would
  // keep the screen alive for good.
  std::weak_ptr<PeltoShareScreen> weak = std::static_pointer_cast<PeltoShareScreen>(shared_from_this());
  auto wire = [&](const std::shared_ptr<ui::Button>& b, void (PeltoShareScreen::*action)(const void*)) {
    b->addTarget(this, "action", ui::ControlEventTouchUpInside, [weak, action](ui::Control& c, const ui::Event*) {
      if (auto s = weak.lock()) ((*s).*action)(&c);
    });
  };
  wire(back, &PeltoShareScreen::backPressed);
  wire(home, &PeltoShareScreen::homePressed);
  wire(save, &PeltoShareScreen::savePressed);
  wire(insta, &PeltoShareScreen::instaSharePressed);
  wire(fb, &PeltoShareScreen::fbSharePressed);
  wire(more, &PeltoShareScreen::otherSharePressed);
  wire(rate, &PeltoShareScreen::reviewPressed);
}

bool PeltoShareScreen::prefersStatusBarHidden() const { return !DeviceDetector::isNotchIPhone(); }

void PeltoShareScreen::backPressed(const void*) {
  if (auto d = pssDelegate.lock()) d->actionBackPressed();
  if (auto nav = navigationController()) nav->popViewController(true);
}

void PeltoShareScreen::homePressed(const void*) {
  // The first call fetches the function, which may have been set to an empty one, and the second
  // asks it.
  if (isNewUser() && isNewUser()()) EventTracker::tagEvent("NEW_USER_TAPPED_HOME_BUTTON");
  auto& defaults = core::UserDefaults::standard();
  defaults.setInteger("USER_VIEWS_HOME_SCREEN", defaults.integerForKey("USER_VIEWS_HOME_SCREEN") + 1);
  EventTracker::tagEvent("Clicked", {{"screen name", "share"}, {"button name", "finish"}});
  // No pop here, unlike Back: leaving the screen is up to the delegate.
  if (auto d = pssDelegate.lock()) d->actionHomePressed();
}

std::function<void(bool)> PeltoShareScreen::shareCallback(const std::string& destination) {
  // Captures the destination by value and not the screen, so the callback does not need the screen
  // to be there still. Nothing is tracked unless the share went through.
  return [destination](bool shared) {
    if (!shared) return;
    SNVLFeatureEvents::fireEventForScreenName("project preview", "Shared");
    SNVLSaveEvents::fireShareEventForDestination(destination);
  };
}

void PeltoShareScreen::instaSharePressed(const void*) {
  ShareOperations::shared().instagram(0, urlSavedVideoAsset, this, shareCallback("instagram"));
}

void PeltoShareScreen::fbSharePressed(const void*) {
  ShareOperations::shared().facebook(0, urlSavedVideoAsset, this, shareCallback("facebook"));
}

void PeltoShareScreen::otherSharePressed(const void*) {
  auto asset = media::Asset::assetWithPath(pathOf(urlSavedVideoExportSession));
  // A null asset, or below a length that is not finite, is logged as 0.
  double seconds = asset ? asset->duration().seconds() : 0;
  core::log("Video Duration {:f}", std::isfinite(seconds) ? seconds : 0.0);
  auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<std::string>{urlSavedVideoExportSession},
                                                            activityOpener());
  if (auto more = btnMoreShare.lock()) {
    sheet->popoverSourceView = view();
    // The button's frame is in the scroll view's coordinates but the popover is anchored in the
    // root view, so the rectangle has to be converted.
    if (more->superview()) sheet->popoverSourceRect = more->superview()->convertRectToView(more->frame(), view().get());
  }
  presentViewController(sheet, true);
}

void PeltoShareScreen::reviewPressed(const void*) {
  if (openRateUsPage()) openRateUsPage()();
}

void PeltoShareScreen::savePressed(const void*) {}

void PeltoShareScreen::showAllButtons() {
  // The references are weak, so buttons that are already gone are skipped.
  for (auto& weak : {btnSave, btnMoreShare, btnInsta, btnFB})
    if (auto b = weak.lock()) b->setAlpha(1.0);
}

void PeltoShareScreen::scrollViewDidScroll(ui::ScrollView&) {
  showAllButtons();
  core::log("scrollViewDidScroll");
}

void PeltoShareScreen::scrollViewDidEndDecelerating(ui::ScrollView&) {
  showAllButtons();
  core::log("scrollViewDidEndDecelerating");
}

}  // namespace sonvelle
