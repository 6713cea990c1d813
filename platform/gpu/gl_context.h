#pragma once

// GPU-thread internals shared by the files of this module. Nothing here is touched from any
// other thread.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpu/gpu.h"

namespace gpu::detail {

struct GLTexture {
  enum class Content {
    Undefined,  // nothing written yet
    RawBGRA,    // RGBA storage only: the backing buffer's bytes as they are, sampled through an R/B swizzle
    RGBA,       // holds real colours as drawn (in BGRA or RGBA storage)
  };
  GLuint texture = 0;
  GLuint framebuffer = 0;
  int width = 0;
  int height = 0;
  Content content = Content::Undefined;
  bool dirty = false;  // drawn into since its backing buffer was last written
  GLint filter = 0;    // GL_LINEAR or GL_NEAREST as last set; 0 before the first set
};

struct Binding {
  std::shared_ptr<Buffer> buffer;
  size_t offset = 0;
  std::shared_ptr<const std::vector<uint8_t>> bytes;

  const uint8_t* data() const;
  size_t length() const;
  bool empty() const { return !buffer && !bytes; }
};

struct DrawRecord {
  std::shared_ptr<RenderPipelineState> pipeline;
  Viewport viewport;
  bool hasViewport = false;
  std::array<Binding, RenderCommandEncoder::kMaxBindings> vertex;
  std::array<Binding, RenderCommandEncoder::kMaxBindings> fragment;
  std::array<std::shared_ptr<Texture>, RenderCommandEncoder::kMaxBindings> fragmentTextures;
  std::array<SamplerFilter, RenderCommandEncoder::kMaxBindings> fragmentFilters{};
  PrimitiveType primitive = PrimitiveType::TriangleStrip;
  int vertexStart = 0;
  int vertexCount = 0;
};

struct PassRecord {
  RenderPassColorAttachmentDescriptor attachment;
  std::vector<DrawRecord> draws;
};

struct Program {
  GLuint program = 0;
  struct Attribute {
    GLint location;
    int components;
  };
  struct Uniform {
    bool fragment;
    int index;
    GLint location;
    GLenum type;
    GLint arraySize;
  };
  struct Block {
    bool fragment;
    int index;
    GLuint binding;
    GLint size;
  };
  struct Sampler {
    int index;
    GLint location;
  };
  std::vector<Attribute> attributes;
  std::vector<Uniform> uniforms;
  std::vector<Block> blocks;
  std::vector<Sampler> samplers;
};

class Context {
public:
  bool open(std::string* reason, std::string* rendererName, int* maxTextureSize);
  void close();

  std::shared_ptr<Program> program(const std::string& vertexSource, const std::string& fragmentSource,
                                   std::string* log);
  void runPass(const PassRecord& pass);
  // Copies a region of the texture into memory as BGRA rows.
  bool read(Texture& texture, uint8_t* bytes, size_t bytesPerRow, Region region);
  // Writes what passes drew back into the backing pixel buffer, when there is something new.
  void writeBack(GLTexture& gl, const std::shared_ptr<media::PixelBuffer>& backing);
  void recycle(std::unique_ptr<GLTexture> gl);
  void finish() { glFinish(); }

private:
  GLTexture& ensure(Texture& texture);
  void prepareForSampling(Texture& texture);
  void prepareAsTarget(Texture& texture, LoadAction load);
  void upload(GLTexture& gl, const media::PixelBuffer& buffer, bool convert);
  void clear(GLTexture& gl);
  void readPixels(GLTexture& gl, uint8_t* bytes, size_t bytesPerRow, Region region);
  void bindConstants(const Program::Uniform& u, const Binding& b);

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  bool bgraRead_ = false;
  // Textures stored as BGRA: pixel buffers go in and come out as plain copies, with no per-pixel
  // conversion (reading BGRA from RGBA storage costs llvmpipe a full-frame conversion pass).
  bool bgraStorage_ = false;
  std::map<std::string, std::shared_ptr<Program>> programs_;
  std::map<std::pair<int, int>, std::vector<std::unique_ptr<GLTexture>>> pool_;
  std::array<GLuint, 2 * RenderCommandEncoder::kMaxBindings> uniformBuffers_{};
  GLuint currentProgram_ = 0;
};

}  // namespace gpu::detail
