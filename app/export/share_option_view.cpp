/*
 * Builds and runs the bottom sheet that asks for a save resolution. The view tree is made in code
 * by buildNib, registered under the nib name and reached through loadFromNib. The caller then
 * passes the sheet to a parent with presentShareOptionsTo, which stores the completion and slides
 * the panel up. The four buttons end in dismissViewForShareOption, which slides the panel down,
 * removes the sheet and calls the stored completion. Both slides block touches for the whole
 * application until they end.
 */
#include "app/export/share_option_view.h"

#include <mutex>

#include "app/services/device_detector.h"
#include "platform/ui/application.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {
// Room for the title and three buttons: they start at y 46, 92 and 138, so the last ends at 182
// and leaves 8 points below it.
constexpr double kPanelHeight = 190;
constexpr double kButtonHeight = 44;

std::shared_ptr<ui::Button> choiceButton(const std::string& title, const std::string& detail) {
  auto b = ui::Button::buttonWithType(ui::ButtonType::Custom);
  b->setTitle(title + "  " + detail, ui::ControlStateNormal);
  b->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  b->setBackgroundColor(ui::Color(1, 0.416, 0.125, 1));
  b->setCornerRadius(8);
  return b;
}

// Lays the sheet out at 375 x 667. The resizing masks stretch the sheet, background and buttons
// when the real frame differs, while layoutSubviews widens the panel, which has no mask.
std::vector<std::shared_ptr<ui::View>> buildNib(ui::ViewController*) {
  auto sheet = std::make_shared<ShareOptionView>(core::Rect::make(0, 0, 375, 667));
  sheet->setBackgroundColor(ui::Color::clearColor());
  sheet->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  auto background = std::make_shared<ui::View>(sheet->bounds());
  background->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
  background->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  auto dismiss = ui::Button::buttonWithType(ui::ButtonType::Custom);
  dismiss->setFrame(background->bounds());
  dismiss->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  background->addSubview(dismiss);

  auto panel = std::make_shared<ui::View>(core::Rect::make(0, 667 - kPanelHeight, 375, kPanelHeight));
  panel->setBackgroundColor(ui::Color(0.11, 0.11, 0.12, 1));
  panel->setCornerRadius(12);
  auto title = std::make_shared<ui::Label>(core::Rect::make(16, 12, 343, 24));
  title->setText("Save video in");
  title->setFont(ui::Font::boldSystemFont(17));
  title->setTextColor(ui::Color::whiteColor());
  title->setTextAlignment(ui::TextAlignment::Center);
  panel->addSubview(title);
  auto b4k = choiceButton("4K", "3840 x 2160");
  auto bHD = choiceButton("HD", "1920 x 1080");
  auto b720 = choiceButton("720", "1280 x 720");
  double y = 46;
  for (auto& b : {b4k, bHD, b720}) {
    b->setFrame(core::Rect::make(16, y, 343, kButtonHeight));
    b->setAutoresizingMask(ui::FlexibleWidth);
    panel->addSubview(b);
    y += kButtonHeight + 2;
  }
  // The background goes in first so the panel lies above it; otherwise the full-size dismiss
  // button would cover the choices.
  sheet->addSubview(background);
  sheet->addSubview(panel);

  sheet->viewShareOptionContainer = panel;
  sheet->viewBackground = background;
  sheet->btn4KShareOption = b4k;
  sheet->btnHDShareOption = bHD;
  sheet->btn720ShareOption = b720;
  sheet->btnDismiss = dismiss;
  // The button handlers hold the sheet weakly. A shared pointer would close a ring from sheet to
  // button to handler and back, and the sheet would not be freed.
  std::weak_ptr<ShareOptionView> weak = sheet;
  auto wire = [&](const std::shared_ptr<ui::Button>& b, void (ShareOptionView::*action)(const void*)) {
    b->addTarget(sheet.get(), "action", ui::ControlEventTouchUpInside,
                 [weak, action](ui::Control& c, const ui::Event*) {
                   if (auto s = weak.lock()) ((*s).*action)(&c);
                 });
  };
  wire(b4k, &ShareOptionView::shareOption4KPressed);
  wire(bHD, &ShareOptionView::shareOptionHDPressed);
  wire(b720, &ShareOptionView::shareOption720Pressed);
  wire(dismiss, &ShareOptionView::dismissShareOptionView);
  return {sheet};
}
}  // namespace

