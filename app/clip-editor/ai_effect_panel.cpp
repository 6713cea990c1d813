#include "app/clip-editor/ai_effect_panel.h"

#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {
constexpr double kPickerHeight = EffectCollectionView::kTileSize.height + 28;
}  // namespace

// The nib holds the layout's root only: the timeline and the picker are made by the panel once
// the nib is loaded, since loading sends awakeFromNib to every view in it and each of the two
// sets itself up there.
void AiEffectPanel::registerNib() {
  if (ui::Nib::exists(kNib)) return;
  ui::Nib::registerNib(kNib, [](ui::ViewController*) -> std::vector<std::shared_ptr<ui::View>> {
    return {std::make_shared<ui::View>(core::Rect{0, 0, 375, kTimelineHeight + kPickerHeight + 8})};
  });
}

std::shared_ptr<AiEffectPanel> AiEffectPanel::make(const core::Rect& frame) {
  auto panel = std::make_shared<AiEffectPanel>(frame);
  panel->awakeFromNib();
  return panel;
}

void AiEffectPanel::awakeFromNib() {
  ui::View::awakeFromNib();
  if (view) return;
  registerNib();
  auto views = ui::Nib::instantiate(kNib);
  view = views.empty() ? std::make_shared<ui::View>(core::Rect{0, 0, 375, 200}) : views.front();
  const double width = view->bounds().size.width;
  auto line = TimelineView::make({0, 4, width, kTimelineHeight});
  line->setAutoresizingMask(ui::FlexibleWidth);
  auto picker = EffectCollectionView::make({0, 4 + kTimelineHeight + 4, width, kPickerHeight});
  picker->setAutoresizingMask(ui::FlexibleWidth);
  view->addSubview(line);
  view->addSubview(picker);
  timeline = line;
  effectCV = picker;
  auto self = std::static_pointer_cast<AiEffectPanel>(shared_from_this());
  picker->effectCVDelegateForTimeline = std::static_pointer_cast<EffectCVDelegate>(self);
  line->aiEffectPanelDelegate = std::static_pointer_cast<TimelineViewDelegate2>(self);
  view->setFrame(bounds());
  view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  addSubview(view);
}

void AiEffectPanel::maskGenerationFinished() {
  auto picker = effectCV.lock();
  if (!picker) return;
  picker->isMaskGenerated = true;
  picker->startGifAnimations();
}

void AiEffectPanel::resetTimeline() {
  if (auto line = timeline.lock()) line->removeAllColorsFromTimeline();
}

void AiEffectPanel::activateResetButton() {
  if (auto picker = effectCV.lock()) picker->enableResetButton();
}

void AiEffectPanel::deactivateResetButton() {
  if (auto picker = effectCV.lock()) picker->disableResetButton();
}

}  // namespace sonvelle
