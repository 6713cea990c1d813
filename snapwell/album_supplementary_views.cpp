/*
 * Builds the album grid's header and footer in code, each with fixed starting frames. The controls
 * carry tags because the functions return just the outer view, and whoever fills in texts or
 * actions has to find them by number. Nothing is wired up here.
 */
#include "snapwell/album_supplementary_views.h"

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "snapwell/bundle_image.h"

namespace snapwell {

namespace {
// A starting width; the footer's parts have resizing masks and follow when the grid gives it
// another one.
constexpr double kFooterWidth = 375;
}

std::shared_ptr<ui::CollectionReusableView> makeAlbumHeaderView() {
  auto header = std::make_shared<ui::CollectionReusableView>(core::Rect::make(0, 0, kFooterWidth, 44));
  auto camera = ui::Button::buttonWithType(ui::ButtonType::Custom);
  camera->setFrame(core::Rect::make(0, 0, 44, 44));
  camera->setImage(mrw_imageWithName("picker_camera"), ui::ControlStateNormal);
  camera->setTag(101);
  header->addSubview(camera);
  return header;
}

std::shared_ptr<ui::CollectionReusableView> makeAlbumFooterView() {
  auto footer = std::make_shared<ui::CollectionReusableView>(core::Rect::make(0, 0, kFooterWidth, 96));
  auto counts = std::make_shared<ui::Label>(core::Rect::make(0, 8, kFooterWidth, 20));
  counts->setTag(101);
  counts->setAutoresizingMask(ui::FlexibleWidth);
  counts->setTextAlignment(ui::TextAlignment::Center);
  counts->setTextColor(ui::Color{0.6, 0.6, 0.62, 1});
  counts->setFont(ui::Font::systemFont(14));
  footer->addSubview(counts);

  auto notice = std::make_shared<ui::View>(core::Rect::make(0, 36, kFooterWidth, 52));
  notice->setTag(102);
  notice->setAutoresizingMask(ui::FlexibleWidth);
  auto settings = ui::Button::buttonWithType(ui::ButtonType::Custom);
  // 375 / 2 - 70 puts the 140-wide button at 117.5, the middle; the two flexible margins keep it
  // centred as the notice widens.
  settings->setFrame(core::Rect::make(kFooterWidth / 2 - 70, 6, 140, 40));
  settings->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  settings->setTag(103);
  settings->setTitle("Settings", ui::ControlStateNormal);
  settings->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
  settings->setBackgroundColor(ui::Color{217 / 255.0, 95 / 255.0, 33 / 255.0, 1});
  notice->addSubview(settings);
  footer->addSubview(notice);
  return footer;
}

}  // namespace snapwell
