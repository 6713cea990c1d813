/*
 * Runs recorded render passes on OpenGL ES 3 through a headless EGL context and moves pixels
 * between textures and CPU-side BGRA pixel buffers. open() must succeed first, because it makes
 * the context current and fills in the capability flags the texture paths branch on. program()
 * compiles shader pairs and works out from variable names which binding slot feeds which GL
 * location; runPass() replays draws through those tables. Each texture carries a content state
 * that says whether its storage is unwritten, raw BGRA bytes or real colour, and the upload,
 * clear, draw and read paths all keep it in step with the R/B swizzle.
 */
#include "platform/gpu/gl_context.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/core/graphics_driver_pin.h"
#include "platform/core/log.h"
#include "platform/media/pixel_buffer.h"

namespace gpu::detail {

namespace {

// Applies to each width and height pair separately: if five textures of one size are released with
// none reused in between, four are kept and the fifth is deleted.
constexpr size_t kPoolPerSize = 4;

// Matches whole space-separated words, so a name that is merely the prefix of a longer extension
// is not reported as present. A null list, which EGL returns when it has no client extensions,
// counts as empty.
bool hasExtension(const char* list, std::string_view name) {
  if (!list) return false;
  std::string_view all(list);
  size_t pos = 0;
  while ((pos = all.find(name, pos)) != std::string_view::npos) {
    size_t end = pos + name.size();
    bool startOk = pos == 0 || all[pos - 1] == ' ';
    bool endOk = end == all.size() || all[end] == ' ';
    if (startOk && endOk) return true;
    // This hit was only part of a longer word, so the search resumes after it; a later standalone
    // occurrence can still match.
    pos = end;
  }
  return false;
}

// Returns a display that is already initialised, or EGL_NO_DISPLAY with the reason filled in. The
// surfaceless platform is tried first, and a failure there falls through to the devices rather
// than ending the search.
EGLDisplay openDisplay(std::string* reason) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // Client extensions belong to no display, so they can be queried before one exists; they decide
  // which platforms may be asked for.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!getPlatformDisplay) {
    *reason = "EGL has no eglGetPlatformDisplayEXT";
    return EGL_NO_DISPLAY;
  }
  if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor)) return display;
  }
  // Next, the EGL device platform: the first device that initialises.
  auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  if (queryDevices && hasExtension(clientExtensions, "EGL_EXT_platform_device")) {
    std::array<EGLDeviceEXT, 16> devices{};
    EGLint count = 0;
    if (queryDevices(static_cast<EGLint>(devices.size()), devices.data(), &count)) {
      for (EGLint i = 0; i < count; ++i) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
        EGLint major = 0, minor = 0;
        if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor)) return display;
      }
    }
  }
  *reason = "no headless EGL display (surfaceless or device platform) could be initialised";
  return EGL_NO_DISPLAY;
}

// Returns 0 on failure, with the driver's message appended to the log rather than replacing what
// is there. On success the caller owns the shader and has to delete it.
GLuint compile(GLenum type, const std::string& source, std::string* log) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one byte is allocated even when the driver reports a zero-length log. Going through
    // c_str() below then cuts the text at its first NUL, so padding never reaches the log.
    std::string info(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, info.data());
    *log += (type == GL_VERTEX_SHADER ? "vertex function: " : "fragment function: ") + std::string(info.c_str());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// "fragmentBuffer12" with prefix "fragmentBuffer" gives 12; -1 when the name does not match.
int indexAfter(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return -1;
  std::string_view digits = name.substr(prefix.size());
  // Array uniforms are reported with a subscript, so "vertexBuffer3[0]" is reduced to "3" before
  // parsing.
  if (auto bracket = digits.find('['); bracket != std::string_view::npos) digits = digits.substr(0, bracket);
  if (digits.empty()) return -1;
  int value = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole remainder must be digits: "fragmentBuffer1x" stops parsing at the x and is rejected.
  if (ec != std::errc() || end != digits.data() + digits.size()) return -1;
  // Indices at or above kMaxBindings are refused here because callers use the result to index
  // arrays of that size.
  return value < RenderCommandEncoder::kMaxBindings ? value : -1;
}

