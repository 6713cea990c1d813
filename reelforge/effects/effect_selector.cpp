/*
 * Turns an effect number into one draw call and gives the look-back effects their earlier frames.
 * A call to applyEffect first puts reduced copies of the frame and its mask into textureQueue,
 * then dispatch picks the drawer for the effect's type; the outline, echo and clone effects also
 * read older entries from that queue. Since the current frame is queued before drawing, position 1
 * in the history normally means the frame being drawn. A false result tells the caller that the
 * destination was not drawn. The static lookups between names, numbers and types use none of this
 * state.
 */
#include "reelforge/effects/effect_selector.h"

#include <utility>

#include "platform/core/log.h"
#include "reelforge/compositor/metal_resources.h"

namespace reelforge {

// The switch has no default, so a value cast from outside the enumerators reaches the empty result
// at the end. The spellings are repeated in getTypeFromEffectName's table, and a change in one
// place alone breaks the way back from name to type.
std::string_view effectTypeName(EffectType type) {
  switch (type) {
    case EffectType::polygon:
      return "Polygon";
    case EffectType::discoLight:
      return "Disco Light";
    case EffectType::outlines1:
      return "Outlines 1";
    case EffectType::outlines2:
      return "Outlines 2";
    case EffectType::pinkEcho:
      return "Pink Echo";
    case EffectType::clone:
      return "Clone";
    case EffectType::orbs1:
      return "Orbs1";
    case EffectType::orbs2:
      return "Orbs2";
    case EffectType::orbs3:
      return "Orbs3";
    case EffectType::orbs4:
      return "Orbs4";
    case EffectType::disco:
      return "Disco";
    case EffectType::colorful:
      return "Colorful";
    case EffectType::streak:
      return "Streak";
    case EffectType::goldGrain:
      return "Gold Grain";
    case EffectType::tunnel:
      return "Tunnel";
    case EffectType::juicy:
      return "Juicy";
    case EffectType::pinkGlow:
      return "Pink Glow";
    case EffectType::stars:
      return "Stars";
    case EffectType::goldRings:
      return "Gold Rings";
  }
  return "";
}

int64_t EffectSelector::getEffectCount() { return kEffectTypeCount; }

// Raw values run from 0 to 18 without gaps, so after clamping the cast lands on an enumerator.
// applyEffect does not come through here: it uses effectTypeFromRawValue, where 19 is refused
// instead of becoming goldRings.
EffectType EffectSelector::getTypeFromRawValue(int64_t n) {
  if (n < 0) return EffectType::polygon;
  if (n > kEffectTypeCount - 1) n = kEffectTypeCount - 1;
  return static_cast<EffectType>(n);
}

EffectType EffectSelector::getTypeFromEffectName(std::string_view name) {
  // Order matters only for readability: every name is distinct and matched whole.
  static constexpr std::pair<std::string_view, EffectType> kNames[] = {
      {"Polygon", EffectType::polygon},      {"Disco Light", EffectType::discoLight},
      {"Colorful", EffectType::colorful},    {"Streak", EffectType::streak},
      {"Outlines 1", EffectType::outlines1}, {"Outlines 2", EffectType::outlines2},
      {"Gold Rings", EffectType::goldRings}, {"Gold Grain", EffectType::goldGrain},
      {"Tunnel", EffectType::tunnel},        {"Orbs1", EffectType::orbs1},
      {"Orbs2", EffectType::orbs2},          {"Orbs3", EffectType::orbs3},
      {"Orbs4", EffectType::orbs4},          {"Juicy", EffectType::juicy},
      {"Pink Glow", EffectType::pinkGlow},   {"Disco", EffectType::disco},
      {"Stars", EffectType::stars},
  };
  for (const auto& [text, type] : kNames) {
    if (text == name) return type;
  }
  // A caller can't tell this fallback from a real match on "Polygon".
  return EffectType::polygon;
}

std::string EffectSelector::getNameFromEffectType(EffectType type) { return std::string(effectTypeName(type)); }

// Goes through the checked conversion rather than the clamping one, so 19 gives an empty string
// and not "Gold Rings".
std::string EffectSelector::getNameFromEffectType(int64_t raw) {
  auto type = effectTypeFromRawValue(raw);
  return type ? std::string(effectTypeName(*type)) : std::string();
}

int64_t EffectSelector::getSeq2StartIdx(EffectType type) {
  return (type == EffectType::outlines1 || type == EffectType::outlines2) ? 25 : 0;
}

EffectSelector::EffectSelector()
    : basicDrawer(BasicDrawer::create("basic_vertex", "basic_fragment")),
      sceneEffectsDrawer(SceneEffectsDrawer::create()),
      orbEffectsDrawer(OrbEffectsDrawer::create()),
      cloneEffectDrawer(CloneEffectDrawer::create()),
      pinkEchoEffectDrawer(PinkEchoDrawer::create()),
      pinkGlowEffectDrawer(PinkGlowEffectDrawer::create()),
      starsEffectDrawer(StarEffectDrawer::create()),
      outlineEffectsDrawer(OutlineEffectDrawer::create()),
      goldGrainEffectDrawer(GoldGrainEffectDrawer::create()),
      streakColorfulEffectDrawer(StreakColorfulDrawer::create()),
      discoEffectDrawer(DiscoEffectDrawer::create()) {}

EffectSelector::~EffectSelector() {
  core::log("deinit =>> Effect Selector...");
  clearQueue();
}

bool EffectSelector::applyEffect(int64_t effectName, const TexturePtr& mlMaskTexture,
                                 const TexturePtr& videoFrameTexture, core::Time frameTime,
                                 const TexturePtr& effectFrameTexture1, const TexturePtr& effectFrameTexture2,
                                 const TexturePtr& offScreenFrameBuffer) {
  // Queued before the number is checked, so a frame with an unknown effect or a missing image is
  // still there for a later look-back effect.
  addFrameToQueue(videoFrameTexture, mlMaskTexture, frameTime);
  auto type = effectTypeFromRawValue(effectName);
  if (!type) {
    core::log("NO Effect Selected for apply");
    return false;
  }
  return dispatch(*type, mlMaskTexture, videoFrameTexture, effectFrameTexture1, effectFrameTexture2,
                  offScreenFrameBuffer);
}

// Single-image families leave the switch by break when their image is missing and share the log
// line at the end; the two-image families log their own message and return at once.
bool EffectSelector::dispatch(EffectType type, const TexturePtr& mask, const TexturePtr& frame,
                              const TexturePtr& image1, const TexturePtr& image2, const TexturePtr& destination) {
  static constexpr const char* kImageMissing = "Effect Frame Texure not found...";
  switch (type) {
    case EffectType::polygon:
    case EffectType::discoLight:
    case EffectType::tunnel:
    case EffectType::juicy:
    case EffectType::goldRings:
      if (!image1) break;
      return sceneEffectsDrawer->drawEffect(mask, frame, image1, destination);
    case EffectType::outlines1:
    case EffectType::outlines2: {
      if (!image1 || !image2) {
        core::log("Effect Frame Texture not found");
        return false;
      }
      // Counting the current frame as 1, position 3 is two frames back. On the first frame the
      // lookup falls back to the only entry, so the effect draws with the present mask twice. It
      // is empty only if no frame could be copied yet, and then nothing is drawn.
      auto earlier = getPrevTextureAt(3);
      return earlier &&
             outlineEffectsDrawer->applyEffect(mask, earlier->maskTexture, frame, image1, image2, destination);
    }
    case EffectType::pinkEcho: {
      // Five frames before the current one; both the mask and the picture of that moment are used.
      auto earlier = getPrevTextureAt(6);
      return earlier &&
             pinkEchoEffectDrawer->drawEffect(mask, earlier->maskTexture, frame, earlier->frameTexture, destination);
    }
    case EffectType::clone: {
      auto first = getPrevTextureAt(6);
      // Position 12 is the oldest entry of a full history, so kHistoryLength must not fall below
      // 12 or this clone would trail by less. With 8 entries queued, the first clone reads slot 2
      // and the second falls back to slot 0.
      auto second = getPrevTextureAt(12);
      return first && second &&
             cloneEffectDrawer->drawEffect(mask, first->maskTexture, second->maskTexture, frame, first->frameTexture,
                                           second->frameTexture, destination);
    }
    case EffectType::orbs1:
    case EffectType::orbs2:
    case EffectType::orbs3:
    case EffectType::orbs4:
      if (!image1 || !image2) {
        core::log("Effect Frame Tex Back or Front not found...");
        return false;
      }
      return orbEffectsDrawer->drawEffect(mask, frame, image1, image2, destination);
    case EffectType::disco:
      if (!image1) break;
      return discoEffectDrawer->applyEffect(mask, frame, image1, destination);
    case EffectType::colorful:
    case EffectType::streak:
      if (!image1) break;
      return streakColorfulEffectDrawer->applyEffect(mask, frame, image1, destination);
    case EffectType::goldGrain:
      if (!image1) break;
      return goldGrainEffectDrawer->applyEffect(mask, frame, image1, destination);
    case EffectType::pinkGlow:
      if (!image1) break;
      return pinkGlowEffectDrawer->applyEffect(mask, frame, image1, destination);
    case EffectType::stars:
      if (!image1) break;
      return starsEffectDrawer->applyEffect(mask, frame, image1, destination);
  }
  core::log("{}", kImageMissing);
  return false;
}

// Draws the texture into one of the history size, so the queue holds this copy and not the
// caller's texture. Null means there was no source, no pipeline or no target texture.
TexturePtr EffectSelector::historyCopy(const TexturePtr& texture, core::Size size) {
  if (!texture || !basicDrawer->pipelineState) return nullptr;
  auto copy = MetalSharedItem::shared()->getTexture(size);
  if (copy) basicDrawer->draw({texture}, copy, nullptr);
  return copy;
}

void EffectSelector::addFrameToQueue(const TexturePtr& frameTexture, const TexturePtr& maskTexture,
                                     core::Time frameTime) {
  // Read anew for each frame, so entries queued before and after a change of render size can
  // differ in size.
  const core::Size size = VideoEditingConstants::getSmallerRenderSize();
  auto frameCopy = historyCopy(frameTexture, size);
  auto maskCopy = historyCopy(maskTexture, size);
  if (!frameCopy || !maskCopy) {
    // The frame is drawn without joining the history; the entries before it stay usable.
    core::log("Frame at {:.3f} s left out of the effect history: no copy could be made", frameTime.seconds());
    return;
  }
  ExTextureInfo entry(maskCopy, frameCopy, frameTime);
  // Must run before the enqueue: clearing afterwards would throw away the new frame too. It also
  // runs only once both copies exist, so a failed copy leaves the queue untouched.
  validateTextureQueue(frameTime);
  textureQueue.enqueue(std::move(entry));
  // One removal is enough, because each call adds at most one entry.
  if (textureQueue.size() > kHistoryLength) deleteLastFrame();
}

// Compares the new time with the oldest entry only, and empties the queue when the span no longer
// fits twelve frames at 30 per second.
void EffectSelector::validateTextureQueue(core::Time currentFrameTime) {
  auto oldest = textureQueue.head();
  if (!oldest) return;
  const core::Time o = oldest->frameTime;
  // The comparison is strict. With frames 0 to 11 queued, frame 12 gives 12/30 < 12/30, which is
  // false, so the history stays; frame 13 clears it. A time equal to the oldest passes both tests,
  // so rendering a frame twice keeps the history.
  if (o + core::Time::make(12, 30) < currentFrameTime) {
    clearQueue();
  } else if (currentFrameTime < o) {
    clearQueue();
  }
}

// Slot 0 is the oldest and slot n - 1 the newest, so position k is slot n - k. With 12 entries,
// position 6 is slot 6; with 3 entries, 3 - 6 is negative and the oldest is returned. Positions
// start at 1, since 0 would ask for slot n, one past the newest.
std::optional<ExTextureInfo> EffectSelector::getPrevTextureAt(int64_t index) const {
  const int64_t n = textureQueue.size();
  return n - index < 0 ? textureQueue.head() : textureQueue.valueAt(n - index);
}

// "Last" here is the oldest entry, the one at the head of the queue.
void EffectSelector::deleteLastFrame() { textureQueue.dequeue(); }

void EffectSelector::clearQueue() {
  while (!textureQueue.isEmpty()) deleteLastFrame();
}

}  // namespace reelforge
