/*
 * Runs GL work on one thread and lets other threads hand it tasks through a queue guarded by the
 * device mutex. An encoder records draws with a copy of their state; ending it adds the pass to
 * its command buffer, so encoding must end before commit. Commit queues the buffer, and the GPU
 * thread runs its steps in order and keeps it pending until a finish, after which its handlers run
 * and waiters wake. Once shutdown starts, new tasks are refused, but those already queued still
 * run.
 */
#include <cstdlib>
#include <cstring>

#include "platform/core/log.h"
#include "platform/gpu/gl_context.h"
#include "platform/gpu/gpu.h"
#include "platform/media/pixel_buffer.h"

namespace gpu {

namespace {
// How many command buffers may run before the GPU thread waits for them to finish, so that
// completion handlers are not held back for long under a steady stream of passes.
constexpr size_t kMaxUnfinished = 4;
// True only on the thread running threadMain; runSync and shutdown test it so that thread does not
// wait for itself.
thread_local bool onGPUThread = false;
Device* theDevice = nullptr;
}  // namespace

// ---- Texture

Texture::Texture(std::shared_ptr<Device> device, int width, int height, PixelFormat format, uint32_t usage,
                 std::shared_ptr<media::PixelBuffer> backing)
    : device_(std::move(device)),
      width_(width),
      height_(height),
      format_(format),
      usage_(usage),
      backing_(std::move(backing)) {}

// The GL texture is given up on the GPU thread, in a task that also keeps the device and backing
// alive. It moves into a shared_ptr because std::function needs a copyable callable. Pixels are
// written back before the texture is recycled.
Texture::~Texture() {
  if (gl_ && device_)
    device_->post(
        [gl = std::shared_ptr<detail::GLTexture>(std::move(gl_)), backing = backing_, device = device_]() mutable {
          device->context_->writeBack(*gl, backing);
          device->context_->recycle(std::make_unique<detail::GLTexture>(*gl));
        });
}

// Rejects an empty region or one outside the texture, and rows that are too short: a region 10
// wide needs at least 40 bytes per row. Blocks until the GPU thread has read; false if the device
// has stopped.
bool Texture::getBytes(void* bytes, size_t bytesPerRow, Region region) const {
  if (!bytes || region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0 ||
      region.x + region.width > width_ || region.y + region.height > height_ ||
      bytesPerRow < 4 * static_cast<size_t>(region.width) || bytesPerRow % 4 != 0) {
    return false;
  }
  bool ok = false;
  auto* self = const_cast<Texture*>(this);
  bool ran =
      device_->runSync([&] { ok = device_->context_->read(*self, static_cast<uint8_t*>(bytes), bytesPerRow, region); });
  return ran && ok;
}

// ---- Device

Device::Device(Private) {}

Device::~Device() { shutdown(); }

// The thread runs the tasks still queued before it ends, and join waits for that. A second call
// finds nothing to join. On the GPU thread the join is skipped, since a thread cannot join itself.
void Device::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable() && !onGPUThread) thread_.join();
}

std::shared_ptr<Device> Device::systemDefault() {
  // The device lives as long as the process: textures and buffers may be released by other
  // static objects at exit. The GPU thread is stopped, after running what is left, at exit.
  static std::shared_ptr<Device> device = [] {
    auto d = std::shared_ptr<Device>(new Device(Private{}), [](Device*) {});
    std::string reason;
    if (!d->start(&reason)) {
      core::log("No GPU device: {}", reason);
      // The static keeps this null, so a failed start is not tried again.
      return std::shared_ptr<Device>();
    }
    theDevice = d.get();
    std::atexit([] { theDevice->shutdown(); });
    return d;
  }();
  return device;
}

// Waits until threadMain has opened the context or failed; an empty string means success. name_
// and maxTextureSize_ are therefore set before the device is handed out.
bool Device::start(std::string* reason) {
  std::promise<std::string> started;
  auto result = started.get_future();
  thread_ = std::thread([this, &started] { threadMain(&started); });
  *reason = result.get();
  if (!reason->empty()) {
    thread_.join();
    return false;
  }
  return true;
}

