// The picker screen's scene as code: the views, outlets, frames and actions an interface file
// would hold. Heights that depend on the notch are set afterwards by the screen itself.
#include "snapwell/bundle_image.h"
#include "snapwell/snapwell_controller.h"

namespace snapwell {

namespace {

// Both the button row and the album title strip use this height. In the 124-point top bar the
// strip starts at 124 - 44 = 80, while the buttons end at 20 + 44 = 64 without a notch.
constexpr double kRowHeight = 44;
const ui::Color kAccent{217 / 255.0, 95 / 255.0, 33 / 255.0, 1};
const ui::Color kBackground{18 / 255.0, 18 / 255.0, 20 / 255.0, 1};

// Makes a centred label that stretches with its parent and has no text yet. buildScene() sets none
// either, so whoever shows the panel must fill it in.
std::shared_ptr<ui::Label> label(const core::Rect& frame, double size, ui::Color color, bool bold = false) {
  auto l = std::make_shared<ui::Label>(frame);
  l->setFont(ui::Font::systemFont(size, bold ? ui::FontWeight::Semibold : ui::FontWeight::Regular));
  l->setTextColor(color);
  l->setTextAlignment(ui::TextAlignment::Center);
  l->setAutoresizingMask(ui::FlexibleWidth);
  return l;
}

std::shared_ptr<ui::Button> iconButton(const core::Rect& frame, const char* image) {
  auto b = ui::Button::buttonWithType(ui::ButtonType::Custom);
  b->setFrame(frame);
  b->setImage(mrw_imageWithName(image), ui::ControlStateNormal);
  return b;
}

// The frame is in the coordinates of the view the button will be added to. The button gets no
// autoresizing mask here, so one that must follow the right edge or stay centred needs its mask
// set by the caller.
std::shared_ptr<ui::Button> textButton(const core::Rect& frame, const std::string& title, double size) {
  auto b = ui::Button::buttonWithType(ui::ButtonType::Custom);
  b->setFrame(frame);
  b->setTitle(title, ui::ControlStateNormal);
  b->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  b->titleLabel()->setFont(ui::Font::systemFont(size, ui::FontWeight::Semibold));
  return b;
}

// The handler keeps a bare pointer to self, so a button must not fire after self is gone. The
// events argument is a bit mask, which lets one call cover several endings of a touch.
template <class Self>
void onTap(ui::Button& button, Self* self, const char* name, void (Self::*action)(),
           uint32_t events = ui::ControlEventTouchUpInside) {
  button.addTarget(self, name, events, [self, action](ui::Control&, const ui::Event*) { (self->*action)(); });
}

}  // namespace

// Sizes are worked out once from the root view's bounds, and later size changes are left to the
// autoresizing masks. The order of the addSubview calls is the stacking order: pager, bars, empty
// panel, access panel, spinner and the banner on top. Moving a block changes what covers what.
void SnapwellController::buildScene() {
  auto root = view();
  const double W = root->bounds().size.width, H = root->bounds().size.height;
  const double statusTop = hasNotch() ? 44 : 20;
  root->setBackgroundColor(kBackground);

  // The pager fills the whole root, so its pages run on beneath the blurred bars. A page therefore
  // needs a content inset as tall as the top bar to keep its first row clear of it.
  slideView = std::make_shared<ui::PagedContainer>(root->bounds());
  slideView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  root->addSubview(slideView);

  viewBottomBar = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, core::Rect::make(0, H - 64, W, 64));
  viewBottomBar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  root->addSubview(viewBottomBar);

