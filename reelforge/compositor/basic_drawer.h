#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/gpu/gpu.h"
#include "reelforge/compositor/metal_shared_item.h"

namespace reelforge {

// The base of every GPU pass: one pipeline from a named vertex and fragment function of the
// shader library, and one quad (four vertices as a triangle strip) drawn from an input texture
// into a destination texture.
//
// Binding contract: vertex buffer 0 = the quad's positions (x, y), vertex buffer 1 = its
// texture coordinates (u, v; v = 0 at the top of the image), fragment texture 0 = the first
// input, colour attachment 0 = the destination (BGRA8Unorm).
//
// Drawers are made through create() (or a subclass's own factory), which runs initialize() after
// construction so that replaced generateVertexInfo() and createPipeline() take effect.
class BasicDrawer {
public:
  static std::shared_ptr<BasicDrawer> create(const std::string& vertexFunction, const std::string& fragmentFunction);
  virtual ~BasicDrawer() = default;

  std::vector<float> vertexData{-1, -1, 1, -1, -1, 1, 1, 1};
  std::vector<float> textureData{0, 1, 1, 1, 0, 0, 1, 0};
  std::shared_ptr<gpu::Buffer> vertexBuffer;
  std::shared_ptr<gpu::Buffer> textureBuffer;
  std::shared_ptr<gpu::RenderPipelineState> pipelineState;
  const std::shared_ptr<MetalSharedItem>& metalSharedItem() const { return metalSharedItem_; }

  virtual void initialize(const std::string& vertexFunction, const std::string& fragmentFunction);
  // New GPU buffers holding vertexData and textureData.
  virtual void generateVertexInfo();
  virtual void updateVertexInfo(const std::vector<float>& vertexData, const std::vector<float>& textureData);
  // Builds pipelineState. A shader library that cannot be loaded stops the program; a function
  // that is missing or does not compile leaves the drawer without a pipeline (logged).
  virtual void createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction);
  // Clears the destination to transparent black and draws the first texture over the quad;
  // commits without waiting.
  virtual void draw(const std::vector<std::shared_ptr<gpu::Texture>>& texture, const std::shared_ptr<gpu::Texture>& on,
                    const std::shared_ptr<gpu::Drawable>& presentDrawble = nullptr);

  // Texture coordinates that fill the canvas with the image's centre (aspect fill, centred
  // crop), in the vertex order of vertexData; computed in 32-bit floats.
  static void adjustTextureCoordToMaintainImageAspectRatio(core::Size canvasSize, core::Size imageSize,
                                                           std::vector<float>& textureCoordinate);

  // Whether a quad covers the whole target with the whole texture, straight or mirrored per
  // axis, so that a texture of the target's size is read texel for texel.
  static bool mapsTexelsOneToOne(const std::vector<float>& vertexData, const std::vector<float>& textureData);

  // Where the shader library is read from: <bundle>/reelforge/shaders.
  static std::string shaderLibraryFolder();

protected:
  BasicDrawer();
  // Whether the fragment function reads its input only at the fragment's own texture coordinate
  // (no offsets into neighbouring texels); only then may a same-size pass sample nearest.
  virtual bool readsInputAtOwnCoordinate() const { return true; }
  template <class T>
  static std::shared_ptr<T> made(std::shared_ptr<T> drawer, const std::string& vertexFunction,
                                 const std::string& fragmentFunction) {
    drawer->initialize(vertexFunction, fragmentFunction);
    return drawer;
  }
  // One render pass of this drawer's quad: a new command buffer on the shared queue, the
  // destination as colour attachment 0 (cleared to transparent black when clear is true), the
  // viewport of the whole destination, the pipeline, buffers 0 and 1 and the first input at
  // fragment texture 0, then `bind` for a subclass's further bindings; four vertices as a
  // triangle strip; commit without waiting. Without a pipeline or an input nothing is drawn, but
  // the destination is still cleared, so no undefined frame is handed on.
  void encodePass(const std::vector<std::shared_ptr<gpu::Texture>>& textures,
                  const std::shared_ptr<gpu::Texture>& destination, const std::shared_ptr<gpu::Drawable>& drawable,
                  bool clear, const std::function<void(gpu::RenderCommandEncoder&)>& bind);

  // What createPipeline() does, with a chance to change the descriptor (blending, for drawers
  // that replace createPipeline()) before the pipeline is made.
  void buildPipeline(const std::string& vertexFunction, const std::string& fragmentFunction,
                     const std::function<void(gpu::RenderPipelineDescriptor&)>& adjust);
  // Copies two arrays of 8 floats (positions, texture coordinates) into the quad and rebuilds its
  // buffers; a missing array keeps that part of the current quad.
  void loadQuad(const float* vertexData, const float* textureData);

  std::string functionNames_;  // for messages

private:
  std::shared_ptr<MetalSharedItem> metalSharedItem_;
  bool reportedNoDraw_ = false;
};

}  // namespace reelforge
