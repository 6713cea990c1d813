/*
 * Renders composition frames into pixel buffers, either as the coloured clip with an optional AI
 * effect or as a person mask. For video, the clip goes through one colour pass (lookup table,
 * glitch or plain copy); when a mask frame and an effect are present, the result goes to a
 * temporary texture that the effect reads while drawing the output. Both render methods hold lock_
 * for the whole frame, so size changes wait for it. They flush the texture cache after drawing and
 * before they return.
 */
#include "reelforge/compositor/mrw_metal_renderer.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/media/pixel_buffer.h"
#include "reelforge/compositor/metal_resources.h"
#include "reelforge/compositor/metal_shared_item.h"
#include "reelforge/model/facade/mrw_video_composition_instruction.h"
#include "reelforge/model/rf_utils.h"

namespace reelforge {

namespace {

// The corners run bottom left, bottom right, top left, top right, as a triangle strip needs.
// Texture rows count downwards, so the bottom corners have the texture coordinate 1.
constexpr float kStandardVertices[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
constexpr float kStandardTexture[8] = {0, 1, 1, 1, 0, 0, 1, 0};

// Buffers have whole-number sizes while the render size is floating point, so the tolerance
// absorbs rounding only: a render width of 640.5 does not match a buffer of 640.
bool sameSize(const media::PixelBuffer& buffer, core::Size size) {
  return std::fabs(buffer.width() - size.width) <= 0.0001 && std::fabs(buffer.height() - size.height) <= 0.0001;
}

void standardQuad(TrackInfo& info) {
  QuadCoordinates vertices = info.vertexData;
  QuadCoordinates texture = info.textureData;
  RFUtils::setStandardVertexData(vertices, texture);
  info.vertexData = vertices;
  info.textureData = texture;
}

// A record of a real track always carries a quad; a zeroed one draws the whole frame.
void quadOf(const TrackInfo& info, const float*& vertices, const float*& texture) {
  // Only the vertices decide. The pointers handed back may point into info, which therefore has to
  // outlive the draw call.
  bool empty = true;
  for (float v : info.vertexData) empty = empty && v == 0.0f;
  vertices = empty ? kStandardVertices : info.vertexData.data();
  texture = empty ? kStandardTexture : info.textureData.data();
}

}  // namespace

std::shared_ptr<MRWMetalRenderer> MRWMetalRenderer::create() {
  std::shared_ptr<MRWMetalRenderer> renderer(new MRWMetalRenderer());
  renderer->resetRequiredThings();
  return renderer;
}

MRWMetalRenderer::~MRWMetalRenderer() { removeMetalResources(); }

void MRWMetalRenderer::resetRequiredThings() {
  setupOffscreenRenderContext();
  filterCategory = 0;
  filterIndex = 0;
  setCompositionRenderSize(DataController::sharedInstance()->getRenderSize());
  cacheFilterTextures();
  humanMaskDetector = std::make_shared<HumanDetector>();
  effectSelector = std::make_shared<EffectSelector>();
  mlArrayDrawer = MLArrayDraw::create();
  simplePassDrawer = SimplePassDrawer::create();
  // Cleared first so that a second reset does not append another set. A drawer's position is its
  // glitch number minus one, which is what colourPassFor returns.
  glitchEffectList.clear();
  for (int64_t i = 0; i < kGlitchFilterCount; ++i) glitchEffectList.push_back(GlitchEffectDrawer::create(i));
  lookupFilterDrawer = LookupFilterDrawer::create();
}

void MRWMetalRenderer::setupOffscreenRenderContext() {
  // The old cache goes first, so a failed creation leaves none, and both render methods then
  // return false instead of drawing through a stale one.
  videoTextureCacheMetal.reset();
  auto device = MetalSharedItem::shared()->device;
  if (device) videoTextureCacheMetal = gpu::TextureCache::create(device);
  if (!videoTextureCacheMetal) core::log("Error at CVMetalTextureCacheCreate...");
}

void MRWMetalRenderer::setCompositionRenderSize(core::Size size) {
  std::lock_guard guard(lock_);
  // The shared size is updated even when this renderer is bound to its own composition, but a size
  // below one pixel is not passed on.
  if (size.width >= 1 && size.height >= 1) MetalResources::sharedInstance()->setRenderSize(size);
  if (boundToComposition_) return;
  // Dropping the texture is enough: temporaryTexture builds one of the new size when a frame next
  // needs it.
  if (!(size == renderSize_)) temporary_.reset();
  renderSize_ = size;
}

void MRWMetalRenderer::bindCompositionRenderSize(core::Size size) {
  std::lock_guard guard(lock_);
  if (!(size == renderSize_)) temporary_.reset();
  renderSize_ = size;
  // From here on setCompositionRenderSize leaves this renderer's size alone; only another bind can
  // change it.
  boundToComposition_ = true;
}

core::Size MRWMetalRenderer::compositionRenderSize() const {
  std::lock_guard guard(lock_);
  return renderSize_;
}

void MRWMetalRenderer::cacheFilterTextures() { DataController::sharedInstance()->cacheFilterTextures(); }

// Each renderer keeps its own temporary texture: the shared one follows whichever renderer set
// the size last, and a preview and an export alive at once draw at different sizes.
std::shared_ptr<gpu::Texture> MRWMetalRenderer::temporaryTexture() {
  // Reads the size and the cached texture without locking, so the caller must hold lock_, as the
  // render methods do. If no texture could be made, the next call tries again.
  if (!temporary_ && renderSize_.width >= 1 && renderSize_.height >= 1) {
    temporary_ = MetalSharedItem::shared()->getTexture(renderSize_);
  }
  return temporary_;
}

int64_t MRWMetalRenderer::colourPassFor(bool hasLookupTexture, int64_t glitchNumber) {
  // A lookup texture wins over a glitch. The result is -2 for the lookup pass, -1 for a plain copy
  // and otherwise an index into glitchEffectList: glitch 3 gives 2, while 0 and 20 give -1.
  if (hasLookupTexture) return -2;
  if (glitchNumber < 1 || glitchNumber > kGlitchFilterCount) return -1;
  return glitchNumber - 1;
}

int32_t MRWMetalRenderer::effectFrameNumber(core::Time compositionTime) {
  // Effect sequences advance at 30 frames per second of composition time, whatever the video's own
  // rate: 2.5 s gives frame 75.
  float frames = static_cast<float>(compositionTime.seconds() * 30.0);
  return static_cast<int32_t>(std::round(frames));
}

void MRWMetalRenderer::drawPlainCopy(const std::shared_ptr<gpu::Texture>& input, const TrackInfo& info,
                                     const std::shared_ptr<gpu::Texture>& output) {
  const float* vertices = nullptr;
  const float* texture = nullptr;
  quadOf(info, vertices, texture);
  // Without an input the pass still clears the output, so no stale pool frame is handed on.
  simplePassDrawer->doSimplePass(vertices, texture, true, false, input, output);
}

bool MRWMetalRenderer::renderSingleVideoPixelBuffer(const std::shared_ptr<media::PixelBuffer>& output,
                                                    const media::AsynchronousVideoCompositionRequest& request) {
  // Held until the frame is finished, so the render size and the temporary texture cannot change
  // between the passes.
  std::lock_guard guard(lock_);
  if (!output || !videoTextureCacheMetal) return false;
  auto instruction =
      std::dynamic_pointer_cast<const MRWVideoCompositionInstruction>(request.videoCompositionInstruction());
  TrackInfo F = instruction ? instruction->foregroundTrackInfo() : TrackInfo{};
  TrackInfo M = instruction ? instruction->humanMaskTrackInfo() : TrackInfo{};
  // A track id of 0 means there is no such track. A request without one of our instructions has
  // two such records and ends up as a cleared frame.
  auto clipFrame = F.trackId != 0 ? request.sourceFrameByTrackID(F.trackId) : nullptr;
  auto maskFrame = M.trackId != 0 ? request.sourceFrameByTrackID(M.trackId) : nullptr;

  // One snapshot of what the main thread may change while this frame is drawn.
  const core::Size renderSize = renderSize_;
  auto resources = MetalResources::sharedInstance();
  const std::shared_ptr<gpu::Texture> lookupTexture = resources->getLookupTexture();
  // This value is process-wide, so it is set again for each frame before any effect drawer runs;
  // another renderer may have stored a different size since.
  VideoEditingConstants::setVideoRenderSize(renderSize);

  auto shared = MetalSharedItem::shared();
  auto O = shared->getTextureFrom(output, videoTextureCacheMetal);
  if (!O) return false;
  auto C = clipFrame ? shared->getTextureFrom(clipFrame, videoTextureCacheMetal) : nullptr;

  // On a size mismatch the clip is copied without colour or effect. The call still reports
  // success, because the buffer holds a complete picture.
  if (!sameSize(*output, renderSize)) {
    core::log("Crucial error: Destination pixel buffer dimension and dataController render dimension not same!!!!");
    drawPlainCopy(C, F, O);
    videoTextureCacheMetal->flush();
    return true;
  }
  // A gap in the clip track has nothing to colour, so the output is only cleared.
  if (!C) {
    drawPlainCopy(nullptr, F, O);
    videoTextureCacheMetal->flush();
    return true;
  }

  auto dc = DataController::sharedInstance();
  const int64_t glitch = dc->getGlitchFilterIndexForTrackInfo(F);
  // Decided from the lookup texture taken above, so clearing the filter during this frame cannot
  // leave the lookup pass without its image.
  const int64_t pass = colourPassFor(lookupTexture != nullptr, glitch);
  if (pass == -1 && glitch > kGlitchFilterCount)
    core::log("Glitch filter {} refused: the glitch filters are 1 to 19", glitch);

  core::Time offset = instruction ? instruction->compositionTimeOffset() : core::Time::zero();
  // The offset applies only to finding the effect range; the glitch time and the effect's frame
  // number use the request's own time.
  AIFilterTimeRange range = dc->getFilterInfoForTime(request.compositionTime() + offset);
  // An effect reads the coloured frame from the temporary texture and draws into the output;
  // without one the colour pass goes straight into the output, since a copy through the
  // temporary texture would change no pixel and cost a full-frame pass.
  const bool withEffect = maskFrame && range.effect > 0;
  std::shared_ptr<gpu::Texture> target = withEffect ? temporaryTexture() : O;
  // If the temporary texture could not be made, the colour pass draws into the output, and the
  // effect is then skipped below.
  if (!target) target = O;
  std::shared_ptr<gpu::Texture> V;
  if (pass == -2) {
    V = applyFilterOnTexture(C, F, lookupTexture, target);
  } else if (pass == -1) {
    V = applyNoneOnTexture(C, F, target);
  } else {
    V = applyGlitchOnTexture(C, F, static_cast<float>(request.compositionTime().seconds()), pass, target);
  }
  bool effectDrawn = false;
  // The effect reads V while drawing O, so they must be different textures; a pass cannot sample
  // the texture it renders to.
  if (withEffect && V && V != O) {
    auto K = shared->getTextureFrom(maskFrame, videoTextureCacheMetal);
    effectDrawn = drawAIEffect(range.effect, K, V, request.compositionTime(), O);
  }
  // A frame whose effect drew nothing still gets the coloured clip, never an undrawn buffer.
  if (!effectDrawn && V != O) {
    RenderPassParameters parameters;
    parameters.inputTexture = V;
    // The colour pass has already applied the clip's quad and reset F to the full frame, so this
    // copy does not place the clip a second time.
    parameters.trackInfo = F;
    parameters.outputSize = {static_cast<double>(output->width()), static_cast<double>(output->height())};
    parameters.outputTexture = O;
    if (instruction) parameters.timeRange = instruction->timeRange();
    doSimplePassingRender(parameters);
  }
  C.reset();
  // The cache writes the drawn pixels back once every pass has run: the frame is finished.
  videoTextureCacheMetal->flush();
  return true;
}

bool MRWMetalRenderer::drawAIEffect(int64_t effectNumber, const std::shared_ptr<gpu::Texture>& mask,
                                    const std::shared_ptr<gpu::Texture>& frame, core::Time compositionTime,
                                    const std::shared_ptr<gpu::Texture>& output) {
  // Returning false makes the caller copy the coloured frame to the output instead.
  if (!mask || !effectSelector) return false;
  // Effect numbers start at 1 and raw values at 0, so effect 1 is raw value 0.
  const EffectType type = EffectSelector::getTypeFromRawValue(effectNumber - 1);
  auto delegate = DataController::sharedInstance()->aiEffectsDownloadDelegate();
  auto model = delegate ? delegate->getImageUrl(EffectSelector::getNameFromEffectType(type)) : nullptr;
  std::shared_ptr<gpu::Texture> image1;
  std::shared_ptr<gpu::Texture> image2;
  if (model) {
    const int32_t frameNumber = effectFrameNumber(compositionTime);
    auto resources = MetalResources::sharedInstance();
    image1 = resources->getTextureForAiEffectImgSeq1(model->getPngSeqName(1), model->getPngSeqCount(1), frameNumber,
                                                     model->getResourceURL(1).path());
    // The second sequence runs on the same clock but starts at an offset that depends on the
    // effect. With an offset of 10, frame 75 asks for 85, which is then wrapped by that sequence's
    // own count.
    image2 = resources->getTextureForAiEffectImgSeq2(
        model->getPngSeqName(2), model->getPngSeqCount(2),
        frameNumber + static_cast<int32_t>(EffectSelector::getSeq2StartIdx(type)), model->getResourceURL(2).path());
  } else if (!reportedEffect_) {
    // Logged once per renderer, whichever effect came first, since the same message would
    // otherwise repeat for every frame.
    core::log("AI effect \"{}\" has no frames: the app does not know it", EffectSelector::getNameFromEffectType(type));
    reportedEffect_ = true;
  }
  // Without a model both images are null, and applyEffect decides whether anything was drawn.
  return effectSelector->applyEffect(rawValue(type), mask, frame, compositionTime, image1, image2, output);
}

bool MRWMetalRenderer::renderHumanMaskForPixelBuffer(const std::shared_ptr<media::PixelBuffer>& output,
                                                     const media::AsynchronousVideoCompositionRequest& request) {
  std::lock_guard guard(lock_);
  if (!output || !videoTextureCacheMetal) return false;
  auto instruction =
      std::dynamic_pointer_cast<const MRWVideoCompositionInstruction>(request.videoCompositionInstruction());
  TrackInfo F = instruction ? instruction->foregroundTrackInfo() : TrackInfo{};
  auto source = F.trackId != 0 ? request.sourceFrameByTrackID(F.trackId) : nullptr;
  if (!sameSize(*output, renderSize_)) {
    // The strips fill any target, so the mask is still drawn at the buffer's own size.
    core::log("Crucial error: Destination pixel buffer dimension and dataController render dimension not same!!!!");
  }
  auto O = MetalSharedItem::shared()->getTextureFrom(output, videoTextureCacheMetal);
  if (!O) return false;
  bool drawn = false;
  if (source) {
    // The callback captures drawn and O by reference, so it has to run before this call returns.
    // If no array arrives or the drawer refuses it, drawn stays false and the method reports
    // failure.
    humanMaskDetector->generateMaskImageUsingCoreML(
        source, F.trackOrientation, [&](const MLMultiArray& array) { drawn = mlArrayDrawer->draw(array, O); });
  } else {
    // An empty stretch of the clip track has nobody in it: an all-dark mask.
    drawPlainCopy(nullptr, F, O);
    drawn = true;
  }
  videoTextureCacheMetal->flush();
  if (!drawn) core::log("Person mask not drawn at {:.3f} s: no model output", request.compositionTime().seconds());
  return drawn;
}

// The colour passes share their set-up: the destination (or the temporary texture), the clip's
// quad, and the reset to the full-frame quad afterwards.
template <typename Draw>
std::shared_ptr<gpu::Texture> MRWMetalRenderer::drawColourPass(TrackInfo& info,
                                                               std::shared_ptr<gpu::Texture> destination, Draw&& draw) {
  // A null destination selects the temporary texture. The texture used is returned, so the caller
  // can compare it with the output to see whether another pass is needed.
  auto T = destination ? std::move(destination) : temporaryTexture();
  if (!T) return nullptr;
  const float* vertices = nullptr;
  const float* coordinates = nullptr;
  quadOf(info, vertices, coordinates);
  draw(vertices, coordinates, T);
  // The frame in T is now placed, and info is the caller's own record, so a later pass using it
  // covers the whole frame.
  standardQuad(info);
  return T;
}

std::shared_ptr<gpu::Texture> MRWMetalRenderer::applyNoneOnTexture(const std::shared_ptr<gpu::Texture>& texture,
                                                                   TrackInfo& info,
                                                                   std::shared_ptr<gpu::Texture> destination) {
  if (!texture) return nullptr;
  return drawColourPass(info, std::move(destination), [&](const float* v, const float* c, const auto& T) {
    simplePassDrawer->doSimplePass(v, c, true, false, texture, T);
  });
}

std::shared_ptr<gpu::Texture> MRWMetalRenderer::applyFilterOnTexture(const std::shared_ptr<gpu::Texture>& texture,
                                                                     TrackInfo& info,
                                                                     const std::shared_ptr<gpu::Texture>& lookupTexture,
                                                                     std::shared_ptr<gpu::Texture> destination) {
  if (!texture) return nullptr;
  return drawColourPass(info, std::move(destination), [&](const float* v, const float* c, const auto& T) {
    lookupFilterDrawer->doFilter(v, c, true, texture, lookupTexture, T);
  });
}

std::shared_ptr<gpu::Texture> MRWMetalRenderer::applyGlitchOnTexture(const std::shared_ptr<gpu::Texture>& texture,
                                                                     TrackInfo& info, float videoFrameTime,
                                                                     int64_t glitchFilter,
                                                                     std::shared_ptr<gpu::Texture> destination) {
  if (!texture) return nullptr;
  // The index counts from 0 here, unlike the glitch number in the track data. One outside the list
  // falls back to a plain copy, so the clip still reaches the destination.
  if (glitchFilter < 0 || glitchFilter >= static_cast<int64_t>(glitchEffectList.size())) {
    core::log("Glitch filter index {} refused", glitchFilter);
    return applyNoneOnTexture(texture, info, destination);
  }
  return drawColourPass(info, std::move(destination), [&](const float* v, const float* c, const auto& T) {
    glitchEffectList[static_cast<size_t>(glitchFilter)]->doGlitchEffect(v, c, true, texture, T, videoFrameTime);
  });
}

void MRWMetalRenderer::doSimplePassingRender(const RenderPassParameters& parameters) {
  // The quad is used as it stands, without the full-frame fallback of quadOf, so the caller must
  // supply a filled one.
  simplePassDrawer->doSimplePass(parameters.trackInfo.vertexData.data(), parameters.trackInfo.textureData.data(), true,
                                 false, parameters.inputTexture, parameters.outputTexture);
}

// GL work runs on the device's own thread whichever thread releases the cache, so the release
// needs no trip to the main thread (which may itself be waiting for this export).
void MRWMetalRenderer::removeMetalResources() {
  // Makes a repeated call harmless: the cache is released and logged once, and the destructor then
  // finds nothing left to do.
  if (!videoTextureCacheMetal) return;
  core::log("Release MRWMetalRenderer {}", static_cast<const void*>(this));
  videoTextureCacheMetal.reset();
}

}  // namespace reelforge
