#pragma once

// The GPU layer: one device whose OpenGL ES 3 context lives on its own thread, command queues
// and command buffers that carry render passes to that thread in commit order, textures,
// buffers, a library of named shader functions and render pipelines made from them.
//
// Conventions:
// - Every GL call happens on the device's GPU thread; everything here may be used from any
//   thread, and no call blocks except the ones that say so.
// - Row 0 is the top of the image in every texture and buffer. Vertex functions flip y once
//   (gl_Position.y = -y), so normalised device y = +1 is row 0.
// - Textures hold 8-bit colour: stored BGRA where the driver can render into that (uploads and
//   read-backs are then plain copies), else RGBA, with BGRA pixel memory swizzled on the way.
//
// Shader binding contract (GLSL ES 3.00), by name:
// - vertex buffer N bound as per-vertex data: the attribute at layout(location = N);
// - vertex/fragment buffer or bytes N bound as constants: a uniform named vertexBufferN /
//   fragmentBufferN (float, int, bool and vector types, their arrays, mat4; 8-byte integers
//   are narrowed to int), or a std140 uniform block named VertexBufferN / FragmentBufferN;
// - fragment texture N: the sampler2D uniform fragmentTextureN.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/error.h"

namespace media {
class PixelBuffer;
}

namespace gpu {

class Device;
class CommandQueue;
class CommandBuffer;
class RenderCommandEncoder;
class Texture;
class Buffer;
class Library;
class Function;
class RenderPipelineState;
class TextureCache;

namespace detail {
struct GLTexture;
struct Program;
struct PassRecord;
struct DrawRecord;
class Context;
}  // namespace detail

enum class PixelFormat { BGRA8Unorm };
enum class LoadAction { DontCare, Load, Clear };
enum class StoreAction { DontCare, Store };
enum class PrimitiveType { Point, Line, LineStrip, Triangle, TriangleStrip };
// How a fragment texture is sampled. Linear by default; Nearest for a pass whose input has the
// target's size and maps texel centres 1:1, where it gives the same bytes for less work.
enum class SamplerFilter { Linear, Nearest };
enum class FunctionType { Vertex, Fragment };
enum class BlendOperation { Add, Subtract, ReverseSubtract, Min, Max };
enum class BlendFactor {
  Zero,
  One,
  SourceColor,
  OneMinusSourceColor,
  SourceAlpha,
  OneMinusSourceAlpha,
  DestinationColor,
  OneMinusDestinationColor,
  DestinationAlpha,
  OneMinusDestinationAlpha
};

namespace TextureUsage {
constexpr uint32_t ShaderRead = 1;
constexpr uint32_t ShaderWrite = 2;
constexpr uint32_t RenderTarget = 4;
}  // namespace TextureUsage

struct ClearColor {
  double red = 0, green = 0, blue = 0, alpha = 0;
};

// Origin at the top left of the target, in pixels.
struct Viewport {
  double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};

struct Region {
  int x = 0, y = 0, width = 0, height = 0;
};

// A 4 x 4 matrix of 32-bit floats, column after column.
struct Matrix4f {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct TextureDescriptor {
  PixelFormat pixelFormat = PixelFormat::BGRA8Unorm;
  int width = 0;
  int height = 0;
  uint32_t usage = TextureUsage::ShaderRead;

  static TextureDescriptor texture2D(PixelFormat format, int width, int height) {
    return {format, width, height, TextureUsage::ShaderRead};
  }
};

// Something shown on screen once the command buffer that presents it has completed.
class Drawable {
public:
  virtual ~Drawable() = default;
  virtual void present() = 0;
};

// Bytes shared between the CPU and the GPU. The GPU reads them when a command buffer that uses
// the buffer runs, so a change after commit may or may not be seen; drawers make new buffers.
class Buffer {
public:
  size_t length() const { return bytes_.size(); }
  void* contents() { return bytes_.data(); }
  const void* contents() const { return bytes_.data(); }

private:
  friend class Device;
  explicit Buffer(size_t length) : bytes_(length) {}
  std::vector<uint8_t> bytes_;
};

class Texture {
public:
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  PixelFormat pixelFormat() const { return format_; }
  uint32_t usage() const { return usage_; }
  // The pixel buffer whose memory this texture stands for (textures of a texture cache).
  const std::shared_ptr<media::PixelBuffer>& pixelBuffer() const { return backing_; }

