/*
 * Draws one textured quad into a destination texture per render pass. create() constructs the
 * drawer, then initialize() fills the quad's buffers and makes the pipeline; draw() passes its
 * arguments to encodePass(), which records and commits the commands. The float arrays feed the
 * buffers and also decide on nearest sampling, so change them through updateVertexInfo() or
 * loadQuad(), which keep both in step. A shader library that fails to load aborts the program,
 * while other failures are logged.
 */
#include "reelforge/compositor/basic_drawer.h"

#include <cstdlib>
#include <optional>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace reelforge {

std::shared_ptr<BasicDrawer> BasicDrawer::create(const std::string& vertexFunction,
                                                 const std::string& fragmentFunction) {
  // The constructor is protected, which std::make_shared cannot reach, hence the plain new.
  return made(std::shared_ptr<BasicDrawer>(new BasicDrawer()), vertexFunction, fragmentFunction);
}

BasicDrawer::BasicDrawer() : metalSharedItem_(MetalSharedItem::shared()) {}

std::string BasicDrawer::shaderLibraryFolder() { return core::Paths::bundle() + "/reelforge/shaders"; }

void BasicDrawer::initialize(const std::string& vertexFunction, const std::string& fragmentFunction) {
  // Set before the pipeline is built, which uses it as its label.
  functionNames_ = vertexFunction + " and " + fragmentFunction;
  generateVertexInfo();
  createPipeline(vertexFunction, fragmentFunction);
}

// Makes new buffers instead of writing into the old ones, which a pass committed without waiting
// may still be reading.
void BasicDrawer::generateVertexInfo() {
  vertexBuffer = metalSharedItem_->getBuffer(vertexData);
  textureBuffer = metalSharedItem_->getBuffer(textureData);
}

void BasicDrawer::updateVertexInfo(const std::vector<float>& newVertexData, const std::vector<float>& newTextureData) {
  vertexData = newVertexData;
  textureData = newTextureData;
  generateVertexInfo();
}

void BasicDrawer::loadQuad(const float* positions, const float* coordinates) {
  // A pointer that is not null must lead to 8 readable floats, four pairs in the order of the
  // strip's vertices.
  updateVertexInfo(positions ? std::vector<float>(positions, positions + 8) : vertexData,
                   coordinates ? std::vector<float>(coordinates, coordinates + 8) : textureData);
}

void BasicDrawer::createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction) {
  buildPipeline(vertexFunction, fragmentFunction, {});
}

void BasicDrawer::buildPipeline(const std::string& vertexFunction, const std::string& fragmentFunction,
                                const std::function<void(gpu::RenderPipelineDescriptor&)>& adjust) {
  auto device = metalSharedItem_->device;
  // Having no device is not fatal: pipelineState is left as it was and the caller carries on.
  if (!device) {
    core::log("No GPU device: the pipeline of {} and {} cannot be made", vertexFunction, fragmentFunction);
    return;
  }
  core::Error error;
  auto library = gpu::Library::load(shaderLibraryFolder(), &error);
  if (!library) {
    core::log("Could not load default library from specified bundle");
    core::log("{}", error.message);
    std::abort();
  }
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = functionNames_;
  descriptor.fragmentFunction = library->makeFunction(fragmentFunction);
  descriptor.vertexFunction = library->makeFunction(vertexFunction);
  descriptor.colorAttachments[0].pixelFormat = gpu::PixelFormat::BGRA8Unorm;
  for (const auto* name : {&vertexFunction, &fragmentFunction}) {
    // The names are told apart by address, not by text, so each function is checked even if both
    // arguments hold the same name.
    const auto& f = name == &vertexFunction ? descriptor.vertexFunction : descriptor.fragmentFunction;
    if (!f) {
      core::log("Shader function \"{}\" is not in the shader library {}", *name, shaderLibraryFolder());
      return;
    }
  }
  // Runs after the functions and pixel format are set and before the state is made, so a subclass
  // can override any of them.
  if (adjust) adjust(descriptor);
  pipelineState = device->makeRenderPipelineState(descriptor, &error);
  if (!pipelineState) core::log("{}", error.message);
}