// Number of 4-byte scalars in one element of the type. Zero marks a type that cannot be fed from a
// binding, and bindConstants() skips such uniforms.
int components(GLenum type) {
  switch (type) {
    case GL_FLOAT:
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_BOOL:
      return 1;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_UNSIGNED_INT_VEC2:
    case GL_BOOL_VEC2:
      return 2;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_UNSIGNED_INT_VEC3:
    case GL_BOOL_VEC3:
      return 3;
    case GL_FLOAT_VEC4:
    case GL_INT_VEC4:
    case GL_UNSIGNED_INT_VEC4:
    case GL_BOOL_VEC4:
      return 4;
    case GL_FLOAT_MAT4:
      return 16;
    default:
      return 0;
  }
}

// Leaves out GL_FLOAT_MAT4, which bindConstants() handles before asking this.
bool isFloatType(GLenum type) {
  return type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4;
}

// A value that matches no case is drawn as a triangle strip, the same as DrawRecord's default.
GLenum glPrimitive(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Point:
      return GL_POINTS;
    case PrimitiveType::Line:
      return GL_LINES;
    case PrimitiveType::LineStrip:
      return GL_LINE_STRIP;
    case PrimitiveType::Triangle:
      return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip:
      return GL_TRIANGLE_STRIP;
  }
  return GL_TRIANGLE_STRIP;
}

GLenum glBlendFactor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero:
      return GL_ZERO;
    case BlendFactor::One:
      return GL_ONE;
    case BlendFactor::SourceColor:
      return GL_SRC_COLOR;
    case BlendFactor::OneMinusSourceColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SourceAlpha:
      return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSourceAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestinationColor:
      return GL_DST_COLOR;
    case BlendFactor::OneMinusDestinationColor:
      return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DestinationAlpha:
      return GL_DST_ALPHA;
    case BlendFactor::OneMinusDestinationAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
  }
  return GL_ONE;
}

// With Min and Max, GL ignores the blend factors and compares the plain source and destination
// values.
GLenum glBlendOperation(BlendOperation op) {
  switch (op) {
    case BlendOperation::Add:
      return GL_FUNC_ADD;
    case BlendOperation::Subtract:
      return GL_FUNC_SUBTRACT;
    case BlendOperation::ReverseSubtract:
      return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOperation::Min:
      return GL_MIN;
    case BlendOperation::Max:
      return GL_MAX;
  }
  return GL_FUNC_ADD;
}

// Whether a BGRA texture can be drawn into here: the extension allows it to be sampled, not
// every driver lets it be a colour attachment.
bool bgraRenderable() {
  // GL errors stay queued until read. Draining them first keeps an older error from being taken
  // for a failure of this probe.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint texture = 0, framebuffer = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, 4, 4, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  // Both checks are needed: the driver may reject the BGRA allocation with an error, or accept it
  // and then report the framebuffer as incomplete.
  bool ok = glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
  // A failed probe is an expected outcome, so its errors are removed before later code looks at
  // the queue.
  while (glGetError() != GL_NO_ERROR) {
  }
  return ok;
}

}  // namespace

// A buffer takes precedence over inline bytes, and the offset applies only to the buffer. The
// pointer can be non-null while length() is 0, so callers have to check the length as well.
const uint8_t* Binding::data() const {
  if (buffer) return static_cast<const uint8_t*>(buffer->contents()) + offset;
  if (bytes) return bytes->data();
  return nullptr;
}

size_t Binding::length() const {
  // Guards the unsigned subtraction: an offset of 300 into a 256-byte buffer yields 0 instead of
  // wrapping to a huge length.
  if (buffer) return offset < buffer->length() ? buffer->length() - offset : 0;
  if (bytes) return bytes->size();
  return 0;
}

