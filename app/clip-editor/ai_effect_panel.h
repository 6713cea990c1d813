#pragma once

#include <memory>

#include "app/clip-editor/effect_collection_view.h"
#include "app/clip-editor/effect_cv_delegate.h"
#include "app/clip-editor/timeline_view.h"
#include "app/clip-editor/timeline_view_delegates.h"

namespace sonvelle {

// The AI tool's panel (nib "AiEffectPanel"): the effect timeline above the effect picker. A
// reset in the picker clears the timeline; the timeline's first band enables the reset button.
class AiEffectPanel : public ui::View, public EffectCVDelegate, public TimelineViewDelegate2 {
public:
  static constexpr const char* kNib = "AiEffectPanel";
  static constexpr double kTimelineHeight = 75;
  static void registerNib();
  static std::shared_ptr<AiEffectPanel> make(const core::Rect& frame);
  explicit AiEffectPanel(const core::Rect& frame) : ui::View(frame) {}

  std::shared_ptr<ui::View> view;
  std::weak_ptr<TimelineView> timeline;
  std::weak_ptr<EffectCollectionView> effectCV;

  void awakeFromNib() override;
  // The mask exists: the tiles' previews start moving.
  void maskGenerationFinished();
  void resetTimeline() override;
  void activateResetButton() override;
  void deactivateResetButton() override;
};

}  // namespace sonvelle