void ShareOptionView::registerNib() {
  static std::once_flag once;
  std::call_once(once, [] { ui::Nib::registerNib(kNibName, buildNib); });
}

std::shared_ptr<ShareOptionView> ShareOptionView::loadFromNib() {
  registerNib();
  auto objects = ui::Nib::instantiate(kNibName);
  return objects.empty() ? nullptr : std::dynamic_pointer_cast<ShareOptionView>(objects.front());
}

ShareOptionView::ShareOptionView(const core::Rect& frame) : ui::View(frame) {}

void ShareOptionView::layoutSubviews() {
  // The panel keeps the sheet's width; its height and place are its own (set by the slides).
  if (auto panel = viewShareOptionContainer.lock()) {
    core::Rect f = panel->frame();
    // The frame is set just when the width differs, and outside animation, so a layout pass during
    // a slide does not animate the widening.
    if (f.width() != bounds().width())
      ui::View::performWithoutAnimation(
          [&] { panel->setFrame(core::Rect::make(0, f.minY(), bounds().width(), f.height())); });
  }
}

void ShareOptionView::presentShareOptionsTo(ui::View& parent, bool with4KOption,
                                            std::function<void(ShareOptions)> completion) {
  shareOptions = std::move(completion);
  auto background = viewBackground.lock();
  auto panel = viewShareOptionContainer.lock();
  if (background) background->setAlpha(1);
  layoutIfNeeded();
  if (auto b = btn4KShareOption.lock()) {
    b->setAlpha(with4KOption ? 1 : 0.5);
    b->setUserInteractionEnabled(with4KOption);
  }
  // The height comes from the sheet's own bounds before it joins the parent, so the caller must
  // have set the frame by now. The layout pass above has already fitted the panel's width.
  double sheetHeight = bounds().height();
  core::Rect from = panel ? panel->frame() : core::Rect{};
  if (panel) panel->setFrame(core::Rect::make(from.minX(), sheetHeight, from.width(), from.height()));
  double inset = DeviceDetector::isNotchIPhone() ? kNotchInset : 0;
  // With a 667-high sheet and the 190-high panel the target is 477, or 433 on a notch iPhone,
  // where the panel stops 44 higher.
  double targetY = sheetHeight - from.height() - inset;
  parent.addSubview(shared_from_this());
  auto& app = ui::Application::shared();
  // Paired with the end call in the completion, which runs whatever the finished flag says; a path
  // that skipped it would leave touches ignored.
  app.beginIgnoringInteractionEvents();
  ui::View::animate(
      kSlideDuration, 0, ui::AnimationOptionNone,
      [&] {
        if (background) background->setAlpha(1);
        if (panel) panel->setFrame(core::Rect::make(from.minX(), targetY, from.width(), from.height()));
      },
      [](bool) { ui::Application::shared().endIgnoringInteractionEvents(); });
}

void ShareOptionView::dismissViewForShareOption(ShareOptions option) {
  auto background = viewBackground.lock();
  auto panel = viewShareOptionContainer.lock();
  core::Rect f = panel ? panel->frame() : core::Rect{};
  double sheetHeight = bounds().height();
  // The completion holds this strong pointer so the sheet outlives removeFromSuperview, which may
  // drop its last other owner, until shareOptions has been called.
  auto self = std::static_pointer_cast<ShareOptionView>(shared_from_this());
  ui::Application::shared().beginIgnoringInteractionEvents();
  ui::View::animate(
      kSlideDuration, 0, ui::AnimationOptionNone,
      [&] {
        if (background) background->setAlpha(0);
        if (panel) panel->setFrame(core::Rect::make(f.minX(), sheetHeight, f.width(), f.height()));
      },
      [self, option](bool) {
        ui::Application::shared().endIgnoringInteractionEvents();
        self->removeFromSuperview();
        if (self->shareOptions) self->shareOptions(option);
      });
}

void ShareOptionView::shareOption4KPressed(const void*) { dismissViewForShareOption(ShareOptions::Option4K); }
void ShareOptionView::shareOptionHDPressed(const void*) { dismissViewForShareOption(ShareOptions::OptionHD); }
void ShareOptionView::shareOption720Pressed(const void*) { dismissViewForShareOption(ShareOptions::Option720); }
// A tap outside also reaches the completion, with Dismissed, so callers must treat that value as
// no choice.
void ShareOptionView::dismissShareOptionView(const void*) { dismissViewForShareOption(ShareOptions::Dismissed); }

}  // namespace sonvelle