// Each failure after the display is open goes through close(), so a false return leaves neither a
// context nor a display behind.
bool Context::open(std::string* reason, std::string* rendererName, int* maxTextureSize) {
  display_ = openDisplay(reason);
  if (display_ == EGL_NO_DISPLAY) return false;
  core::keepGraphicsDriversLoaded();
  // eglCreateContext creates a context for whichever API is bound, so this has to come before it.
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    *reason = "EGL cannot bind OpenGL ES";
    close();
    return false;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLConfig config = EGL_NO_CONFIG_KHR;
  const char* extensions = eglQueryString(display_, EGL_EXTENSIONS);
  // No EGL surface is ever created here, so a config matters only to satisfy eglCreateContext on
  // displays that cannot create a context without one.
  if (!hasExtension(extensions, "EGL_KHR_no_config_context") &&
      !hasExtension(extensions, "EGL_MESA_configless_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display_, wanted, &config, 1, &count) || count < 1) {
      *reason = "EGL offers no OpenGL ES 3 configuration";
      close();
      return false;
    }
  }
  context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, attributes);
  // The EGL error code is read before close(), whose own EGL calls would overwrite it.
  if (context_ == EGL_NO_CONTEXT) {
    *reason = "EGL cannot create an OpenGL ES 3 context (error " + std::to_string(eglGetError()) + ")";
    close();
    return false;
  }
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
    *reason = "EGL cannot make a context current without a surface";
    close();
    return false;
  }
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  *rendererName = renderer ? renderer : "unknown";
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, maxTextureSize);
  const char* glExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  bgraRead_ = hasExtension(glExtensions, "GL_EXT_read_format_bgra");
  // The probe issues GL calls, so it needs the context made current above, and it runs only if
  // both extensions are listed. Since bgraStorage_ implies bgraRead_, textures stored as BGRA
  // never need the channel swap in readPixels().
  bgraStorage_ = bgraRead_ && hasExtension(glExtensions, "GL_EXT_texture_format_BGRA8888") && bgraRenderable();
  glGenBuffers(static_cast<GLsizei>(uniformBuffers_.size()), uniformBuffers_.data());
  // Four-byte alignment fits the 4-byte pixels used throughout. These settings and the disables
  // below are context state set once, and the drawing code relies on them staying that way.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glDisable(GL_DITHER);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  return true;
}

// Safe to call from a half-finished open() and more than once, since each handle is tested and
// then reset.
void Context::close() {
  if (context_ != EGL_NO_CONTEXT) {
    // Dropping these records issues no GL deletes; the GL objects behind them go away with the
    // context, which shares its objects with no other.
    programs_.clear();
    pool_.clear();
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    context_ = EGL_NO_CONTEXT;
  }
  if (display_ != EGL_NO_DISPLAY) {
    eglTerminate(display_);
    display_ = EGL_NO_DISPLAY;
  }
}