void Device::threadMain(std::promise<std::string>* started) {
  onGPUThread = true;
  // The context is opened, used and closed on this thread, because a GL context is current on one
  // thread at a time.
  context_ = std::make_unique<detail::Context>();
  std::string reason;
  if (!context_->open(&reason, &name_, &maxTextureSize_)) {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    started->set_value(reason.empty() ? "unknown EGL failure" : reason);
    return;
  }
  started->set_value("");
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) break;  // stopping, with nothing left to do
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    bool idle;
    {
      std::lock_guard lock(mutex_);
      idle = tasks_.empty();
    }
    // Reached after every task, including the empty one waitUntilCompleted posts, so a waiter's
    // flag is noticed. With more tasks queued and nobody waiting, three pending buffers stay
    // pending and the fourth triggers the finish.
    if (pending_.empty()) continue;
    bool someoneWaits = false;
    for (const auto& b : pending_) someoneWaits = someoneWaits || b->waiting_.load();
    if (idle || someoneWaits || pending_.size() >= kMaxUnfinished) finishPending();
  }
  finishPending();
  context_->close();
  std::lock_guard lock(mutex_);
  stopped_ = true;
}

// One finish covers the whole list. The list is moved out and cleared first, as a moved-from
// container has no promised content; the handlers then run on the GPU thread.
void Device::finishPending() {
  if (pending_.empty()) return;
  context_->finish();
  auto done = std::move(pending_);
  pending_.clear();
  for (auto& b : done) b->markCompleted();
}

// After shutdown has begun the task is dropped without notice, so nothing may depend on it
// running.
void Device::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_ || stopping_) return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