  // Copies a region as BGRA rows into memory, after every command buffer committed before this
  // call has run. Blocks. False for a region outside the texture or a lost device.
  bool getBytes(void* bytes, size_t bytesPerRow, Region region) const;

private:
  friend class Device;
  friend class TextureCache;
  friend class detail::Context;
  Texture(std::shared_ptr<Device> device, int width, int height, PixelFormat format, uint32_t usage,
          std::shared_ptr<media::PixelBuffer> backing);
  std::shared_ptr<Device> device_;
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::BGRA8Unorm;
  uint32_t usage_ = TextureUsage::ShaderRead;
  std::shared_ptr<media::PixelBuffer> backing_;
  std::unique_ptr<detail::GLTexture> gl_;  // touched only on the GPU thread
};

class Function {
public:
  const std::string& name() const { return name_; }
  FunctionType functionType() const { return type_; }
  const std::string& source() const { return source_; }  // complete GLSL ES source

private:
  friend class Library;
  Function(std::string name, FunctionType type, std::string source)
      : name_(std::move(name)), type_(type), source_(std::move(source)) {}
  std::string name_;
  FunctionType type_;
  std::string source_;
};

// Named shader functions read from the *.glsl files of one folder. A file is split into sections
// by marker lines:
//   //@ common                 text put in front of every function of this file
//   //@ common vertex          ... of every vertex function (likewise "common fragment")
//   //@ vertex NAME [NAME...]  a vertex function (one body may carry several names)
//   //@ fragment NAME [...]    a fragment function
// Each function becomes "#version 300 es", default precisions, the file's common texts and its
// body. A name defined twice keeps its first definition.
class Library {
public:
  // Null with an error when the folder cannot be read or holds no function.
  static std::shared_ptr<Library> load(const std::string& folder, core::Error* error = nullptr);
  // Parses the text of one file (for tests and for libraries built in memory).
  static std::shared_ptr<Library> fromSource(const std::string& text, core::Error* error = nullptr);

  std::shared_ptr<Function> makeFunction(const std::string& name) const;  // null when missing
  std::vector<std::string> functionNames() const;

private:
  void addFile(const std::string& text);
  std::map<std::string, std::shared_ptr<Function>> functions_;
};

struct RenderPipelineColorAttachmentDescriptor {
  PixelFormat pixelFormat = PixelFormat::BGRA8Unorm;
  bool blendingEnabled = false;
  BlendOperation rgbBlendOperation = BlendOperation::Add;
  BlendOperation alphaBlendOperation = BlendOperation::Add;
  BlendFactor sourceRGBBlendFactor = BlendFactor::One;
  BlendFactor sourceAlphaBlendFactor = BlendFactor::One;
  BlendFactor destinationRGBBlendFactor = BlendFactor::Zero;
  BlendFactor destinationAlphaBlendFactor = BlendFactor::Zero;
};

struct RenderPipelineDescriptor {
  std::string label;
  std::shared_ptr<Function> vertexFunction;
  std::shared_ptr<Function> fragmentFunction;
  std::array<RenderPipelineColorAttachmentDescriptor, 1> colorAttachments;
};

class RenderPipelineState {
public:
  const std::string& label() const { return label_; }

private:
  friend class Device;
  friend class detail::Context;
  std::string label_;
  std::shared_ptr<detail::Program> program_;  // owned by the GPU thread's program cache
  RenderPipelineColorAttachmentDescriptor blend_;
};

struct RenderPassColorAttachmentDescriptor {
  std::shared_ptr<Texture> texture;
  LoadAction loadAction = LoadAction::Load;  // this platform's default keeps the contents
  StoreAction storeAction = StoreAction::Store;
  ClearColor clearColor;
};

struct RenderPassDescriptor {
  std::array<RenderPassColorAttachmentDescriptor, 1> colorAttachments;
};

// Records the draws of one render pass; endEncoding() hands them to the command buffer.
class RenderCommandEncoder {
public:
  ~RenderCommandEncoder();
  void setViewport(const Viewport& viewport);
  void setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state);
  void setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, int index);
  void setVertexBytes(const void* bytes, size_t length, int index);
  void setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, int index);
  void setFragmentBytes(const void* bytes, size_t length, int index);
  void setFragmentTexture(const std::shared_ptr<Texture>& texture, int index);
  void setFragmentSamplerFilter(SamplerFilter filter, int index);
  void drawPrimitives(PrimitiveType type, int vertexStart, int vertexCount);
  void endEncoding();

  static constexpr int kMaxBindings = 8;

