#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/core/time.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/texture_cache.h"
#include "platform/media/video_composition.h"
#include "reelforge/compositor/glitch_effect_drawer.h"
#include "reelforge/compositor/human_detector.h"
#include "reelforge/compositor/lookup_filter_drawer.h"
#include "reelforge/compositor/ml_array_draw.h"
#include "reelforge/compositor/simple_pass_drawer.h"
#include "reelforge/effects/effect_selector.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/facade/track_info.h"

namespace reelforge {

// What the final copy pass reads: the input, the record's quad and the output.
struct RenderPassParameters {
  std::shared_ptr<gpu::Texture> inputTexture;
  std::shared_ptr<gpu::Texture> secondTexture;  // always none
  TrackInfo trackInfo;
  TrackInfo secondTrackInfo;  // always zeroed
  float tweenFactor = 0;
  uint64_t flags = 0;
  core::Size outputSize{};
  std::shared_ptr<gpu::Texture> outputTexture;
  core::TimeRange timeRange{};
};

// Draws one output frame of a composition request: in video mode the clip coloured by the
// lookup-table filter, its glitch filter or a plain copy; in person-mask mode the clip's mask.
// A frame method returns only once the frame is in the output buffer's memory.
class MRWMetalRenderer : public CompositionRenderer {
public:
  static std::shared_ptr<MRWMetalRenderer> create();
  ~MRWMetalRenderer() override;

  static constexpr int64_t kGlitchFilterCount = 19;

  std::shared_ptr<gpu::TextureCache> videoTextureCacheMetal;
  int64_t filterCategory = 0;  // not read
  int64_t filterIndex = 0;     // not read
  std::shared_ptr<HumanDetector> humanMaskDetector;
  std::shared_ptr<MLArrayDraw> mlArrayDrawer;
  std::shared_ptr<EffectSelector> effectSelector;
  std::vector<std::shared_ptr<GlitchEffectDrawer>> glitchEffectList;
  std::shared_ptr<SimplePassDrawer> simplePassDrawer;
  std::shared_ptr<LookupFilterDrawer> lookupFilterDrawer;

  void resetRequiredThings();
  void setupOffscreenRenderContext();
  // The render size pushed by the facade: the shared resources' size, and this renderer's own
  // until its compositor binds it to its composition.
  void setCompositionRenderSize(core::Size size) override;
  // The render size of the compositor's own composition (its render context); later pushes of
  // the facade, meant for a newer composition, no longer change what this renderer draws at.
  void bindCompositionRenderSize(core::Size size);
  core::Size compositionRenderSize() const;
  void cacheFilterTextures() override;

  // False when the frame could not be drawn at all (no output texture, or no mask for a frame in
  // person-mask mode): the caller must not hand the buffer on as a frame.
  bool renderSingleVideoPixelBuffer(const std::shared_ptr<media::PixelBuffer>& output,
                                    const media::AsynchronousVideoCompositionRequest& request);
  bool renderHumanMaskForPixelBuffer(const std::shared_ptr<media::PixelBuffer>& output,
                                     const media::AsynchronousVideoCompositionRequest& request);

  // Colour passes: draw the texture over the record's quad into `destination` (the temporary
  // texture when none is given), then give the record the standard quad; return what was drawn into.
  template <typename Draw>
  std::shared_ptr<gpu::Texture> drawColourPass(TrackInfo& info, std::shared_ptr<gpu::Texture> destination, Draw&& draw);
  std::shared_ptr<gpu::Texture> applyNoneOnTexture(const std::shared_ptr<gpu::Texture>& texture, TrackInfo& info,
                                                   std::shared_ptr<gpu::Texture> destination = nullptr);
  std::shared_ptr<gpu::Texture> applyFilterOnTexture(const std::shared_ptr<gpu::Texture>& texture, TrackInfo& info,
                                                     const std::shared_ptr<gpu::Texture>& lookupTexture,
                                                     std::shared_ptr<gpu::Texture> destination = nullptr);
  // glitchFilter is the drawer index 0...18; any other index is refused (none).
  std::shared_ptr<gpu::Texture> applyGlitchOnTexture(const std::shared_ptr<gpu::Texture>& texture, TrackInfo& info,
                                                     float videoFrameTime, int64_t glitchFilter,
                                                     std::shared_ptr<gpu::Texture> destination = nullptr);
  void doSimplePassingRender(const RenderPassParameters& parameters);
  void removeMetalResources();

  // Which colour pass a frame gets: -2 lookup table, -1 plain copy, else the glitch drawer index.
  static int64_t colourPassFor(bool hasLookupTexture, int64_t glitchNumber);
  // The AI effect's frame number at a composition time: seconds x 30, halves away from zero.
  static int32_t effectFrameNumber(core::Time compositionTime);

protected:
  MRWMetalRenderer() = default;

private:
  std::shared_ptr<gpu::Texture> temporaryTexture();
  // The AI effect of range number effectNumber (>= 1) over the coloured frame into the output,
  // with its images at the composition time; false when nothing was drawn.
  bool drawAIEffect(int64_t effectNumber, const std::shared_ptr<gpu::Texture>& mask,
                    const std::shared_ptr<gpu::Texture>& frame, core::Time compositionTime,
                    const std::shared_ptr<gpu::Texture>& output);
  void drawPlainCopy(const std::shared_ptr<gpu::Texture>& input, const TrackInfo& info,
                     const std::shared_ptr<gpu::Texture>& output);

  mutable std::mutex lock_;  // one frame at a time; size changes wait for the frame
  core::Size renderSize_{};
  bool boundToComposition_ = false;
  std::shared_ptr<gpu::Texture> temporary_;  // this renderer's own, of renderSize_
  bool reportedEffect_ = false;              // an effect without frames is logged once
};

}  // namespace reelforge