// Returns false without running the task once the device is stopping. On the GPU thread it runs
// the task at once, as waiting on its own queue would never end.
bool Device::runSync(const std::function<void()>& task) {
  if (onGPUThread) {
    task();
    return true;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  {
    std::lock_guard lock(mutex_);
    if (stopped_ || stopping_) return false;
    // The task may refer to locals because this call does not return until it has run; an accepted
    // task runs even if shutdown follows.
    tasks_.push_back([&] {
      task();
      done.set_value();
    });
  }
  wake_.notify_one();
  finished.wait();
  return true;
}

void Device::enqueue(const std::shared_ptr<CommandBuffer>& buffer) {
  bool accepted = false;
  {
    std::lock_guard lock(mutex_);
    if (!stopped_ && !stopping_) {
      accepted = true;
      tasks_.push_back([this, buffer] {
        for (auto& op : buffer->ops_) op(*context_);
        buffer->ops_.clear();
        buffer->status_ = CommandBufferStatus::Scheduled;
        pending_.push_back(buffer);
      });
    }
  }
  if (accepted) {
    wake_.notify_one();
  } else {
    // A refused buffer still completes, on the calling thread and after the lock is released, so
    // handlers run and waiters return.
    buffer->status_ = CommandBufferStatus::Error;
    buffer->markCompleted();
  }
}

std::shared_ptr<CommandQueue> Device::makeCommandQueue() {
  return std::shared_ptr<CommandQueue>(new CommandQueue(shared_from_this()));
}

std::shared_ptr<Buffer> Device::makeBuffer(const void* bytes, size_t length) {
  if (length == 0) return nullptr;
  auto buffer = std::shared_ptr<Buffer>(new Buffer(length));
  if (bytes) std::memcpy(buffer->contents(), bytes, length);
  return buffer;
}

std::shared_ptr<Buffer> Device::makeBuffer(size_t length) { return makeBuffer(nullptr, length); }

// Makes no GL call; only the description is stored. The size limit was filled in when the context
// opened.
std::shared_ptr<Texture> Device::makeTexture(const TextureDescriptor& d) {
  if (d.width <= 0 || d.height <= 0 || d.width > maxTextureSize_ || d.height > maxTextureSize_) {
    core::log("Texture of size {}x{} cannot be made", d.width, d.height);
    return nullptr;
  }
  return std::shared_ptr<Texture>(new Texture(shared_from_this(), d.width, d.height, d.pixelFormat, d.usage, nullptr));
}

std::shared_ptr<RenderPipelineState> Device::makeRenderPipelineState(const RenderPipelineDescriptor& d,
                                                                     core::Error* error) {
  auto fail = [&](std::string message) -> std::shared_ptr<RenderPipelineState> {
    if (error) *error = core::Error{"gpu", 1, std::move(message)};
    return nullptr;
  };
  if (!d.vertexFunction || d.vertexFunction->functionType() != FunctionType::Vertex) {
    return fail("Render pipeline \"" + d.label + "\" has no vertex function");
  }
  if (!d.fragmentFunction || d.fragmentFunction->functionType() != FunctionType::Fragment) {
    return fail("Render pipeline \"" + d.label + "\" has no fragment function");
  }
  std::shared_ptr<detail::Program> program;
  std::string log;
  // False here means the task never ran, while a null program means it ran and failed, with the
  // reason in log.
  if (!runSync([&] { program = context_->program(d.vertexFunction->source(), d.fragmentFunction->source(), &log); })) {
    return fail("GPU device has stopped");
  }
  if (!program) {
    return fail("Render pipeline of " + d.vertexFunction->name() + " and " + d.fragmentFunction->name() +
                " failed: " + log);
  }
  auto state = std::shared_ptr<RenderPipelineState>(new RenderPipelineState());
  state->label_ = d.label;
  state->program_ = std::move(program);
  state->blend_ = d.colorAttachments[0];
  return state;
}

// ---- Command queue and buffers

std::shared_ptr<CommandBuffer> CommandQueue::makeCommandBuffer() {
  return std::shared_ptr<CommandBuffer>(new CommandBuffer(device_));
}

CommandBuffer::~CommandBuffer() = default;

std::shared_ptr<RenderCommandEncoder> CommandBuffer::makeRenderCommandEncoder(const RenderPassDescriptor& d) {
  if (!d.colorAttachments[0].texture || status_ != CommandBufferStatus::NotEnqueued) return nullptr;
  return std::shared_ptr<RenderCommandEncoder>(new RenderCommandEncoder(this, d));
}

void CommandBuffer::addCompletedHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_.push_back(std::move(handler));
}

void CommandBuffer::present(const std::shared_ptr<Drawable>& drawable) {
  if (!drawable) return;
  // The captured pointer keeps the drawable alive until the buffer completes.
  addCompletedHandler([drawable](CommandBuffer&) { drawable->present(); });
}

void CommandBuffer::addGPUWork(std::function<void()> work) {
  ops_.push_back([work = std::move(work)](detail::Context&) { work(); });
}

void CommandBuffer::commit() {
  auto expected = CommandBufferStatus::NotEnqueued;
  // Only the first commit gets past the exchange, so a buffer is queued once.
  if (!status_.compare_exchange_strong(expected, CommandBufferStatus::Committed)) return;
  device_->enqueue(shared_from_this());
}

void CommandBuffer::waitUntilCompleted() {
  auto s = status_.load();
  // An uncommitted buffer has nothing to complete it, so waiting on it returns at once.
  if (s == CommandBufferStatus::NotEnqueued || s == CommandBufferStatus::Completed || s == CommandBufferStatus::Error) {
    return;
  }
  waiting_ = true;
  device_->post([] {});  // lets the GPU thread look at its unfinished buffers again
  std::unique_lock lock(mutex_);
  completed_.wait(lock, [&] {
    auto now = status_.load();
    return now == CommandBufferStatus::Completed || now == CommandBufferStatus::Error;
  });
}

