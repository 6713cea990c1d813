#include "app/shell/program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/services/app_bundle.h"
#include "app/shell/all_project_view_controller.h"
#include "app/shell/app_delegate.h"
#include "app/shell/program_options.h"
#include "app/shell/program_screens.h"
#include "app/shell/shell_scenes.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/core/timer.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/animation.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/sdl_host.h"
#include "platform/ui/window.h"

namespace sonvelle {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int signal) { stopSignal = signal; }

// SIGINT and SIGTERM end the app through its termination, on the main run loop.
std::shared_ptr<core::Timer> watchStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return core::Timer::scheduled(0.05, true, [](core::Timer& timer) {
    if (!stopSignal) return;
    timer.invalidate();
    ui::Application::shared().terminate();
    core::RunLoop::main().stop();
  });
}

std::string musicFolder() {
  const char* music = std::getenv("SONVELLE_MUSIC");
  return music && *music ? std::string(music) : core::Paths::home() + "/Music";
}

void printFolders() {
  std::printf("home:      %s\n", core::Paths::home().c_str());
  std::printf("settings:  %s\n", core::Settings::shared().path().c_str());
  std::printf("photos:    %s\n", photos::PhotoLibrary::defaultFolder().c_str());
  std::printf("music:     %s\n", musicFolder().c_str());
  std::printf("bundle:    %s\n", core::Paths::bundle().c_str());
}

// The home folder must be a folder the app can write; nothing in it is touched otherwise.
bool homeIsUsable() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path home = core::Paths::home();
  fs::create_directories(home, ec);
  if (!ec) {
    fs::path probe = home / ".sonvelle-write-check";
    if (std::FILE* f = std::fopen(probe.c_str(), "w")) {
      std::fclose(f);
      fs::remove(probe, ec);
      return true;
    }
    ec = std::error_code(errno, std::generic_category());
  }
  std::fprintf(stderr, "sonvelle: the home folder %s cannot be used: %s\n", home.c_str(), ec.message().c_str());
  return false;
}

// A settings file that cannot be read is moved aside (kept, not lost) and the defaults apply.
void setAsideMalformedSettings() {
  auto error = core::Settings::shared().lastError();
  if (!error) return;
  std::string path = core::Settings::shared().path();
  std::string aside = path + ".malformed";
  for (int n = 2; std::filesystem::exists(aside); ++n) aside = path + ".malformed-" + std::to_string(n);
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  if (ec)
    core::log("Settings: {} could not be set aside: {}", path, ec.message());
  else
    core::log("Settings: {} is not a JSON object ({}); kept as {}, running on the defaults", path, error->message,
              aside);
}

// Home is showing: the launch nib and the launch video are gone and nothing is moving.
bool homeIsShowing() {
  auto app = AppDelegate::sharedInstance();
  if (!app || !app->window || app->launchView.lock()) return false;
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->window->rootViewController());
  if (!navigation || navigation->viewControllers().empty()) return false;
  auto* home = dynamic_cast<AllProjectViewController*>(navigation->viewControllers().front().get());
  return home && home->remoteConfigFetched && !home->videoLaunchScreenVC && ui::runningAnimationCount() == 0;
}

bool displayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

void setUpApplication() {
  AppBundle::loadColors();
  registerShellScenes();
  registerProgramScreens();
}

int runProgram(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  ProgramOptionsError error;
  auto options = parseProgramOptions(arguments, &error);
  if (!options) {
    std::fprintf(stderr, "sonvelle: %s\n%s", error.message.c_str(), programUsage().c_str());
    return 2;
  }
  if (!options->home.empty()) core::Paths::setHome(options->home);
  if (!options->photos.empty()) setenv("SONVELLE_PHOTOS", options->photos.c_str(), 1);
  if (!options->music.empty()) setenv("SONVELLE_MUSIC", options->music.c_str(), 1);
  if (options->help) {
    std::printf("%s\n", programUsage().c_str());
    printFolders();
    return 0;
  }
  // The font configuration loads while the rest of the start-up runs.
  ui::prepareFonts();
  if (!homeIsUsable()) return 1;
  setAsideMalformedSettings();
  if (!options->device.empty()) ui::Device::current().setProfile(*ui::DeviceProfile::named(options->device));

  ui::HostOptions host;
  host.displayScale = options->scale > 0 ? options->scale : 1;
  host.headless = options->headless;
  if (!host.headless && !displayAvailable()) {
    core::log(
        "No display (DISPLAY and WAYLAND_DISPLAY are unset): running headless; use --snapshot out.png for a "
        "PNG of the screen");
    host.headless = true;
  }
  host.snapshotPath = options->snapshot;
  host.snapshotReady = homeIsShowing;
  if (!options->url.empty()) host.launchOptions[launch_option::kURL] = options->url;

  setUpApplication();
  // Other processes (the import tool, a second window) write the library too: pick up their changes.
  // Opening the library can create its index (disk syncs on a first launch), so it is opened off
  // the main thread; the polling timer runs on the main loop.
  core::Queue::global().async([] {
    if (auto library = photos::PhotoLibrary::shared())
      core::Queue::main().async([library] { library->startPolling(1.0); });
  });
  auto signals = watchStopSignals();
  auto delegate = std::make_shared<AppDelegate>();
  if (!options->url.empty()) {
    // The link is handled once the loop runs, after the launch.
    std::string url = options->url;
    core::Queue::main().async([delegate, url] { delegate->openURL(ui::Application::shared(), url, {}); });
  }
  if (const char* once = std::getenv("SONVELLE_EXIT_AFTER_FIRST_FRAME"); once && *once == '1') {
    // The start-up benchmark: draw the first frame of the window, then end. The wall-clock time of
    // that frame goes to SONVELLE_FIRST_FRAME_STAMP when set, so the bench can leave out the
    // termination that follows.
    core::Queue::main().async([] {
      if (auto* window = ui::Application::shared().keyWindow()) window->renderImage();
      if (const char* stamp = std::getenv("SONVELLE_FIRST_FRAME_STAMP"); stamp && *stamp) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (FILE* f = std::fopen(stamp, "w")) {
          std::fprintf(f, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
          std::fclose(f);
        }
      }
      ui::Application::shared().terminate();
      core::RunLoop::main().stop();
    });
  }
  int status = ui::runApplication(delegate, host);
  signals->invalidate();
  return status;
}

}  // namespace sonvelle