// Returns the cached program for an identical source pair, or null with the messages appended to
// the log. Failures are not cached, so asking again compiles again.
std::shared_ptr<Program> Context::program(const std::string& vertexSource, const std::string& fragmentSource,
                                          std::string* log) {
  // The NUL keeps the two sources apart: without it, "ab" with "c" and "a" with "bc" would share
  // one key.
  std::string key = vertexSource + '\0' + fragmentSource;
  if (auto found = programs_.find(key); found != programs_.end()) return found->second;

  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, log);
  GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragmentSource, log) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return nullptr;
  }
  GLuint id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
  glLinkProgram(id);
  // A linked program no longer needs its shaders. While they are attached GL only flags them for
  // deletion, and they go when the program does.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
    std::string info(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(id, length, nullptr, info.data());
    *log += "link: " + std::string(info.c_str());
    glDeleteProgram(id);
    return nullptr;
  }

  auto p = std::make_shared<Program>();
  p->program = id;
  // glUniform1i below acts on the program in use, so this one must be current while its samplers
  // are assigned. currentProgram_ is updated too, or runPass() could skip a glUseProgram call it
  // needs.
  glUseProgram(id);
  currentProgram_ = id;
  std::array<char, 256> name{};

  GLint count = 0;
  glGetProgramiv(id, GL_ACTIVE_ATTRIBUTES, &count);
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveAttrib(id, static_cast<GLuint>(i), name.size(), &length, &size, &type, name.data());
    GLint location = glGetAttribLocation(id, name.data());
    // Built-in inputs such as gl_VertexID have no location and are skipped. For the others the
    // location doubles as the index into the draw's vertex bindings, hence the upper limit.
    if (location < 0 || location >= RenderCommandEncoder::kMaxBindings) continue;
    p->attributes.push_back({location, std::max(1, components(type))});
  }

  glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    GLuint index = static_cast<GLuint>(i);
    glGetActiveUniform(id, index, name.size(), &length, &size, &type, name.data());
    GLint blockIndex = -1;
    glGetActiveUniformsiv(id, 1, &index, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
    // Members of a uniform block have no location of their own; their data arrives through the
    // buffers set up in the block loop below.
    if (blockIndex != -1) continue;
    std::string_view n(name.data(), static_cast<size_t>(length));
    // The subscript is stripped so that the location is that of the first array element, from
    // which bindConstants() writes the whole array.
    GLint location = glGetUniformLocation(id, std::string(n.substr(0, n.find('['))).c_str());
    if (location < 0) continue;
    if (int t = indexAfter(n, "fragmentTexture"); t >= 0 && type == GL_SAMPLER_2D) {
      // The texture slot is used directly as the texture unit. The value is stored in the program,
      // so runPass() only has to bind textures to units.
      glUniform1i(location, t);
      p->samplers.push_back({t, location});
    } else if (int f = indexAfter(n, "fragmentBuffer"); f >= 0) {
      p->uniforms.push_back({true, f, location, type, size});
    } else if (int v = indexAfter(n, "vertexBuffer"); v >= 0) {
      p->uniforms.push_back({false, v, location, type, size});
    }
  }

  glGetProgramiv(id, GL_ACTIVE_UNIFORM_BLOCKS, &count);
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLuint index = static_cast<GLuint>(i);
    glGetActiveUniformBlockName(id, index, name.size(), &length, name.data());
    std::string_view n(name.data(), static_cast<size_t>(length));
    GLint size = 0;
    glGetActiveUniformBlockiv(id, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    bool fragment = true;
    int slot = indexAfter(n, "FragmentBuffer");
    if (slot < 0) {
      fragment = false;
      slot = indexAfter(n, "VertexBuffer");
    }
    if (slot < 0) continue;
    // Fragment blocks take binding points from 0 and vertex blocks from kMaxBindings, so
    // FragmentBuffer2 and VertexBuffer2 get 2 and kMaxBindings + 2. The same number indexes
    // uniformBuffers_, which is sized for both ranges.
    GLuint binding = static_cast<GLuint>(fragment ? slot : RenderCommandEncoder::kMaxBindings + slot);
    glUniformBlockBinding(id, index, binding);
    p->blocks.push_back({fragment, slot, binding, size});
  }

  programs_.emplace(std::move(key), p);
  return p;
}

// Gives the texture GL storage on first use, from the pool if one of the same size is free. It can
// change the texture and framebuffer bindings, so callers bind what they need afterwards.
GLTexture& Context::ensure(Texture& texture) {
  if (texture.gl_) return *texture.gl_;
  auto& free = pool_[{texture.width_, texture.height_}];
  if (!free.empty()) {
    texture.gl_ = std::move(free.back());
    free.pop_back();
    // A pooled texture still holds its former owner's pixels and possibly a swapped swizzle. Both
    // are reset here, while the filter field stays because it still describes the GL object.
    texture.gl_->content = GLTexture::Content::Undefined;
    texture.gl_->dirty = false;
    glBindTexture(GL_TEXTURE_2D, texture.gl_->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_RED);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_BLUE);
    return *texture.gl_;
  }
  auto gl = std::make_unique<GLTexture>();
  gl->width = texture.width_;
  gl->height = texture.height_;
  glGenTextures(1, &gl->texture);
  glBindTexture(GL_TEXTURE_2D, gl->texture);
  if (bgraStorage_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, gl->width, gl->height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
  } else {
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, gl->width, gl->height);
  }
  // GL's default minification filter expects mipmaps. This texture has a single level, so a
  // non-mipmap filter is set for it to be sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl->filter = GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &gl->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, gl->framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl->texture, 0);
  texture.gl_ = std::move(gl);
  return *texture.gl_;
}

