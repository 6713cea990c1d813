#include "app/road_driver.h"

#include <filesystem>

#include <fmt/format.h>

#include "app/services/app_bundle.h"
#include "app/shell/all_project_view_controller.h"
#include "app/shell/app_delegate.h"
#include "app/shell/shell_scenes.h"
#include "app/shell/video_launch_screen_vc.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/photos/authorization.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/touch_injection.h"
#include "testsupport/main_queue_wait.h"

namespace sonvelle::road {

namespace fs = std::filesystem;

namespace {

// Small enough that a timer of the screens never waits a visible time past its deadline.
constexpr double kTimeSlice = 0.05;

}  // namespace

RoadDriver::RoadDriver(Options options) : options_(std::move(options)) {
  if (options_.virtualClock)
    core::Clock::useVirtual();
  else
    core::Clock::useReal();
  fs::create_directories(options_.home);
  core::Paths::setHome(options_.home);
  core::Settings::resetForTesting();
  if (!options_.outputDir.empty()) {
    fs::create_directories(options_.outputDir);
    logFile_ = std::fopen((fs::path(options_.outputDir) / "road.log").c_str(), "a");
  }
  captureLog();
  ui::Application::shared().resetForTesting();
  ui::Device::current().setProfile(ui::DeviceProfile::phone());
  photos::PhotoLibrary::resetForTesting();
  photos::Authorization::resetForTesting();
}

RoadDriver::~RoadDriver() {
  core::setLogCapture(nullptr);
  if (logFile_) std::fclose(logFile_);
}

void RoadDriver::captureLog() {
  core::setLogCapture([this](std::string_view line) {
    std::lock_guard lock(logMutex_);
    log_.emplace_back(line);
    if (logFile_) {
      std::fprintf(logFile_, "%.*s\n", int(line.size()), line.data());
      std::fflush(logFile_);
    }
  });
}

std::vector<std::string> RoadDriver::logLines() const {
  std::lock_guard lock(logMutex_);
  return log_;
}

bool RoadDriver::logged(const std::string& line) const {
  std::lock_guard lock(logMutex_);
  return std::find(log_.begin(), log_.end(), line) != log_.end();
}

Step RoadDriver::addClipToPhotoLibrary(const std::string& path) {
  auto library = photos::PhotoLibrary::shared();
  if (!library) return std::unexpected("the photo library of the home folder cannot be opened");
  auto done = library->performChangesAndWait(
      [&](photos::ChangeRequest& request) { request.creationRequestForAssetFromVideo(path); });
  if (!done) return std::unexpected("the clip could not be added to the library: " + done.error().describe());
  photos::Authorization::setStatus(photos::AuthorizationStatus::Authorized);
  return {};
}

Step RoadDriver::launch() {
  // What the program does before its run loop.
  AppBundle::loadColors();
  registerShellScenes();
  delegate_ = std::make_shared<AppDelegate>();
  auto& application = ui::Application::shared();
  application.setDelegate(delegate_);
  application.finishLaunching({});
  if (!window()) return std::unexpected("no key window after launching");
  return {};
}

Step RoadDriver::waitForHome() {
  auto screen = home();
  if (!screen) return std::unexpected("home is not the root of the main navigation");
  // The launch video: its main clip ends, which starts the configuration fetch.
  auto mainClipPlaying = [&] {
    auto launch = screen->videoLaunchScreenVC;
    if (!launch) return false;
    auto player = launch->videoPlayerMain.lock();
    return player && player->isPlayerActive;
  };
  waitUntil([&] { return !screen->videoLaunchScreenVC || mainClipPlaying(); }, 5);
  snapshot("launch-video");
  if (!waitUntil([&] { return !mainClipPlaying(); }, 30)) return std::unexpected("the launch video never ended");
  // The answer comes from the content mirror through real I/O; the virtual clock stands still
  // meanwhile, so the 12 s fallback cannot win by accident.
  if (!drainUntil([&] { return screen->remoteConfigFetched; }))
    return std::unexpected("the configuration fetch never answered");
  // The tasks run 0.2 s later; the launch video goes with them.
  if (!waitUntil([&] { return !screen->videoLaunchScreenVC && !app()->launchView.lock(); }, 5))
    return std::unexpected("the launch screens never went away");
  wait(0.5);
  return {};
}

std::shared_ptr<AppDelegate> RoadDriver::app() const { return delegate_; }

ui::Window* RoadDriver::window() const { return ui::Application::shared().keyWindow(); }

std::shared_ptr<AllProjectViewController> RoadDriver::home() const {
  if (!delegate_ || !delegate_->window) return nullptr;
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(delegate_->window->rootViewController());
  if (!navigation || navigation->viewControllers().empty()) return nullptr;
  return std::dynamic_pointer_cast<AllProjectViewController>(navigation->viewControllers().front());
}

std::shared_ptr<ui::ViewController> RoadDriver::topScreen() const {
  auto* key = window();
  std::shared_ptr<ui::ViewController> screen = key ? key->rootViewController() : nullptr;
  while (screen) {
    if (auto presented = screen->presentedViewController()) {
      screen = presented;
      continue;
    }
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screen);
    if (navigation && !navigation->viewControllers().empty()) {
      screen = navigation->viewControllers().back();
      continue;
    }
    break;
  }
  return screen;
}

