/*
 * Runs an application as a desktop program, either in an SDL window or with no window at all.
 * Launch comes first, so the key window can be set up before the snapshot or the screen asks for
 * it. After that everything happens on the main run loop: a repeating timer polls SDL events,
 * turns them into touches, text and life cycle calls, and redraws the key window when its picture
 * may have changed. Closing the window or finishing a snapshot terminates the application and
 * stops that loop, which lets runApplication tear SDL down and return the exit code.
 */
#include "platform/ui/sdl_host.h"

#include <SDL.h>
#include <cairo.h>

#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/graphics_driver_pin.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/core/timer.h"
#include "platform/sys/pasteboard.h"
#include "platform/ui/layer.h"
#include "platform/ui/window.h"

namespace ui {

namespace {
// The general pasteboard on the desktop's clipboard while the window is open.
class SDLPasteboardStore : public sys::PasteboardStore {
public:
  bool setText(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }
  std::optional<std::string> text() const override {
    // SDL also answers false for an empty clipboard, so empty text reads as nullopt.
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* raw = SDL_GetClipboardText();
    if (!raw) return std::nullopt;
    // SDL hands over ownership of the buffer, so the text is copied before SDL_free releases it.
    std::string copy = raw;
    SDL_free(raw);
    return copy;
  }
};
}  // namespace

HostOptions parseHostOptions(int argc, char** argv) {
  HostOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the following argument by advancing i, so a value is not itself read as an option.
    // An option at the end of the line gets an empty string.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--device") {
      std::string name = next();
      if (auto p = DeviceProfile::named(name))
        Device::current().setProfile(*p);
      else
        core::log("Unknown device profile \"{}\" (phone, notch, pad)", name);
    } else if (a == "--scale") {
      double s = std::atof(next().c_str());
      // atof gives 0 for a missing or non-numeric value, which fails this test and keeps the
      // default of 1. A scale of 4 is accepted, 4.5 is ignored.
      if (s > 0 && s <= 4) o.displayScale = s;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--snapshot") {
      o.snapshotPath = next();
    }
  }
  return o;
}

namespace {

struct SDLState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texW = 0, texH = 0;
  uint64_t drawnGeneration = 0;
  bool mouseDown = false;
};

void present(SDLState& s, Window& w, double scale) {
  auto img = w.renderImage(scale);
  if (!img) return;
  int pw = img->pixelWidth(), ph = img->pixelHeight();
  // The texture is kept between frames and recreated when the image's pixel size differs from the
  // last one.
  if (!s.texture || s.texW != pw || s.texH != ph) {
    if (s.texture) SDL_DestroyTexture(s.texture);
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pw, ph);
    s.texW = pw;
    s.texH = ph;
  }
  cairo_surface_t* surf = img->surface();
  // Cairo may hold back drawing, so it must be flushed before its pixels are read directly. The
  // stride is passed along because rows can be longer than the visible width.
  cairo_surface_flush(surf);
  SDL_UpdateTexture(s.texture, nullptr, cairo_image_surface_get_data(surf), cairo_image_surface_get_stride(surf));
  SDL_RenderClear(s.renderer);
  SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
  SDL_RenderPresent(s.renderer);
}