void CommandBuffer::markCompleted() {
  std::vector<Handler> handlers;
  {
    std::lock_guard lock(mutex_);
    if (status_ != CommandBufferStatus::Error) status_ = CommandBufferStatus::Completed;
    // Taking the list under the lock and calling it outside lets a handler use this buffer again
    // without deadlock, and runs each handler once.
    handlers.swap(handlers_);
  }
  for (auto& h : handlers) h(*this);
  std::lock_guard lock(mutex_);
  completed_.notify_all();
}

// ---- Render command encoder

RenderCommandEncoder::RenderCommandEncoder(CommandBuffer* owner, const RenderPassDescriptor& d)
    : owner_(owner), pass_(std::make_unique<detail::PassRecord>()), state_(std::make_unique<detail::DrawRecord>()) {
  pass_->attachment = d.colorAttachments[0];
}

RenderCommandEncoder::~RenderCommandEncoder() { endEncoding(); }

void RenderCommandEncoder::setViewport(const Viewport& viewport) {
  state_->viewport = viewport;
  state_->hasViewport = true;
}

void RenderCommandEncoder::setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state) {
  state_->pipeline = state;
}

namespace {
bool validIndex(int index) { return index >= 0 && index < RenderCommandEncoder::kMaxBindings; }

// Copies the bytes, so the caller's memory can go as soon as the call returns. Null or zero length
// gives an empty binding.
detail::Binding bytesBinding(const void* bytes, size_t length) {
  detail::Binding b;
  if (bytes && length > 0) {
    auto data = std::make_shared<std::vector<uint8_t>>(length);
    std::memcpy(data->data(), bytes, length);
    b.bytes = std::move(data);
  }
  return b;
}
}  // namespace

void RenderCommandEncoder::setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, int index) {
  if (!validIndex(index)) return;
  state_->vertex[static_cast<size_t>(index)] = detail::Binding{buffer, offset, nullptr};
}

void RenderCommandEncoder::setVertexBytes(const void* bytes, size_t length, int index) {
  if (!validIndex(index)) return;
  state_->vertex[static_cast<size_t>(index)] = bytesBinding(bytes, length);
}

void RenderCommandEncoder::setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, int index) {
  if (!validIndex(index)) return;
  state_->fragment[static_cast<size_t>(index)] = detail::Binding{buffer, offset, nullptr};
}

void RenderCommandEncoder::setFragmentBytes(const void* bytes, size_t length, int index) {
  if (!validIndex(index)) return;
  state_->fragment[static_cast<size_t>(index)] = bytesBinding(bytes, length);
}

void RenderCommandEncoder::setFragmentTexture(const std::shared_ptr<Texture>& texture, int index) {
  if (!validIndex(index)) return;
  state_->fragmentTextures[static_cast<size_t>(index)] = texture;
}

void RenderCommandEncoder::setFragmentSamplerFilter(SamplerFilter filter, int index) {
  if (!validIndex(index)) return;
  state_->fragmentFilters[static_cast<size_t>(index)] = filter;
}

// Stores a copy of the whole state, so later setters do not change this draw, while settings carry
// over: one pipeline call serves two draws. After endEncoding the call adds nothing.
void RenderCommandEncoder::drawPrimitives(PrimitiveType type, int vertexStart, int vertexCount) {
  if (!pass_) return;
  state_->primitive = type;
  state_->vertexStart = vertexStart;
  state_->vertexCount = vertexCount;
  pass_->draws.push_back(*state_);
}

// Moves the pass into the buffer's steps; a repeated call, such as the destructor's, then finds no
// pass. owner_ is a plain pointer, so the buffer must stay alive until encoding ends.
void RenderCommandEncoder::endEncoding() {
  if (!pass_ || !owner_) return;
  owner_->ops_.push_back(
      [pass = std::shared_ptr<detail::PassRecord>(std::move(pass_))](detail::Context& c) { c.runPass(*pass); });
  owner_ = nullptr;
}

}  // namespace gpu
