#include "app/clip-editor/ai_effect_panel.h"

#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {
constexpr int kTimelineTag = 1;
constexpr int kPickerTag = 2;
constexpr double kPickerHeight = EffectCollectionView::kTileSize.height + 28;
}  // namespace

void AiEffectPanel::registerNib() {
  if (ui::Nib::exists(kNib)) return;
  ui::Nib::registerNib(kNib, [](ui::ViewController*) -> std::vector<std::shared_ptr<ui::View>> {
    const double width = 375;
    auto root = std::make_shared<ui::View>(core::Rect{0, 0, width, kTimelineHeight + kPickerHeight + 8});
    auto timeline = TimelineView::make({0, 4, width, kTimelineHeight});
    timeline->setAutoresizingMask(ui::FlexibleWidth);
    timeline->setTag(kTimelineTag);
    auto picker = EffectCollectionView::make({0, 4 + kTimelineHeight + 4, width, kPickerHeight});
    picker->setAutoresizingMask(ui::FlexibleWidth);
    picker->setTag(kPickerTag);
    root->addSubview(timeline);
    root->addSubview(picker);
    return {root};
  });
}

std::shared_ptr<AiEffectPanel> AiEffectPanel::make(const core::Rect& frame) {
  auto panel = std::make_shared<AiEffectPanel>(frame);
  panel->awakeFromNib();
  return panel;
}

void AiEffectPanel::awakeFromNib() {
  ui::View::awakeFromNib();
  registerNib();
  auto views = ui::Nib::instantiate(kNib);
  view = views.empty() ? std::make_shared<ui::View>() : views.front();
  timeline = std::dynamic_pointer_cast<TimelineView>(view->viewWithTag(kTimelineTag));
  effectCV = std::dynamic_pointer_cast<EffectCollectionView>(view->viewWithTag(kPickerTag));
  auto self = std::static_pointer_cast<AiEffectPanel>(shared_from_this());
  if (auto picker = effectCV.lock())
    picker->effectCVDelegateForTimeline = std::static_pointer_cast<EffectCVDelegate>(self);
  if (auto line = timeline.lock()) line->aiEffectPanelDelegate = std::static_pointer_cast<TimelineViewDelegate2>(self);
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
