/*
 * Builds the picker's tile and keeps its badges in step with the record it shows. The registered
 * nib builds the subviews and hands the cell weak references to them; the content view keeps them
 * alive. setModel stores a record, draws it through updateUI and then listens for download
 * updates. Each update moves the ring while the transfer runs and otherwise goes back through
 * updateUI, which works out both badges again from the record.
 */
#include "app/clip-editor/effect_collection_view_cell.h"

#include "app/services/app_bundle.h"
#include "app/services/mrw_color.h"
#include "platform/core/log.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {
constexpr double kWidth = 65, kHeight = 85, kLabelHeight = 20;
}

void EffectCollectionViewCell::registerNib() {
  // A repeated call leaves the first registration in place.
  if (ui::Nib::exists(kNib)) return;
  ui::Nib::registerNib(kNib, [](ui::ViewController*) -> std::vector<std::shared_ptr<ui::View>> {
    auto cell = std::make_shared<EffectCollectionViewCell>();
    cell->setFrame({0, 0, kWidth, kHeight});
    auto image = std::make_shared<ui::ImageView>(core::Rect{0, 0, kWidth, kHeight - kLabelHeight});
    image->setContentMode(ui::ContentMode::ScaleAspectFill);
    image->setClipsToBounds(true);
    auto label = std::make_shared<ui::Label>(core::Rect{0, kHeight - kLabelHeight, kWidth, kLabelHeight});
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::systemFont(11, ui::FontWeight::Medium));
    auto cloud = std::make_shared<ui::ImageView>(core::Rect{kWidth - 22, 2, 20, 20});
    cloud->setImage(AppBundle::image("effect_cloud"));
    cloud->setHidden(true);
    // Centred in the 65 x 65 preview above the label: (65 - 30) / 2 puts its corner at 17.5, 17.5.
    auto ring = std::make_shared<ui::RoundProgressView>(
        core::Rect{(kWidth - 30) / 2, (kHeight - kLabelHeight - 30) / 2, 30, 30});
    ring->setLineWidth(3);
    ring->setTrackColor(ui::Color::white(1.0, 0.4));
    ring->setHidden(true);
    // The cloud and ring come after the image so that they draw on top of it.
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{image, label, cloud, ring})
      cell->contentView()->addSubview(v);
    cell->imgView = image;
    cell->lblTitle = label;
    cell->imgCloud = cloud;
    cell->progressView = ring;
    return {cell};
  });
}

void EffectCollectionViewCell::awakeFromNib() {
  ui::CollectionViewCell::awakeFromNib();
  layer()->setBorderWidth(0.5);
  layer()->setBorderColor(colorWithHexaValue("C7C7C9", 1.0));
  setCornerRadius(7.5);
  setClipsToBounds(true);
}

void EffectCollectionViewCell::setModel(std::shared_ptr<AIEffectViewModel> model) {
  model_ = std::move(model);
  updateUI();
  // Built-in and installed effects have no download to follow, so they register nothing.
  if (!model_ || !model_->isDownloadable || model_->isInstalled()) return;
  // The record keeps this callback and the cell keeps the record, so a strong capture would tie
  // the two in a cycle.
  std::weak_ptr<EffectCollectionViewCell> weakSelf =
      std::static_pointer_cast<EffectCollectionViewCell>(shared_from_this());
  model_->observeDownloadUpdate([weakSelf] {
    auto self = weakSelf.lock();
    // Reads the record held now: after reuse, a late call from an earlier record redraws the
    // tile's present state.
    if (!self || !self->model_) return;
    if (self->model_->isDownloadRunning())
      self->showDownloadProgress(self->model_->currentDownloadProgress.load());
    else
      self->updateUI();
  });
}

void EffectCollectionViewCell::updateUI() {
  auto ring = progressView.lock();
  auto cloud = imgCloud.lock();
  // Hidden first because a reused cell may still show the ring of its last record; a running
  // download reveals it again below.
  if (ring) ring->setHidden(true);
  if (!model_) {
    if (cloud) cloud->setHidden(true);
    return;
  }
  bool running = model_->isDownloadRunning();
  if (running) showDownloadProgress(model_->currentDownloadProgress.load());
  if (cloud) cloud->setHidden(true);
  if (cloud && model_->isDownloadable) cloud->setHidden(running || model_->isInstalled());
}

void EffectCollectionViewCell::showDownloadProgress(double fraction) {
  if (auto ring = progressView.lock()) {
    ring->setHidden(false);
    ring->setProgress(fraction, false);
  }
  if (auto cloud = imgCloud.lock()) cloud->setHidden(true);
  auto archive = model_ && model_->downloadURL ? model_->downloadURL->lastPathComponent() : std::string();
  core::log("Theme download progress {} {}", archive, fraction);
}

void EffectCollectionViewCell::setSelectedStyle(bool selected) {
  auto label = lblTitle.lock();
  if (!label) return;
  auto light = colorWithHexaValue("EFF0F2", 1.0);
  label->setBackgroundColor(selected ? ui::Color::blackColor() : light);
  label->setTextColor(selected ? light : ui::Color::blackColor());
}

}  // namespace sonvelle
