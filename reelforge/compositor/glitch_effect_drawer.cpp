/*
 * Draws a picture through one numbered glitch look, chosen at creation by building the two shader
 * names from its index. `doGlitchEffect` stores the quad, the clear flag and the time in the
 * drawer and then calls `draw`, which hands time and slider to the fragment shader. A direct call
 * to `draw` uses whatever was stored last.
 */
#include "reelforge/compositor/glitch_effect_drawer.h"

namespace reelforge {

std::string GlitchEffectDrawer::vertexFunctionName(int64_t filterIndex) {
  return "glitch_filter_" + std::to_string(filterIndex) + "_vertex";
}

std::string GlitchEffectDrawer::fragmentFunctionName(int64_t filterIndex) {
  return "glitch_filter_" + std::to_string(filterIndex) + "_fragment";
}

std::shared_ptr<GlitchEffectDrawer> GlitchEffectDrawer::create(int64_t filterIndex) {
  return made(std::shared_ptr<GlitchEffectDrawer>(new GlitchEffectDrawer()), vertexFunctionName(filterIndex),
              fragmentFunctionName(filterIndex));
}

void GlitchEffectDrawer::doGlitchEffect(const float* vertexData, const float* textureData, bool clear,
                                        const std::shared_ptr<gpu::Texture>& inputTexture,
                                        const std::shared_ptr<gpu::Texture>& destinationTexture, float seconds) {
  loadQuad(vertexData, textureData);
  shouldClearBuffer = clear;
  // The shaders count in milliseconds: 1.5 seconds is stored as 1500.
  videoFrameTime = 1000.0f * seconds;
  draw({inputTexture}, destinationTexture, nullptr);
}

void GlitchEffectDrawer::draw(const std::vector<std::shared_ptr<gpu::Texture>>& texture,
                              const std::shared_ptr<gpu::Texture>& on,
                              const std::shared_ptr<gpu::Drawable>& presentDrawble) {
  // Copied into locals so that the encoding callback captures values and does not depend on the
  // drawer's fields.
  float time = videoFrameTime;
  float slider = effectSliderValue;
  encodePass(texture, on, presentDrawble, shouldClearBuffer, [time, slider](gpu::RenderCommandEncoder& e) {
    e.setFragmentBytes(&time, sizeof time, 0);
    e.setFragmentBytes(&slider, sizeof slider, 1);
  });
}

}  // namespace reelforge