// Copies the whole backing buffer into the texture and records how the bytes are now to be read.
// Content and swizzle must change together, or sampling would exchange red and blue.
void Context::upload(GLTexture& gl, const media::PixelBuffer& buffer, bool convert) {
  glBindTexture(GL_TEXTURE_2D, gl.texture);
  // The row length is counted in pixels: 1088 bytes per row become 272, which lets GL step over
  // padding when the image is narrower. It is context state, so it goes back to 0 after the copy.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(buffer.bytesPerRow() / 4));
  if (bgraStorage_) {
    // Same layout on both sides: a plain copy, sampled and drawn as real colour.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, gl.width, gl.height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, buffer.baseAddress());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.content = GLTexture::Content::RGBA;
    return;
  }
  // Raw bytes go in as they are and a swizzle makes sampling see RGBA; a texture that passes
  // will draw into must hold real RGBA instead.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, gl.width, gl.height, convert ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE,
                  buffer.baseAddress());
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // For raw bytes B=10, G=20, R=30, storage has 10 in its red channel and 30 in blue; the crossed
  // swizzle lets a shader read red as 30. Converted pixels need the straight mapping.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, convert ? GL_RED : GL_BLUE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, convert ? GL_BLUE : GL_RED);
  gl.content = convert ? GLTexture::Content::RGBA : GLTexture::Content::RawBGRA;
}

void Context::clear(GLTexture& gl) {
  glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
  // glClear obeys the scissor rectangle, so the test is switched off to reach every pixel.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindTexture(GL_TEXTURE_2D, gl.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_RED);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_BLUE);
  gl.content = GLTexture::Content::RGBA;
}

// Uploads or clears only when the texture has no content yet. In any other state the backing
// buffer is not read again here, which also preserves what earlier passes drew.
void Context::prepareForSampling(Texture& texture) {
  GLTexture& gl = ensure(texture);
  if (gl.content != GLTexture::Content::Undefined) return;
  if (texture.backing_) {
    upload(gl, *texture.backing_, false);
  } else {
    clear(gl);  // a texture nobody wrote reads as transparent black
  }
}

// Leaves the texture in real-colour form, since drawing writes framebuffer channels and ignores
// the sampling swizzle. For Clear it only updates the state; runPass() must follow with the actual
// glClear.
void Context::prepareAsTarget(Texture& texture, LoadAction load) {
  GLTexture& gl = ensure(texture);
  if (load == LoadAction::Clear) {
    if (gl.content == GLTexture::Content::RawBGRA) {
      glBindTexture(GL_TEXTURE_2D, gl.texture);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_RED);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_BLUE);
    }
    gl.content = GLTexture::Content::RGBA;  // the clear below defines every pixel
  } else if (gl.content != GLTexture::Content::RGBA) {
    if (texture.backing_) {
      upload(gl, *texture.backing_, true);
    } else {
      clear(gl);
    }
  }
  // Only a texture with a backing buffer has anywhere to be written back to, so others are never
  // marked dirty.
  if (texture.backing_) gl.dirty = true;
}