void handle(const SDL_Event& e, SDLState& s, double scale) {
  Application& app = Application::shared();
  Window* w = app.keyWindow();
  // Mouse positions arrive in window pixels and the application works in points: at scale 2, pixel
  // (200, 100) becomes point (100, 50).
  auto point = [&](int x, int y) { return core::Point{x / scale, y / scale}; };
  switch (e.type) {
    case SDL_QUIT:
      app.terminate();
      core::RunLoop::main().stop();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          app.resignActive();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          app.becomeActive();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          app.enterBackground();
          break;
        case SDL_WINDOWEVENT_RESTORED:
          app.enterForeground();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // The window needs repainting though the application changed nothing. Forgetting the
          // drawn generation makes the frame timer draw again, as long as the current generation
          // is not 0.
          s.drawnGeneration = 0;
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (w && e.button.button == SDL_BUTTON_LEFT) {
        s.mouseDown = true;
        w->touchDown(point(e.button.x, e.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      // Motion without the button held is hovering, which a finger cannot do, so it is dropped.
      if (w && s.mouseDown) w->touchMove(point(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (w && e.button.button == SDL_BUTTON_LEFT && s.mouseDown) {
        s.mouseDown = false;
        w->touchUp(point(e.button.x, e.button.y));
      }
      break;
    case SDL_TEXTINPUT:
      if (auto* r = Responder::currentFirstResponder()) r->insertText(e.text.text);
      break;
    case SDL_KEYDOWN:
      if (auto* r = Responder::currentFirstResponder()) {
        // Backspace and Return do not arrive as SDL_TEXTINPUT, so they are handled as keys here.
        if (e.key.keysym.sym == SDLK_BACKSPACE) r->deleteBackward();
        if (e.key.keysym.sym == SDLK_RETURN) r->insertText("\n");
      }
      break;
    default:
      break;
  }
}

}  // namespace

namespace {

// The snapshot: the key window as a PNG once it is ready (or after the delay), then the end.
std::shared_ptr<core::Timer> scheduleSnapshot(const HostOptions& options, int& exitCode) {
  if (options.snapshotPath.empty()) return nullptr;
  std::string path = options.snapshotPath;
  auto ready = options.snapshotReady;
  double delay = options.snapshotDelay;
  double timeout = options.snapshotTimeout;
  double started = core::Clock::current().now();
  // The timer writes the result through this pointer, so the caller's exitCode must outlive the
  // run loop.
  int* code = &exitCode;
  return core::Timer::scheduled(0.05, true, [=](core::Timer& timer) {
    double elapsed = core::Clock::current().now() - started;
    // With a readiness test the delay plays no part: not ready at 10 s with a timeout of 30 keeps
    // waiting. Without one, the first tick at or after the delay is due.
    bool due = ready ? (ready() || elapsed >= timeout) : elapsed >= delay;
    if (!due) return;
    timer.invalidate();
    if (ready && elapsed >= timeout)
      core::log("The screen was not ready after {} s; taking the snapshot anyway", timeout);
    Window* w = Application::shared().keyWindow();
    if (!w || !w->writePNG(path)) {
      core::log("Could not write the snapshot {}", path);
      *code = 1;
    }
    Application::shared().terminate();
    core::RunLoop::main().stop();
  });
}

int runHeadless(const std::shared_ptr<core::Timer>&, int& exitCode) {
  core::RunLoop::main().run();
  // Read after the loop has ended, through the reference, so a failed snapshot is seen here.
  return exitCode;
}

}  // namespace

int runApplication(std::shared_ptr<ApplicationDelegate> delegate, const HostOptions& options) {
  Application& app = Application::shared();
  app.setDelegate(delegate);
  app.finishLaunching(options.launchOptions);

  int exitCode = 0;
  auto snapshotTimer = scheduleSnapshot(options, exitCode);
  if (options.headless) return runHeadless(snapshotTimer, exitCode);

  // The program handles SIGINT and SIGTERM itself (through the application's termination).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    core::log("No display ({}): running headless; use --snapshot out.png for a PNG of the screen", SDL_GetError());
    return runHeadless(snapshotTimer, exitCode);
  }
  core::Size size = Screen::main().bounds().size;
  SDLState s;
  s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              int(size.width * options.displayScale), int(size.height * options.displayScale), 0);
  if (!s.window) {
    core::log("No display ({}): running headless; use --snapshot out.png for a PNG of the screen", SDL_GetError());
    // SDL_Init succeeded on this path, so it is undone before carrying on headless.
    SDL_Quit();
    return runHeadless(snapshotTimer, exitCode);
  }
  s.renderer = SDL_CreateRenderer(s.window, -1, 0);
  // If the software renderer fails too, events are still polled and drawing is skipped.
  if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  core::keepGraphicsDriversLoaded();
  SDL_StartTextInput();
  // The clipboard needs SDL's video system, so this store is installed after SDL_Init and removed
  // before SDL_Quit.
  sys::Pasteboard::generalPasteboard().setStore(std::make_shared<SDLPasteboardStore>());

  double scale = options.displayScale;
  // The callback holds a reference to the local s, so the timer is invalidated before s is torn
  // down.
  auto frame = core::Timer::scheduled(1.0 / 60, true, [&s, scale](core::Timer&) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, s, scale);
    Window* w = Application::shared().keyWindow();
    if (!w || !s.renderer) return;
    // Animations and live player layers redraw on each tick, whether or not the display generation
    // has moved.
    bool busy = runningAnimationCount() > 0 || livePlayerLayerCount() > 0;
    if (busy || s.drawnGeneration != displayGeneration()) {
      present(s, *w, scale);
      s.drawnGeneration = displayGeneration();
    }
  });
  core::RunLoop::main().run();
  frame->invalidate();
  sys::Pasteboard::generalPasteboard().setStore(nullptr);
  // Released in order of dependence: texture, renderer, window, then SDL itself.
  if (s.texture) SDL_DestroyTexture(s.texture);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  SDL_DestroyWindow(s.window);
  SDL_Quit();
  return exitCode;
}

}  // namespace ui