  // Top bar: the controls' row under the status bar, the album titles along its bottom edge.
  viewTopBar = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, core::Rect::make(0, 0, W, 124));
  viewTopBar->setAutoresizingMask(ui::FlexibleWidth);
  // The bar gets shorter while a grid scrolls, and clipping cuts off whatever no longer fits
  // instead of letting it hang over the photos.
  viewTopBar->setClipsToBounds(true);
  btnCancel = iconButton(core::Rect::make(4, statusTop, kRowHeight, kRowHeight), "picker_cancel");
  btnCamera = iconButton(core::Rect::make(4 + kRowHeight, statusTop, kRowHeight, kRowHeight), "picker_camera");
  // The container leaves 10 points at the right edge (84 - 74). Its 32 points sit centred in the
  // row, as 6 + 32 + 6 = 44.
  viewbtnImportContainer = std::make_shared<ui::View>(core::Rect::make(W - 84, statusTop + 6, 74, 32));
  viewbtnImportContainer->setAutoresizingMask(ui::FlexibleLeftMargin);
  // Done starts out invisible because nothing is picked yet. The fade is applied to this
  // container, and the button inside follows.
  viewbtnImportContainer->setAlpha(0);
  addView = textButton(viewbtnImportContainer->bounds(), "Done", 15);
  addView->setBackgroundColor(kAccent);
  viewbtnImportContainer->addSubview(addView);
  // Spans W - 188 to W - 88, which leaves 4 points before the Done container at W - 84. The
  // flexible left margin keeps both at the right edge when the width changes.
  btnSelectAll = textButton(core::Rect::make(W - 84 - 104, statusTop, 100, kRowHeight), "Select All", 15);
  btnSelectAll->setAutoresizingMask(ui::FlexibleLeftMargin);
  // The list type is written out because the pointers have different types, from which a bare
  // braced list could not deduce one.
  for (const auto& v :
       std::initializer_list<std::shared_ptr<ui::View>>{btnCancel, btnCamera, btnSelectAll, viewbtnImportContainer})
    viewTopBar->contentView()->addSubview(v);
  visualEffectSlideBar = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Dark,
                                                                core::Rect::make(0, 124 - kRowHeight, W, kRowHeight));
  visualEffectSlideBar->setAutoresizingMask(ui::FlexibleWidth);
  slideBarView = std::make_shared<ui::SlidingTitleBar>(core::Rect::make(0, 0, W, kRowHeight));
  slideBarView->setAutoresizingMask(ui::FlexibleWidth);
  visualEffectSlideBar->contentView()->addSubview(slideBarView);
  viewTopBar->contentView()->addSubview(visualEffectSlideBar);
  root->addSubview(viewTopBar);

  viewNoPhotos = std::make_shared<ui::View>(core::Rect::make(0, 124, W, H - 124 - 64));
  viewNoPhotos->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  viewNoPhotos->setHidden(true);
  // The two lines are placed around the middle: the first ends 2 points above it and the second
  // starts 2 points below.
  const double middle = viewNoPhotos->bounds().size.height / 2;
  lblNoPhotos1 = label(core::Rect::make(20, middle - 26, W - 40, 24), 17, ui::Color::whiteColor(), true);
  lblNoPhotos2 = label(core::Rect::make(20, middle + 2, W - 40, 20), 14, ui::Color{0.6, 0.6, 0.62, 1});
  viewNoPhotos->addSubview(lblNoPhotos1);
  viewNoPhotos->addSubview(lblNoPhotos2);
  root->addSubview(viewNoPhotos);

  // Opaque and as large as the root, so once shown it covers the pager, both bars and the empty
  // panel added before it.
  viewAccessContainer = std::make_shared<ui::View>(root->bounds());
  viewAccessContainer->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  viewAccessContainer->setBackgroundColor(kBackground);
  viewAccessContainer->setHidden(true);
  viewEffectContainer = std::make_shared<ui::View>(core::Rect::make(24, H / 2 - 110, W - 48, 220));
  // Flexible margins above and below share any change of height, so the 220-point card stays
  // centred.
  viewEffectContainer->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin | ui::FlexibleBottomMargin);
  const double cardWidth = W - 48;
  const ui::Color ink{0.11, 0.11, 0.12, 1}, grey{0.42, 0.42, 0.45, 1};
  lblAllowAccess1 = label(core::Rect::make(16, 30, cardWidth - 32, 24), 17, ink, true);
  lblAllowAccess2 = label(core::Rect::make(16, 66, cardWidth - 32, 20), 15, grey);
  lblAllowAccess3 = label(core::Rect::make(16, 88, cardWidth - 32, 20), 15, grey);
  btnAllowAccess = textButton(core::Rect::make(cardWidth / 2 - 80, 140, 160, 44), "Settings", 16);
  btnAllowAccess->setBackgroundColor(kAccent);
  btnAllowAccess->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{lblAllowAccess1, lblAllowAccess2,
                                                                        lblAllowAccess3, btnAllowAccess})
    viewEffectContainer->addSubview(v);
  viewAccessContainer->addSubview(viewEffectContainer);
  root->addSubview(viewAccessContainer);

  activityImageLoading = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  // Only the centre is set, and the four flexible margins keep it there when the root changes
  // size.
  activityImageLoading->setCenter({W / 2, H / 2});
  activityImageLoading->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                            ui::FlexibleBottomMargin);
  root->addSubview(activityImageLoading);

  // Added last so that it slides in over the top bar and not behind it.
  viewPhotoLimitationWarning = std::make_shared<LimitBanner>(core::Rect::make(0, 0, W, 64));
  viewPhotoLimitationWarning->setAutoresizingMask(ui::FlexibleWidth);
  root->addSubview(viewPhotoLimitationWarning);

  onTap(*addView, this, "btnDonePressed:", &SnapwellController::btnDonePressed);
  // A press on Done is followed from start to end. touchUp is bound to release inside, release
  // outside and cancellation, so that a touch which began with touchDown gets its counterpart
  // however it ends.
  onTap(*addView, this, "touchDown:", &SnapwellController::touchDown, ui::ControlEventTouchDown);
  onTap(*addView, this, "touchUp:", &SnapwellController::touchUp,
        ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside | ui::ControlEventTouchCancel);
  onTap(*btnCancel, this, "btnCancelPressed:", &SnapwellController::btnCancelPressed);
  onTap(*btnCamera, this, "btnCameraPressed:", &SnapwellController::btnCameraPressed);
  onTap(*btnSelectAll, this, "btnSelectAllPressed:", &SnapwellController::btnSelectAllPressed);
  onTap(*btnAllowAccess, this, "btnAllowAccess:", &SnapwellController::btnAllowAccessAction);
}

}  // namespace snapwell