// Copies as many whole elements as both the uniform and the binding can hold. Elements beyond that
// keep the value last set in the program.
void Context::bindConstants(const Program::Uniform& u, const Binding& b) {
  const uint8_t* data = b.data();
  size_t length = b.length();
  int comps = components(u.type);
  if (!data || comps == 0) return;
  if (u.type == GL_FLOAT_MAT4) {
    // One 4x4 float matrix takes 64 bytes, so 150 bytes supply at most two.
    GLsizei n = static_cast<GLsizei>(std::min<size_t>(static_cast<size_t>(u.arraySize), length / 64));
    if (n > 0) glUniformMatrix4fv(u.location, n, GL_FALSE, reinterpret_cast<const GLfloat*>(data));
    return;
  }
  if (isFloatType(u.type)) {
    // Elements are packed without padding, so a vec3 takes 12 bytes, not the 16 of a std140 array:
    // 36 bytes fill three of them.
    GLsizei n = static_cast<GLsizei>(std::min<size_t>(static_cast<size_t>(u.arraySize), length / (4u * comps)));
    if (n <= 0) return;
    std::vector<GLfloat> values(static_cast<size_t>(n) * comps);
    std::memcpy(values.data(), data, values.size() * 4);
    switch (comps) {
      case 1:
        glUniform1fv(u.location, n, values.data());
        break;
      case 2:
        glUniform2fv(u.location, n, values.data());
        break;
      case 3:
        glUniform3fv(u.location, n, values.data());
        break;
      default:
        glUniform4fv(u.location, n, values.data());
        break;
    }
    return;
  }
  // Integer and boolean constants: 8-byte integers (the width the drawers use) are narrowed.
  size_t total = static_cast<size_t>(u.arraySize) * comps;
  // The width is inferred from the length. An ivec2 needs two values, so 16 bytes are read as two
  // 8-byte integers, while 8 bytes are read as two 4-byte ones.
  size_t width = length >= total * 8 ? 8 : 4;
  size_t count = std::min(total, length / width);
  if (count < static_cast<size_t>(comps)) return;
  // Drops a trailing partial vector: for an ivec2[3] given 20 bytes, five 4-byte values fit, four
  // are kept and two vectors are sent.
  count -= count % comps;
  std::vector<GLint> values(count);
  for (size_t i = 0; i < count; ++i) {
    if (width == 8) {
      int64_t v = 0;
      std::memcpy(&v, data + 8 * i, 8);
      // Narrowing clamps rather than cutting bits off, so 3000000000 becomes 2147483647 instead of
      // a negative number.
      values[i] = static_cast<GLint>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    } else {
      std::memcpy(&values[i], data + 4 * i, 4);
    }
  }
  GLsizei n = static_cast<GLsizei>(count / comps);
  bool isUnsigned = u.type == GL_UNSIGNED_INT || u.type == GL_UNSIGNED_INT_VEC2 || u.type == GL_UNSIGNED_INT_VEC3 ||
                    u.type == GL_UNSIGNED_INT_VEC4;
  // GL rejects signed calls on unsigned uniforms, so these need the uiv variants. Booleans accept
  // the signed ones and share the path below.
  if (isUnsigned) {
    const GLuint* uv = reinterpret_cast<const GLuint*>(values.data());
    switch (comps) {
      case 1:
        glUniform1uiv(u.location, n, uv);
        break;
      case 2:
        glUniform2uiv(u.location, n, uv);
        break;
      case 3:
        glUniform3uiv(u.location, n, uv);
        break;
      default:
        glUniform4uiv(u.location, n, uv);
        break;
    }
    return;
  }
  switch (comps) {
    case 1:
      glUniform1iv(u.location, n, values.data());
      break;
    case 2:
      glUniform2iv(u.location, n, values.data());
      break;
    case 3:
      glUniform3iv(u.location, n, values.data());
      break;
    default:
      glUniform4iv(u.location, n, values.data());
      break;
  }
}