void BasicDrawer::encodePass(const std::vector<std::shared_ptr<gpu::Texture>>& textures,
                             const std::shared_ptr<gpu::Texture>& destination,
                             const std::shared_ptr<gpu::Drawable>& drawable, bool clear,
                             const std::function<void(gpu::RenderCommandEncoder&)>& bind) {
  const auto& queue = metalSharedItem_->commandQueue;
  if (!queue || !destination) {
    // One flag serves this message and the one for a pass that drew nothing. It is never reset, so
    // a drawer logs only the first such case instead of repeating it for every frame.
    if (!reportedNoDraw_) core::log("Pass of {} skipped: no {}", functionNames_, queue ? "destination" : "GPU");
    reportedNoDraw_ = true;
    return;
  }
  auto commandBuffer = queue->makeCommandBuffer();
  gpu::RenderPassDescriptor pass;
  pass.colorAttachments[0].texture = destination;
  if (clear) {
    pass.colorAttachments[0].loadAction = gpu::LoadAction::Clear;
    pass.colorAttachments[0].clearColor = {0, 0, 0, 0};
  }
  auto encoder = commandBuffer->makeRenderCommandEncoder(pass);
  // Spanning the whole destination makes clip space from -1 to 1 cover it, whatever its size, so
  // the quad needs no change for a new target.
  encoder->setViewport(
      {0, 0, static_cast<double>(destination->width()), static_cast<double>(destination->height()), -1.0, 1.0});
  bool input = !textures.empty() && textures[0];
  if (pipelineState && input) {
    encoder->setRenderPipelineState(pipelineState);
    encoder->setVertexBuffer(vertexBuffer, 0, 0);
    encoder->setVertexBuffer(textureBuffer, 0, 1);
    encoder->setFragmentTexture(textures[0], 0);
    // A same-size pass that maps texel centres 1:1 reads each texel exactly: nearest gives the
    // same bytes as bilinear for a quarter of the reads. Scaled or fitted draws stay bilinear.
    if (readsInputAtOwnCoordinate() && textures[0]->width() == destination->width() &&
        textures[0]->height() == destination->height() && mapsTexelsOneToOne(vertexData, textureData))
      encoder->setFragmentSamplerFilter(gpu::SamplerFilter::Nearest, 0);
    // Comes after the shared bindings and before the draw, so a subclass can add its own or
    // replace one of these.
    if (bind) bind(*encoder);
    encoder->drawPrimitives(gpu::PrimitiveType::TriangleStrip, 0, 4);
  } else if (!reportedNoDraw_) {
    core::log("Pass of {} drew nothing: no {}", functionNames_, pipelineState ? "input texture" : "pipeline");
    reportedNoDraw_ = true;
  }
  encoder->endEncoding();
  commandBuffer->present(drawable);
  commandBuffer->commit();
}

// The default quad passes. Horizontally, position -1 goes with coordinate 0 and 1 with 1, which is
// straight; vertically, -1 goes with 1 and 1 with 0, which is mirrored at all four corners. The
// comparisons are exact, so a cropped coordinate such as 0.25 fails.
bool BasicDrawer::mapsTexelsOneToOne(const std::vector<float>& vertexData, const std::vector<float>& textureData) {
  if (vertexData.size() != 8 || textureData.size() != 8) return false;
  // Every corner of the quad at a corner of clip space, every texture coordinate at 0 or 1, and
  // each texture axis following its own position axis (straight or mirrored) at every corner.
  for (int axis = 0; axis < 2; ++axis) {
    // Empty until the first corner sets the direction, which the other three must repeat. A quad
    // turned by 90 degrees fails here: its u follows y, so along x one corner looks straight and
    // another mirrored.
    std::optional<bool> mirrored;
    for (int v = 0; v < 4; ++v) {
      // The values are interleaved pairs: the y of the last vertex is element 2 * 3 + 1 = 7.
      float p = vertexData[static_cast<size_t>(2 * v + axis)];
      float t = textureData[static_cast<size_t>(2 * v + axis)];
      if ((p != -1 && p != 1) || (t != 0 && t != 1)) return false;
      bool m = (p == 1) != (t == 1);
      if (mirrored && *mirrored != m) return false;
      mirrored = m;
    }
  }
  return true;
}

void BasicDrawer::draw(const std::vector<std::shared_ptr<gpu::Texture>>& texture,
                       const std::shared_ptr<gpu::Texture>& on, const std::shared_ptr<gpu::Drawable>& presentDrawble) {
  encodePass(texture, on, presentDrawble, true, {});
}

void BasicDrawer::adjustTextureCoordToMaintainImageAspectRatio(core::Size canvasSize, core::Size imageSize,
                                                               std::vector<float>& textureCoordinate) {
  float cw = static_cast<float>(canvasSize.width);
  float ch = static_cast<float>(canvasSize.height);
  float iw = static_cast<float>(imageSize.width);
  float ih = static_cast<float>(imageSize.height);
  float canvasRatio = cw / ch;
  float imageRatio = iw / ih;
  float sx = 1, sy = 1;
  if (!(imageRatio < canvasRatio)) {  // also when a ratio is not a number
    sx = (cw / ch) * (ih / iw);
  } else {
    // The image is narrower than the canvas, so rows are cropped: a 200 x 100 canvas with a 100 x
    // 100 image gives sy = 0.5 * 1 = 0.5, and v runs from 0.25 to 0.75.
    sy = (ch / cw) * (iw / ih);
  }
  // The order is bottom left, bottom right, top left, top right. The bottom corners get the larger
  // v because v is 0 at the top of the image.
  textureCoordinate = {0.5f - 0.5f * sx, 0.5f + 0.5f * sy, 0.5f + 0.5f * sx, 0.5f + 0.5f * sy,
                       0.5f - 0.5f * sx, 0.5f - 0.5f * sy, 0.5f + 0.5f * sx, 0.5f - 0.5f * sy};
}

}  // namespace reelforge