Step RoadDriver::tap(const std::shared_ptr<ui::View>& view, const std::string& what) {
  if (!view) return std::unexpected(what + ": no such view");
  if (!view->window()) return std::unexpected(what + ": not in a window");
  for (const ui::View* v = view.get(); v; v = v->superview())
    if (v->isHidden() || v->alpha() < 0.01) return std::unexpected(what + ": hidden");
  core::Point center = view->convertPointToView(view->bounds().center(), nullptr);
  if (view->window() != window()) return std::unexpected(what + ": not in the key window");
  if (ui::Application::shared().isIgnoringInteractionEvents())
    return std::unexpected(what + ": the application ignores touches now");
  return tapAt(center);
}

Step RoadDriver::tapAt(core::Point windowPoint) {
  auto* key = window();
  if (!key) return std::unexpected("no key window");
  ui::TouchInjector fingers(*key);
  fingers.tap(windowPoint);
  wait(kTimeSlice);
  return {};
}

void RoadDriver::drag(const std::shared_ptr<ui::ScrollView>& scrollView, double dy) {
  auto* key = window();
  if (!key || !scrollView) return;
  core::Rect visible = scrollView->convertRectToView(scrollView->bounds(), nullptr);
  core::Point from = visible.center();
  from.y -= dy / 2;
  core::Point to{from.x, from.y + dy};
  ui::TouchInjector fingers(*key);
  fingers.pan({from, to}, 0.5, 20, false);
  wait(0.3);  // held still: no fling
  fingers.up();
  wait(0.3);
}

namespace {

template <class Cell, class View>
std::shared_ptr<Cell> visibleMatch(View& view, const std::function<bool(Cell&)>& match) {
  view.layoutIfNeeded();
  for (auto& cell : view.visibleCells()) {
    if (!cell || cell->isHidden()) continue;
    core::Rect inView = cell->convertRectToView(cell->bounds(), &view);
    core::Rect shown = view.bounds();
    bool onScreen = inView.origin.y >= shown.origin.y - 1 &&
                    inView.origin.y + inView.size.height <= shown.origin.y + shown.size.height + 1;
    if (onScreen && match(*cell)) return cell;
  }
  return nullptr;
}

template <class Cell, class View>
std::shared_ptr<Cell> findByDragging(RoadDriver& driver, const std::shared_ptr<View>& view,
                                     const std::function<bool(Cell&)>& match) {
  if (!view) return nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    for (int drags = 0; drags < 20; ++drags) {
      if (auto cell = visibleMatch<Cell>(*view, match)) return cell;
      double before = view->contentOffset().y;
      driver.drag(view, pass == 0 ? -view->bounds().size.height / 2 : view->bounds().size.height / 2);
      if (std::abs(view->contentOffset().y - before) < 0.5) break;  // at the end
    }
  }
  return visibleMatch<Cell>(*view, match);
}

}  // namespace

std::shared_ptr<ui::CollectionViewCell> RoadDriver::findCell(
    const std::shared_ptr<ui::CollectionView>& view, const std::function<bool(ui::CollectionViewCell&)>& match) {
  return findByDragging<ui::CollectionViewCell>(*this, view, match);
}

std::shared_ptr<ui::TableViewCell> RoadDriver::findCell(const std::shared_ptr<ui::TableView>& view,
                                                        const std::function<bool(ui::TableViewCell&)>& match) {
  return findByDragging<ui::TableViewCell>(*this, view, match);
}

void RoadDriver::wait(double seconds) {
  if (!options_.virtualClock) {
    core::RunLoop::main().runFor(seconds);
    return;
  }
  // In slices, so that work posted by workers between two deadlines runs at about its time.
  for (double left = seconds; left > 1e-9; left -= kTimeSlice) {
    core::Clock::current().advance(std::min(kTimeSlice, left));
    core::Clock::current().runUntilIdle();
  }
}

bool RoadDriver::waitUntil(const std::function<bool()>& done, double seconds) {
  for (double waited = 0; waited < seconds; waited += kTimeSlice) {
    if (done()) return true;
    wait(kTimeSlice);
  }
  return done();
}

bool RoadDriver::drainUntil(const std::function<bool()>& done, double realSeconds) {
  if (!options_.virtualClock) return core::RunLoop::main().runUntil(done, realSeconds);
  return testsupport::drainMainQueueUntil(done, realSeconds);
}

void RoadDriver::snapshot(const std::string& name) {
  if (options_.outputDir.empty() || !window()) return;
  std::string file = fmt::format("{:02d}-{}.png", ++snapshotCount_, name);
  window()->writePNG((fs::path(options_.outputDir) / file).string());
}

}  // namespace sonvelle::road