// Replays one recorded pass: make inputs ready, prepare and bind the target, clear if asked, then
// issue the draws in order. A pass without drawable records still performs its clear.
void Context::runPass(const PassRecord& pass) {
  Texture& target = *pass.attachment.texture;
  // Inputs are made ready first: uploading binds other framebuffers and textures.
  for (const DrawRecord& draw : pass.draws) {
    for (const auto& t : draw.fragmentTextures) {
      // The target is left out because prepareAsTarget() decides its content from the load action.
      if (t && t.get() != &target) prepareForSampling(*t);
    }
  }
  prepareAsTarget(target, pass.attachment.loadAction);
  GLTexture& gl = *target.gl_;
  // Has to come after all preparation, since ensure() and clear() bind framebuffers of their own.
  glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
  glDisable(GL_SCISSOR_TEST);
  if (pass.attachment.loadAction == LoadAction::Clear) {
    const ClearColor& c = pass.attachment.clearColor;
    glClearColor(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                 static_cast<float>(c.alpha));
    glClear(GL_COLOR_BUFFER_BIT);
  }

  for (const DrawRecord& draw : pass.draws) {
    if (!draw.pipeline || !draw.pipeline->program_ || draw.vertexCount <= 0) continue;
    const Program& p = *draw.pipeline->program_;
    if (draw.hasViewport) {
      glViewport(static_cast<GLint>(draw.viewport.originX), static_cast<GLint>(draw.viewport.originY),
                 static_cast<GLsizei>(draw.viewport.width), static_cast<GLsizei>(draw.viewport.height));
    } else {
      // The viewport persists in GL between draws, so a draw without its own must reset it to the
      // full target.
      glViewport(0, 0, target.width_, target.height_);
    }
    if (currentProgram_ != p.program) {
      glUseProgram(p.program);
      currentProgram_ = p.program;
    }
    // With no array buffer bound, the attribute pointers below are plain CPU addresses that
    // glDrawArrays reads, so the bound data must stay alive until that call.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Arrays enabled for an earlier draw would otherwise keep pointing at that draw's memory.
    for (GLint location = 0; location < RenderCommandEncoder::kMaxBindings; ++location) {
      glDisableVertexAttribArray(static_cast<GLuint>(location));
    }
    for (const auto& a : p.attributes) {
      const Binding& b = draw.vertex[static_cast<size_t>(a.location)];
      auto location = static_cast<GLuint>(a.location);
      // Counts from element 0, because the pointer is not advanced by vertexStart: start 2 with 4
      // vec2 vertices needs 6 * 2 * 4 = 48 bytes.
      size_t needed = static_cast<size_t>(draw.vertexStart + draw.vertexCount) * a.components * 4;
      if (b.data() && b.length() >= needed) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, a.components, GL_FLOAT, GL_FALSE, 0, b.data());
      } else {
        // With too little data the array stays disabled and every vertex gets this constant, so GL
        // does not read past the binding.
        glVertexAttrib4f(location, 0, 0, 0, 1);
      }
    }
    for (const auto& u : p.uniforms) {
      bindConstants(u, (u.fragment ? draw.fragment : draw.vertex)[static_cast<size_t>(u.index)]);
    }
    for (const auto& block : p.blocks) {
      const Binding& b = (block.fragment ? draw.fragment : draw.vertex)[static_cast<size_t>(block.index)];
      GLuint ubo = uniformBuffers_[block.binding];
      glBindBuffer(GL_UNIFORM_BUFFER, ubo);
      // The store is never smaller than the block the shader declares, even if the binding is
      // shorter. Reallocating it per draw lets the driver keep the old store for draws still in
      // flight.
      size_t size = std::max<size_t>(static_cast<size_t>(block.size), b.length());
      glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
      if (b.data() && b.length() > 0) {
        glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(b.length()), b.data());
      }
      glBindBufferBase(GL_UNIFORM_BUFFER, block.binding, ubo);
    }
    for (const auto& s : p.samplers) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(s.index));
      const auto& t = draw.fragmentTextures[static_cast<size_t>(s.index)];
      glBindTexture(GL_TEXTURE_2D, t && t->gl_ ? t->gl_->texture : 0);
      if (t && t->gl_) {
        GLint filter =
            draw.fragmentFilters[static_cast<size_t>(s.index)] == SamplerFilter::Nearest ? GL_NEAREST : GL_LINEAR;
        // Filter settings live in the texture object, so they persist across passes and through
        // the pool; the cached value avoids setting them again.
        if (t->gl_->filter != filter) {
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
          t->gl_->filter = filter;
        }
      }
    }
    // The upload and preparation code binds to whichever unit is active, so unit 0 is restored for
    // it.
    glActiveTexture(GL_TEXTURE0);
    const auto& blend = draw.pipeline->blend_;
    if (blend.blendingEnabled) {
      glEnable(GL_BLEND);
      glBlendEquationSeparate(glBlendOperation(blend.rgbBlendOperation), glBlendOperation(blend.alphaBlendOperation));
      glBlendFuncSeparate(glBlendFactor(blend.sourceRGBBlendFactor), glBlendFactor(blend.destinationRGBBlendFactor),
                          glBlendFactor(blend.sourceAlphaBlendFactor),
                          glBlendFactor(blend.destinationAlphaBlendFactor));
    } else {
      glDisable(GL_BLEND);
    }
    glDrawArrays(glPrimitive(draw.primitive), draw.vertexStart, draw.vertexCount);
  }
  glDisable(GL_BLEND);
}

