#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/time.h"
#include "platform/gpu/gpu.h"
#include "reelforge/effects/clone_effect_drawer.h"
#include "reelforge/effects/disco_effect_drawer.h"
#include "reelforge/effects/effect_type.h"
#include "reelforge/effects/ex_texture_info.h"
#include "reelforge/effects/gold_grain_effect_drawer.h"
#include "reelforge/effects/orb_effects_drawer.h"
#include "reelforge/effects/outline_effect_drawer.h"
#include "reelforge/effects/pink_echo_drawer.h"
#include "reelforge/effects/pink_glow_effect_drawer.h"
#include "reelforge/effects/queue.h"
#include "reelforge/effects/scene_effects_drawer.h"
#include "reelforge/effects/star_effect_drawer.h"
#include "reelforge/effects/streak_colorful_drawer.h"

namespace reelforge {

// The renderer's one entry for drawing an AI effect: it keeps a short history of earlier frames
// (for the effects that look back) and hands each frame to the drawer of the effect's family.
// The mapping between effect names, numbers and types needs no instance.
class EffectSelector {
public:
  // Builds every drawer's pipelines; call where the GPU may be used.
  EffectSelector();
  ~EffectSelector();
  EffectSelector(const EffectSelector&) = delete;
  EffectSelector& operator=(const EffectSelector&) = delete;

  static constexpr int64_t kHistoryLength = 12;

  static int64_t getEffectCount();
  // Clamped into 0...18: above 18 gives goldRings, and a negative number gives polygon.
  static EffectType getTypeFromRawValue(int64_t n);
  // Whole-text, case-sensitive match; an unknown name (and "Pink Echo", "Clone") gives polygon.
  static EffectType getTypeFromEffectName(std::string_view name);
  static std::string getNameFromEffectType(EffectType type);
  // The integer form: a number outside 0...18 gives "".
  static std::string getNameFromEffectType(int64_t raw);
  // Frame-number offset of the effect's second image sequence.
  static int64_t getSeq2StartIdx(EffectType type);

  // Adds the frame to the history, then draws the effect (raw value 0...18) into the destination.
  // Answers whether the effect was drawn; when not (an unknown number, a missing image, a drawer
  // without its GPU objects) the destination must be filled by the caller.
  bool applyEffect(int64_t effectName, const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                   core::Time frameTime, const TexturePtr& effectFrameTexture1, const TexturePtr& effectFrameTexture2,
                   const TexturePtr& offScreenFrameBuffer);

  // The history entry k places back (1 = the current frame); the oldest one when the history is
  // shorter. Empty only before the first frame.
  std::optional<ExTextureInfo> getPrevTextureAt(int64_t index) const;
  int64_t historySize() const { return textureQueue.size(); }

  std::shared_ptr<BasicDrawer> basicDrawer;
  std::shared_ptr<SceneEffectsDrawer> sceneEffectsDrawer;
  std::shared_ptr<OrbEffectsDrawer> orbEffectsDrawer;
  std::shared_ptr<CloneEffectDrawer> cloneEffectDrawer;
  std::shared_ptr<PinkEchoDrawer> pinkEchoEffectDrawer;
  std::shared_ptr<PinkGlowEffectDrawer> pinkGlowEffectDrawer;
  std::shared_ptr<StarEffectDrawer> starsEffectDrawer;
  std::shared_ptr<OutlineEffectDrawer> outlineEffectsDrawer;
  std::shared_ptr<GoldGrainEffectDrawer> goldGrainEffectDrawer;
  std::shared_ptr<StreakColorfulDrawer> streakColorfulEffectDrawer;
  std::shared_ptr<DiscoEffectDrawer> discoEffectDrawer;

private:
  void addFrameToQueue(const TexturePtr& frameTexture, const TexturePtr& maskTexture, core::Time frameTime);
  void validateTextureQueue(core::Time currentFrameTime);
  void deleteLastFrame();
  void clearQueue();
  // A copy of the texture at the history size; none when it cannot be made.
  TexturePtr historyCopy(const TexturePtr& texture, core::Size size);
  bool dispatch(EffectType type, const TexturePtr& mask, const TexturePtr& frame, const TexturePtr& image1,
                const TexturePtr& image2, const TexturePtr& destination);

  Queue<ExTextureInfo> textureQueue;
};

}  // namespace reelforge