private:
  friend class CommandBuffer;
  RenderCommandEncoder(CommandBuffer* owner, const RenderPassDescriptor& descriptor);
  CommandBuffer* owner_ = nullptr;
  std::unique_ptr<detail::PassRecord> pass_;
  std::unique_ptr<detail::DrawRecord> state_;
};

enum class CommandBufferStatus { NotEnqueued, Committed, Scheduled, Completed, Error };

class CommandBuffer : public std::enable_shared_from_this<CommandBuffer> {
public:
  using Handler = std::function<void(CommandBuffer&)>;
  ~CommandBuffer();

  // One encoder at a time; null when the pass has no target texture.
  std::shared_ptr<RenderCommandEncoder> makeRenderCommandEncoder(const RenderPassDescriptor& descriptor);
  // Runs on the GPU thread once the buffer's work has finished; must not wait for the GPU.
  void addCompletedHandler(Handler handler);
  void present(const std::shared_ptr<Drawable>& drawable);
  // Work that runs on the GPU thread at this point of the buffer (readbacks, uploads).
  void addGPUWork(std::function<void()> work);
  void commit();
  void waitUntilCompleted();  // blocks until the work has finished on the GPU
  CommandBufferStatus status() const { return status_.load(); }

private:
  friend class CommandQueue;
  friend class RenderCommandEncoder;
  friend class Device;
  explicit CommandBuffer(std::shared_ptr<Device> device) : device_(std::move(device)) {}
  void markCompleted();
  std::shared_ptr<Device> device_;
  std::vector<std::function<void(detail::Context&)>> ops_;
  std::vector<Handler> handlers_;
  std::atomic<CommandBufferStatus> status_{CommandBufferStatus::NotEnqueued};
  std::atomic<bool> waiting_{false};
  std::mutex mutex_;
  std::condition_variable completed_;
};

// All queues of a device run on its one GPU thread, so every command buffer of the process
// runs in commit order.
class CommandQueue {
public:
  std::shared_ptr<CommandBuffer> makeCommandBuffer();

private:
  friend class Device;
  explicit CommandQueue(std::shared_ptr<Device> device) : device_(std::move(device)) {}
  std::shared_ptr<Device> device_;
};

class Device : public std::enable_shared_from_this<Device> {
public:
  // The process's device, made on first use: a headless EGL display (the surfaceless Mesa
  // platform, else the first EGL device), OpenGL ES 3.x. Null, with the reason logged, when no
  // such display or context can be made.
  static std::shared_ptr<Device> systemDefault();
  ~Device();

  const std::string& name() const { return name_; }  // the GL renderer string
  std::shared_ptr<CommandQueue> makeCommandQueue();
  std::shared_ptr<Buffer> makeBuffer(const void* bytes, size_t length);  // null for 0 bytes
  std::shared_ptr<Buffer> makeBuffer(size_t length);
  // Null (and logged) for a zero or negative size, or one beyond the GL limit.
  std::shared_ptr<Texture> makeTexture(const TextureDescriptor& descriptor);
  // Compiles and links on the GPU thread; blocks. Null with the compiler's message on failure.
  std::shared_ptr<RenderPipelineState> makeRenderPipelineState(const RenderPipelineDescriptor& descriptor,
                                                               core::Error* error = nullptr);
  int maxTextureSize() const { return maxTextureSize_; }

  // Runs a task on the GPU thread after everything committed before it, and waits for it.
  // False when the device has stopped.
  bool runSync(const std::function<void()>& task);

private:
  friend class CommandBuffer;
  friend class Texture;
  friend class TextureCache;
  struct Private {};

public:
  explicit Device(Private);

private:
  bool start(std::string* reason);
  void shutdown();
  void threadMain(std::promise<std::string>* started);
  void post(std::function<void()> task);
  void enqueue(const std::shared_ptr<CommandBuffer>& buffer);
  void finishPending();

  std::string name_;
  int maxTextureSize_ = 0;
  std::unique_ptr<detail::Context> context_;  // GPU thread only
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  bool stopped_ = false;
  std::vector<std::shared_ptr<CommandBuffer>> pending_;  // run, not yet known finished (GPU thread)
};

}  // namespace gpu
