/*
 * Turns a mask into white shapes on one or more outputs, with one pass for each output.
 * encodeMaskPass and encodeGrowthPasses pack their parameters into bind callbacks and hand them to
 * encodeRouted, which decides whether the passes read the mask itself or a thresholded copy at the
 * outputs' size. encodeOwnPass then encodes each single pass. The copy is used only after
 * addGridVariant has built both helper drawers.
 */
#include "reelforge/effects/mask_pass_drawer.h"

#include <algorithm>
#include <cmath>

#include "reelforge/compositor/metal_resources.h"

namespace reelforge {

const float MaskPassDrawer::kTapDirections[24][2] = {
    {1.0f, 0.0f},         {0.9659258f, 0.2588190f},   {0.8660254f, 0.5f},   {0.7071068f, 0.7071068f},
    {0.5f, 0.8660254f},   {0.2588190f, 0.9659258f},   {0.0f, 1.0f},         {-0.2588190f, 0.9659258f},
    {-0.5f, 0.8660254f},  {-0.7071068f, 0.7071068f},  {-0.8660254f, 0.5f},  {-0.9659258f, 0.2588190f},
    {-1.0f, 0.0f},        {-0.9659258f, -0.2588190f}, {-0.8660254f, -0.5f}, {-0.7071068f, -0.7071068f},
    {-0.5f, -0.8660254f}, {-0.2588190f, -0.9659258f}, {0.0f, -1.0f},        {0.2588190f, -0.9659258f},
    {0.5f, -0.8660254f},  {0.7071068f, -0.7071068f},  {0.8660254f, -0.5f},  {0.9659258f, -0.2588190f}};

void MaskPassDrawer::createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction) {
  buildPipeline(vertexFunction, fragmentFunction, enableSourceOverBlending);
}

std::vector<float> MaskPassDrawer::growthTaps(double increment, core::Size grid, const TapWeight& weight) {
  // Worked out once per pass rather than at every fragment, in 32-bit floats as a shader would.
  const float r = static_cast<float>(increment);
  const float pu = 1.0f / static_cast<float>(grid.width), pv = 1.0f / static_cast<float>(grid.height);
  std::vector<float> taps;
  taps.reserve(48 * 4);
  for (int ring = 1; ring <= 4; ++ring) {
    // Rounds to whole pixels: increment 5 gives ring radii 1, 3, 4 and 5, and increment 12 gives
    // 3, 6, 9 and 12.
    const float radius = std::floor(r * static_cast<float>(ring) / 4.0f + 0.5f);
    for (int k = 0; k < 12; ++k) {
      const float* d = kTapDirections[2 * k + (ring & 1)];
      // floor(v + 0.5) takes halves upward for negative offsets too. With increment 12, ring 4 and
      // k = 1 read entry 2, and (10.39, 6.0) becomes (10, 6).
      const float x = std::floor(radius * d[0] + 0.5f), y = std::floor(radius * d[1] + 0.5f);
      taps.insert(taps.end(), {x * pu, y * pv, weight(ring, x, y), 0.0f});
    }
  }
  return taps;
}

// The helpers are plain MaskPassDrawers without helpers of their own; encodeRouted calls their
// encodeOwnPass directly, so routing never nests.
void MaskPassDrawer::addGridVariant(const std::string& vertexFunction, const std::string& fragmentFunction) {
  threshold_ = made(std::shared_ptr<MaskPassDrawer>(new MaskPassDrawer()), vertexFunction, "maskThreshold_fragment");
  onGrid_ = made(std::shared_ptr<MaskPassDrawer>(new MaskPassDrawer()), vertexFunction, fragmentFunction);
}

bool MaskPassDrawer::encodeMaskPass(const TexturePtr& input, const TexturePtr& output,
                                    std::initializer_list<double> values) {
  const std::vector<float> floats(values.begin(), values.end());
  // The callback holds floats by reference, so it must not be kept beyond this call.
  return encodeRouted(input, {{output, [&](gpu::RenderCommandEncoder& encoder) {
                                 for (size_t i = 0; i < floats.size(); ++i)
                                   encoder.setFragmentBytes(&floats[i], sizeof(float), static_cast<int>(i));
                               }}});
}

bool MaskPassDrawer::encodeGrowthPasses(const TexturePtr& input, core::Size grid, const std::vector<Growth>& growths) {
  std::vector<std::vector<float>> taps;
  // The callbacks keep pointers to elements of taps; without this reserve a later push_back could
  // reallocate and leave them dangling.
  taps.reserve(growths.size());
  std::vector<Target> targets;
  for (const auto& growth : growths) {
    taps.push_back(growthTaps(growth.increment, grid, growth.weight));
    const auto* data = &taps.back();
    targets.push_back({growth.output, [data](gpu::RenderCommandEncoder& encoder) {
                         encoder.setFragmentBytes(data->data(), data->size() * sizeof(float), 0);
                       }});
  }
  return encodeRouted(input, targets);
}

bool MaskPassDrawer::encodeRouted(const TexturePtr& input, const std::vector<Target>& targets) {
  if (targets.empty()) return false;
  const auto& first = targets.front().output;
  // One thresholded grid serves all targets, so it is used only when every output exists and has
  // the first one's size.
  const bool sameOutputs = std::all_of(targets.begin(), targets.end(), [&](const Target& t) {
    return t.output && first && t.output->width() == first->width() && t.output->height() == first->height();
  });
  const bool otherSize =
      input && sameOutputs && (input->width() != first->width() || input->height() != first->height());
  TexturePtr grid;
  if (otherSize && threshold_ && threshold_->pipelineState && onGrid_ && onGrid_->pipelineState) {
    // The threshold pass stores the strength in red (white at that alpha over a cleared target),
    // which is what the variant reads; without a grid texture the passes read the mask itself.
    grid = metalSharedItem()->getTexture(
        core::Size{static_cast<double>(first->width()), static_cast<double>(first->height())});
    if (grid && !threshold_->encodeOwnPass(input, grid, {})) return false;
  }
  bool drew = true;
  for (const auto& target : targets) {
    // The encode call stands left of && drew, so a failed target does not keep the later ones from
    // being drawn, yet the result stays false.
    drew = (grid ? onGrid_->encodeOwnPass(grid, target.output, target.bind)
                 : encodeOwnPass(input, target.output, target.bind)) &&
           drew;
  }
  return drew;
}

// True means the guards passed and the pass was handed to encodePass.
bool MaskPassDrawer::encodeOwnPass(const TexturePtr& input, const TexturePtr& output, const Bind& bind) {
  if (!pipelineState || !metalSharedItem()->commandQueue || !input || !output) return false;
  encodePass({input}, output, nullptr, true, bind);
  return true;
}

}  // namespace reelforge