// Delivers BGRA rows whatever the storage. The framebuffer read ignores the swizzle, so raw
// content read as GL_RGBA comes out as its original BGRA bytes, while real colour is read as BGRA
// or swapped afterwards.
void Context::readPixels(GLTexture& gl, uint8_t* bytes, size_t bytesPerRow, Region region) {
  glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
  // Pack row length is also in pixels, so bytesPerRow should be a multiple of 4. Padding bytes
  // between rows are left untouched.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(bytesPerRow / 4));
  bool raw = gl.content == GLTexture::Content::RawBGRA;
  GLenum format = raw || !bgraRead_ ? GL_RGBA : GL_BGRA_EXT;
  glReadPixels(region.x, region.y, region.width, region.height, format, GL_UNSIGNED_BYTE, bytes);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (!raw && !bgraRead_) {
    for (int y = 0; y < region.height; ++y) {
      uint8_t* row = bytes + bytesPerRow * static_cast<size_t>(y);
      // Exchanges bytes 0 and 2 of each pixel, turning R, G, B, A into B, G, R, A; green and alpha
      // stay in place.
      for (int x = 0; x < region.width; ++x) std::swap(row[4 * x], row[4 * x + 2]);
    }
  }
}

// The caller supplies a region that lies inside the texture and a destination large enough for it,
// as neither is checked here.
bool Context::read(Texture& texture, uint8_t* bytes, size_t bytesPerRow, Region region) {
  GLTexture& gl = ensure(texture);
  if (gl.content == GLTexture::Content::Undefined) {
    // Nothing has reached the GPU yet, so the backing buffer holds the current pixels and is
    // copied row by row without an upload. Each side uses its own stride.
    if (texture.backing_) {
      const auto& b = *texture.backing_;
      for (int y = 0; y < region.height; ++y) {
        std::memcpy(bytes + bytesPerRow * static_cast<size_t>(y),
                    b.baseAddress() + b.bytesPerRow() * static_cast<size_t>(region.y + y) + 4 * region.x,
                    4 * static_cast<size_t>(region.width));
      }
      return true;
    }
    clear(gl);
  }
  readPixels(gl, bytes, bytesPerRow, region);
  return true;
}

void Context::writeBack(GLTexture& gl, const std::shared_ptr<media::PixelBuffer>& backing) {
  // The flag is cleared after the copy, so repeated calls cost nothing until another pass draws
  // into the texture.
  if (!gl.dirty || !backing) return;
  readPixels(gl, backing->baseAddress(), backing->bytesPerRow(), {0, 0, gl.width, gl.height});
  gl.dirty = false;
}

// Takes ownership of the GL objects: they wait in the pool for ensure() to hand out again, or are
// deleted when their size already has its full share.
void Context::recycle(std::unique_ptr<GLTexture> gl) {
  if (!gl) return;
  auto& free = pool_[{gl->width, gl->height}];
  if (free.size() < kPoolPerSize) {
    free.push_back(std::move(gl));
    return;
  }
  glDeleteFramebuffers(1, &gl->framebuffer);
  glDeleteTextures(1, &gl->texture);
}

}  // namespace gpu::detail
