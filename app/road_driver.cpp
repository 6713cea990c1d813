/*
 * Drives the application from launch to delete inside this process, by injecting touches into its
 * key window and polling its screens. The constructor prepares process-wide state (clock, home
 * folder, settings, log capture), launch() creates the delegate, and the step methods then each
 * expect the screen the previous step ended on. A step finds a view through a screen's outlets,
 * tap() checks that a finger could reach it, and one of three waits follows: waitUntil() for
 * timers, drainUntil() for worker results with the virtual clock held still, settleUntil() for
 * both. The first failure comes back as a sentence in a Step, and callers hand it up unchanged.
 */
#include "app/road_driver.h"

#include <chrono>
#include <filesystem>
#include <typeinfo>

#include <fmt/format.h>

#include "app/clip-editor/ai_effect_view_model.h"
#include "app/clip-editor/category_collection_view.h"
#include "app/clip-editor/effect_collection_view.h"
#include "app/clip-editor/effect_collection_view_cell.h"
#include "app/clip-editor/filter_collection_view.h"
#include "app/clip-editor/video_edit_screen.h"
#include "app/editor/view_controller.h"
#include "app/export/pelto_share_screen.h"
#include "app/export/selected_project_view_controller.h"
#include "app/export/share_option_view.h"
#include "app/music/list_view_controller.h"
#include "app/music/music_category_collection_view_cell.h"
#include "app/music/music_list_table_view_cell.h"
#include "app/music/music_store_view_controller.h"
#include "app/shell/all_project_view_controller.h"
#include "app/shell/app_delegate.h"
#include "app/shell/program.h"
#include "app/shell/project_collection_view.h"
#include "app/shell/project_view_cell.h"
#include "app/shell/video_launch_screen_vc.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/settings.h"
#include "platform/photos/authorization.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/touch_injection.h"
#include "snapwell/snapwell_controller.h"
#include "testsupport/main_queue_wait.h"

namespace sonvelle::road {

namespace fs = std::filesystem;

namespace {

// Small enough that a timer of the screens never waits a visible time past its deadline.
constexpr double kTimeSlice = 0.05;

// Decides the axis for dragging and for the visibility test. The extra point absorbs rounding in
// layout: with bounds 390 wide, content of 391 still counts as vertical and 392 as sideways.
bool scrollsSideways(const ui::ScrollView& view) { return view.contentSize().width > view.bounds().size.width + 1; }

// Looks only at cells on screen and does not scroll. Layout is forced first, so that
// visibleCells() reflects pending changes. Call it again after any wait instead of keeping its
// result, since a scroll or reload may give the item another cell.
template <class Cell, class View>
std::shared_ptr<Cell> visibleMatch(View& view, const std::function<bool(Cell&)>& match) {
  view.layoutIfNeeded();
  const bool sideways = scrollsSideways(view);
  for (auto& cell : view.visibleCells()) {
    if (!cell || cell->isHidden()) continue;
    // Wholly inside the view's visible area, so that a tap on its centre lands on it.
    core::Rect in = cell->convertRectToView(cell->bounds(), &view), shown = view.bounds();
    // Both rectangles are in the view's own coordinates, where the origin of the bounds is the
    // scroll offset. Only the scrolling axis is tested, with one point of slack: at offset 200 and
    // height 400, a cell from 199 to 601 passes and one starting at 198 does not. A cell longer
    // than the view by more than the slack can never match.
    bool whole = sideways ? in.origin.x >= shown.origin.x - 1 &&
                                in.origin.x + in.size.width <= shown.origin.x + shown.size.width + 1
                          : in.origin.y >= shown.origin.y - 1 &&
                                in.origin.y + in.size.height <= shown.origin.y + shown.size.height + 1;
    if (whole && match(*cell)) return cell;
  }
  return nullptr;
}

// Searches in two passes, first towards the end of the content and then back towards its start, so
// an item before the current offset is found too. Each drag covers half the visible extent, which
// leaves an overlap: a cell cut off at the edge in one position can be whole in the next. The view
// stays scrolled where the match was found, ready for a tap.
template <class Cell, class View>
std::shared_ptr<Cell> findByDragging(RoadDriver& driver, const std::shared_ptr<View>& view,
                                     const std::function<bool(Cell&)>& match) {
  if (!view) return nullptr;
  auto offset = [&] { return scrollsSideways(*view) ? view->contentOffset().x : view->contentOffset().y; };
  auto extent = [&] { return scrollsSideways(*view) ? view->bounds().size.width : view->bounds().size.height; };
  for (int pass = 0; pass < 2; ++pass) {
    // Twenty drags of half an extent reach about ten screens in each direction. The limit also
    // ends the loop for content that keeps growing.
    for (int drags = 0; drags < 20; ++drags) {
      if (auto cell = visibleMatch<Cell>(*view, match)) return cell;
      double before = offset();
      driver.drag(view, pass == 0 ? -extent() / 2 : extent() / 2);
      // A drag that moved the offset by less than half a point means the content has hit its end,
      // so the pass stops early. Content that fits without scrolling leaves each pass after one
      // drag.
      if (std::abs(offset() - before) < 0.5) break;  // at the end
    }
  }
  // The loops test before each drag and not after the last one, so the final position needs this
  // extra look.
  return visibleMatch<Cell>(*view, match);
}

}  // namespace

// Changes state shared by the whole process, so two drivers must not be alive at once. The clock
// is chosen before anything else runs, and the log capture is in place before the resets below, so
// that lines they log are kept as well.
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
    // Opened for appending, so several drivers with the same output folder add to one log. If the
    // open fails the pointer stays null and lines are kept in memory only.
    logFile_ = std::fopen((fs::path(options_.outputDir) / "road.log").c_str(), "a");
  }
  captureLog();
  ui::Application::shared().resetForTesting();
  ui::Device::current().setProfile(ui::DeviceProfile::phone());
  photos::PhotoLibrary::resetForTesting();
  photos::Authorization::resetForTesting();
}

RoadDriver::~RoadDriver() {
  // The capture lambda holds `this` and writes to the file, so it is taken out before the file is
  // closed and the members go.
  core::setLogCapture(nullptr);
  if (logFile_) std::fclose(logFile_);
}

void RoadDriver::captureLog() {
  // Lines may arrive from worker threads, hence the lock around both the vector and the file. A
  // string_view need not end in a null byte, so the length is passed to the format explicitly. The
  // flush after each line keeps the file complete up to a crash.
  core::setLogCapture([this](std::string_view line) {
    std::lock_guard lock(logMutex_);
    log_.emplace_back(line);
    if (logFile_) {
      std::fprintf(logFile_, "%.*s\n", int(line.size()), line.data());
      std::fflush(logFile_);
    }
  });
}

// Returns a copy taken under the lock, so the caller can walk it while other threads go on
// logging.
std::vector<std::string> RoadDriver::logLines() const {
  std::lock_guard lock(logMutex_);
  return log_;
}

// Compares whole lines: a text that is only part of a logged line does not count.
bool RoadDriver::logged(const std::string& line) const {
  std::lock_guard lock(logMutex_);
  return std::find(log_.begin(), log_.end(), line) != log_.end();
}

// The identifier is kept so that libraryCopyOfTheMovie() can tell the clip from the exported
// movie. The driver remembers one clip, so a second call replaces the first identifier.
Step RoadDriver::addClipToPhotoLibrary(const std::string& path) {
  auto library = photos::PhotoLibrary::shared();
  if (!library) return std::unexpected("the photo library of the home folder cannot be opened");
  photos::ObjectPlaceholder placeholder;
  // The placeholder is filled in inside the change block, but its identifier is read only after
  // the changes have succeeded.
  auto done = library->performChangesAndWait([&](photos::ChangeRequest& request) {
    placeholder = request.creationRequestForAssetFromVideo(path).placeholderForCreatedAsset();
  });
  if (!done) return std::unexpected("the clip could not be added to the library: " + done.error().describe());
  clipIdentifier_ = placeholder.localIdentifier;
  photos::Authorization::setStatus(photos::AuthorizationStatus::Authorized);
  return {};
}

// Returns the first video whose identifier is not the clip's. It relies on addClipToPhotoLibrary()
// having run in this driver, and on a library that holds no other videos.
std::string RoadDriver::libraryCopyOfTheMovie() const {
  auto library = photos::PhotoLibrary::shared();
  auto assets = library ? library->fetchAssets(nullptr) : nullptr;
  for (size_t i = 0; assets && i < assets->count(); ++i) {
    auto asset = assets->objectAtIndex(i);
    if (asset->localIdentifier != clipIdentifier_ && asset->mediaType == photos::AssetMediaType::Video)
      return library->pathForFile(asset->originalFile);
  }
  return {};
}

// Must come before the other steps: home() gives null until delegate_ is set and has its window.
Step RoadDriver::launch() {
  setUpApplication();
  delegate_ = std::make_shared<AppDelegate>();
  auto& application = ui::Application::shared();
  application.setDelegate(delegate_);
  application.finishLaunching({});
  if (!window()) return std::unexpected("no key window after launching");
  return {};
}

// Goes through the launch in the order the program does: clip, configuration, then removal of the
// launch screens. Each phase has its own error, which tells where a start got stuck.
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
  // Waits for the clip to start, since the wait for its end would otherwise pass before it had
  // begun. A launch screen that is already gone ends this wait too.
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

// Expects home on top, or a picker that the program has opened by itself. The picker and its grid
// are looked up through lambdas at each use, so no pointer to a replaced page is held.
Step RoadDriver::pickNewestClip() {
  auto picker = [&] { return top<snapwell::SnapwellController>(); };
  // Gives the picker a second to open by itself. Tapping "create new" without this wait could
  // collide with a picker that is just arriving.
  if (!waitUntil([&] { return picker() != nullptr; }, 1)) {
    auto screen = home();
    if (auto step = tap(screen ? screen->btnCreateNew.lock() : nullptr, "create new"); !step) return step;
    if (!waitUntil([&] { return picker() != nullptr; }, 3)) return std::unexpected("the picker did not open");
  }
  auto grid = [&]() -> std::shared_ptr<ui::CollectionView> {
    auto page = picker() ? picker()->getCurrentCollectionViewController() : nullptr;
    return page ? page->collectionView() : nullptr;
  };
  // The grid fills from work that may need both real time and timers, so settleUntil() is used
  // here and not waitUntil().
  if (!settleUntil([&] { return grid() && grid()->numberOfItemsInSection(0) > 0; }))
    return std::unexpected("the picker's grid stayed empty");
  wait(0.6);  // the push
  snapshot("picker");
  grid()->layoutIfNeeded();
  if (auto step = tap(grid()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 0)), "the picker's newest item"); !step)
    return step;
  // The item is fetched on workers; then the music screen comes up over the editor.
  if (!settleUntil([&] { return top<MusicStoreViewController>() != nullptr; }))
    return std::unexpected("the music screen did not come up after the pick");
  wait(1.0);  // its slide and the editor's push under it
  snapshot("music-screen");
  return {};
}

// Category and track must equal the labels on screen exactly. Cells of another class fail the cast
// and are passed over.
Step RoadDriver::chooseTrack(const std::string& category, const std::string& track) {
  auto store = top<MusicStoreViewController>();
  if (!store) return std::unexpected("the music screen is not on top");
  auto tile = findCell(store->categoryCollectionView, [&](ui::CollectionViewCell& cell) {
    auto* tile = dynamic_cast<MusicCategoryCollectionViewCell*>(&cell);
    return tile && tile->lblCategoryName->text() == category;
  });
  if (auto step = tap(tile, "the category " + category); !step) return step;
  if (!waitUntil([&] { return top<ListViewController>() != nullptr; }, 3))
    return std::unexpected("the track list of " + category + " did not open");
  wait(0.6);
  auto list = top<ListViewController>();
  auto row = findCell(list->tableViewMusicList, [&](ui::TableViewCell& cell) {
    auto* row = dynamic_cast<MusicListTableViewCell*>(&cell);
    return row && row->musicName->text() == track;
  });
  if (auto step = tap(row, "the track " + track); !step) return step;
  wait(0.5);  // its preview starts
  snapshot("track-list");
  // The screen has two Use buttons. The first is taken when it is visible, otherwise the bottom
  // one; tap() then still checks that the chosen one can be touched.
  auto use =
      list->btnUse && !list->btnUse->isHidden() && list->btnUse->alpha() > 0.01 ? list->btnUse : list->btnUseBottom;
  if (auto step = tap(use, "Use"); !step) return step;
  // The overlay exists only while a track is being fetched, so this picture, and the number it
  // takes, depends on whether the track was already there.
  if (list->downloadOverlay) snapshot("track-download");
  if (!settleUntil([&] { return top<ViewController>() != nullptr; }))
    return std::unexpected("the music screen did not hand the track over");
  wait(1.0);
  snapshot("editor-with-music");
  return {};
}

// Starts and ends in the editor. The filter, the mask and the effect each depend on slow work, so
// every stage waits for its own result before the next touch.
Step RoadDriver::chooseFilterAndEffect(const std::string& category, const std::string& filter,
                                       const std::string& effect) {
  auto editor = top<ViewController>();
  if (!editor) return std::unexpected("the editor is not on top");
  if (auto step = closeEditorHint(*editor); !step) return step;
  if (auto step = tap(editor->btnFilters, "the editor's Filters button"); !step) return step;
  if (!waitUntil([&] { return top<VideoEditScreen>() != nullptr; }, 3))
    return std::unexpected("the clip editor did not open");
  wait(1.0);
  auto clipEditor = top<VideoEditScreen>();
  auto pill = findCell(clipEditor->categoryCollectionView, [&](ui::CollectionViewCell& cell) {
    auto* pill = dynamic_cast<CategoryCollectionViewCell*>(&cell);
    auto label = pill ? pill->categoryNameLabel.lock() : nullptr;
    return label && label->text() == category;
  });
  if (auto step = tap(pill, "the filter category " + category); !step) return step;
  wait(0.5);
  auto filterCell = [&](ui::CollectionViewCell& cell) {
    auto* row = dynamic_cast<FilterCollectionViewCell*>(&cell);
    auto label = row ? row->lblName.lock() : nullptr;
    return label && label->text() == filter;
  };
  auto row = findCell(clipEditor->filterCollectionView, filterCell);
  if (!row) return std::unexpected("no filter " + filter + " in " + category);
  // Its image comes from the content mirror first.
  auto strip = clipEditor->filterCollectionView;
  // Looks the cell up again at each poll instead of keeping `row`, so that the download flag and
  // the later tap belong to the cell that shows the filter at that moment.
  auto downloaded = [&] {
    auto cell =
        std::dynamic_pointer_cast<FilterCollectionViewCell>(visibleMatch<ui::CollectionViewCell>(*strip, filterCell));
    return cell && cell->downloadDone;
  };
  if (!settleUntil(downloaded)) return std::unexpected("the image of the filter " + filter + " never arrived");
  if (auto step = tap(visibleMatch<ui::CollectionViewCell>(*strip, filterCell), "the filter " + filter); !step)
    return step;
  wait(1.0);
  snapshot("clip-editor-filter");

  // The AI tool: the person mask is exported first, then the tiles move.
  if (auto step = tap(clipEditor->vEditToolContainer->btnToolAiEffect, "the AI tool"); !step) return step;
  auto picker = [&]() -> std::shared_ptr<EffectCollectionView> {
    return clipEditor->aiEffectPanel ? clipEditor->aiEffectPanel->effectCV.lock() : nullptr;
  };
  // Up to 300 s of real time, against the default 60, because the mask is computed from the clip.
  if (!settleUntil([&] { return picker() && picker()->isMaskGenerated; }, 300))
    return std::unexpected("the person mask was never made");
  wait(1.0);
  snapshot("clip-editor-ai-effects");
  auto tile = findCell(picker()->effectsCollectionView.lock(), [&](ui::CollectionViewCell& cell) {
    auto* tile = dynamic_cast<EffectCollectionViewCell*>(&cell);
    return tile && tile->model() && tile->model()->name == effect;
  });
  // The cast cannot give null here, since the match above accepted the tile only after the same
  // cast. The model is held from now on, so the wait for the download does not depend on the tile
  // staying on screen.
  auto model = tile ? std::dynamic_pointer_cast<EffectCollectionViewCell>(tile)->model() : nullptr;
  if (!model) return std::unexpected("no tile of the effect " + effect);
  // With an effect already installed, the wait below would pass at once and the download would go
  // unexercised, so this counts as a failure.
  if (model->isInstalled()) return std::unexpected("the effect " + effect + " is installed before its download");
  if (auto step = tap(tile, "the effect " + effect); !step) return step;
  if (!settleUntil([&] { return model->isInstalled(); }, 120))
    return std::unexpected("the effect " + effect + " never finished downloading");
  wait(0.5);
  snapshot("clip-editor-effect-downloaded");
  if (auto step = tap(clipEditor->btnDone, "the clip editor's Done"); !step) return step;
  if (!settleUntil([&] { return top<ViewController>() != nullptr; }))
    return std::unexpected("Done did not go back to the editor");
  wait(1.0);
  snapshot("editor-filtered");
  return {};
}

// Needs the editor on top and ends at home. Any step that fails leaves the program on the screen
// it had reached.
Step RoadDriver::saveAt1080p(double* exportSeconds) {
  auto editor = top<ViewController>();
  if (!editor) return std::unexpected("the editor is not on top");
  if (auto step = closeEditorHint(*editor); !step) return step;
  if (auto step = tap(editor->btnSave, "the editor's Save"); !step) return step;
  std::shared_ptr<ShareOptionView> sheet;
  // The assignment inside the condition keeps the sheet that was found for use after the wait.
  if (!waitUntil([&] { return (sheet = findView<ShareOptionView>(editor->view())) != nullptr; }, 3))
    return std::unexpected("Save showed no quality sheet for a 1920-wide clip");
  wait(ShareOptionView::kSlideDuration + 0.2);
  snapshot("quality-sheet");
  auto fourK = sheet->btn4KShareOption.lock();
  // Shown dimmed and deaf to touches below 3840.
  if (fourK && !fourK->isHidden() && fourK->isUserInteractionEnabled())
    return std::unexpected("the quality sheet offers 4K for a 1920-wide clip");
  // Real time is measured even on the virtual clock. The span includes the tap, the fixed wait and
  // the "saving" picture, so it is slightly longer than the export.
  auto started = std::chrono::steady_clock::now();
  if (auto step = tap(sheet->btnHDShareOption.lock(), "1080p"); !step) return step;
  wait(1.2);  // the progress view shows for 1.0 s before the export starts
  snapshot("saving");
  // The export runs on workers and answers on the main queue; the share screen follows code 3.
  if (!settleUntil([&] { return top<PeltoShareScreen>() != nullptr || top<ui::AlertController>() != nullptr; }, 900))
    return std::unexpected("the save never finished");
  // Written before the alert is checked, so a save that ends in an alert also sets it. On a
  // timeout or an earlier failure the caller's value is left as it was.
  if (exportSeconds) *exportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (auto alert = top<ui::AlertController>())
    return std::unexpected("the save ended in the alert \"" + alert->title() + "\"");
  wait(1.0);
  snapshot("share");
  auto share = top<PeltoShareScreen>();
  // The button is found by its title. This local hides the member function of the same name, hence
  // `this->home()` below.
  auto home = findView<ui::Button>(share->view(), [](ui::Button& b) { return b.currentTitle() == "Home"; });
  if (auto step = tap(home, "the share screen's Home"); !step) return step;
  if (!settleUntil([&] { return topScreen() == this->home(); })) return std::unexpected("Home did not go home");
  wait(1.5);
  snapshot("home-with-project");
  return {};
}

std::shared_ptr<ProjectCollectionView> RoadDriver::projectGrid() const {
  auto screen = home();
  return screen ? std::dynamic_pointer_cast<ProjectCollectionView>(screen->colViewProject.lock()) : nullptr;
}

std::shared_ptr<ProjectViewCell> RoadDriver::projectCell(int item) const {
  auto grid = projectGrid();
  if (!grid) return nullptr;
  grid->layoutIfNeeded();
  return std::dynamic_pointer_cast<ProjectViewCell>(grid->cellForItemAtIndexPath(ui::IndexPath::forItem(item, 0)));
}

// The preview is a child controller of home and is not presented, so topScreen() still gives home
// while it shows. Code that must know whether home is uncovered has to ask both.
std::shared_ptr<SelectedProjectViewController> RoadDriver::projectPreview() const {
  auto screen = home();
  if (!screen) return nullptr;
  for (const auto& child : screen->childViewControllers())
    if (auto preview = std::dynamic_pointer_cast<SelectedProjectViewController>(child)) return preview;
  return nullptr;
}

// Only an item whose cell is on screen can be opened, as the grid is not scrolled here. Otherwise
// the lookup gives no view and tap() reports it.
Step RoadDriver::openProjectPreview(int item) {
  auto grid = projectGrid();
  if (!grid) return std::unexpected("home has no project grid");
  grid->layoutIfNeeded();
  if (auto step = tap(grid->cellForItemAtIndexPath(ui::IndexPath::forItem(item, 0)), "project " + std::to_string(item));
      !step)
    return step;
  if (!settleUntil([&] { return projectPreview() != nullptr; }, 20)) return std::unexpected("no project preview came");
  wait(1.5);  // the thumbnail's flight and the first frames
  snapshot("project-preview");
  return {};
}

Step RoadDriver::editFromPreview() {
  auto preview = projectPreview();
  if (!preview) return std::unexpected("no project preview");
  if (auto step = tap(preview->btnSPEdit.lock(), "the preview's edit"); !step) return step;
  if (!settleUntil([&] { return top<ViewController>() != nullptr; })) return std::unexpected("edit opened no editor");
  wait(1.5);
  snapshot("editor-resumed");
  return {};
}

Step RoadDriver::backHomeFromEditor() {
  auto editor = top<ViewController>();
  if (!editor) return std::unexpected("the editor is not on top");
  if (auto step = closeEditorHint(*editor); !step) return step;
  if (auto step = tap(editor->btnNewVideo, "the editor's New"); !step) return step;
  // Home on top is not enough, because a preview over it does not change topScreen().
  if (!settleUntil([&] { return topScreen() == home() && !projectPreview(); }))
    return std::unexpected("New did not go home");
  wait(1.0);
  snapshot("home-again");
  return {};
}

Step RoadDriver::enterBackgroundAndTerminate() {
  auto& application = ui::Application::shared();
  application.enterBackground();
  // Checked before any time passes, so the background task must have begun by the time
  // enterBackground() returns.
  if (!app() || app()->bgTask == ui::BackgroundTaskInvalid)
    return std::unexpected("entering the background began no \"BGSave\" task");
  wait(1.0);
  application.terminate();
  drainUntil([] { return true; });
  return {};
}

// The title must match exactly, and the first such action wins. The action's index is also the
// index of its button, so both must keep the same order.
Step RoadDriver::answerAlert(const std::string& title) {
  if (!waitUntil([&] { return top<ui::AlertController>() != nullptr; }, 3)) return std::unexpected("no alert came");
  wait(0.5);  // its appearance
  auto alert = top<ui::AlertController>();
  snapshot("alert");
  for (size_t i = 0; i < alert->actions().size(); ++i)
    if (alert->actions()[i]->title == title) {
      if (auto step = tap(alert->buttonForAction(i), "the alert's " + title); !step) return step;
      wait(0.5);  // it closes, then the action runs
      return {};
    }
  return std::unexpected("the alert \"" + alert->title() + "\" has no " + title);
}

Step RoadDriver::deleteFromPreview() {
  auto preview = projectPreview();
  if (!preview) return std::unexpected("no project preview");
  if (auto step = tap(preview->btnSPDelete.lock(), "the preview's Delete"); !step) return step;
  if (auto step = answerAlert("Delete"); !step) return step;
  // Waits for the child controller to be removed as well as for home to be on top, since the
  // second already holds while the preview shows.
  if (!settleUntil([&] { return !projectPreview() && topScreen() == home(); }))
    return std::unexpected("the preview did not close after the delete");
  wait(1.0);
  snapshot("home-after-delete");
  return {};
}

// The limit is real time, while the virtual clock moves 0.05 s per unsuccessful poll: a 3 s
// animation takes about 60 polls, however quickly they run.
bool RoadDriver::settleUntil(const std::function<bool()>& done, double realSeconds) {
  if (!options_.virtualClock) return core::RunLoop::main().runUntil(done, realSeconds);
  return testsupport::drainMainQueueUntil(
      [&] {
        // Tested before the clock moves, so a condition that already holds costs no virtual time,
        // and again after, so that no further slice passes once it is met.
        if (done()) return true;
        core::Clock::current().advance(kTimeSlice);
        return done();
      },
      realSeconds);
}

std::shared_ptr<AppDelegate> RoadDriver::app() const { return delegate_; }

ui::Window* RoadDriver::window() const { return ui::Application::shared().keyWindow(); }

// Takes the bottom of the navigation stack, so it finds home even with the editor pushed over it.
// It goes through the delegate's window, not the key window.
std::shared_ptr<AllProjectViewController> RoadDriver::home() const {
  if (!delegate_ || !delegate_->window) return nullptr;
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(delegate_->window->rootViewController());
  if (!navigation || navigation->viewControllers().empty()) return nullptr;
  return std::dynamic_pointer_cast<AllProjectViewController>(navigation->viewControllers().front());
}

// Climbs until nothing is left above: a presented screen goes before the navigation stack, whose
// last controller is followed in turn. A navigation controller with an empty stack is itself the
// answer.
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

// Refuses touches a user could not make, each with its own message starting with `what`. A null
// view is allowed and becomes an error, so callers can pass a failed lookup or an expired outlet
// straight in.
Step RoadDriver::tap(const std::shared_ptr<ui::View>& view, const std::string& what) {
  if (!view) return std::unexpected(what + ": no such view");
  if (!view->window()) return std::unexpected(what + ": not in a window");
  // Walks up through all superviews, because a hidden or transparent ancestor hides the view while
  // its own flags still say visible.
  for (const ui::View* v = view.get(); v; v = v->superview())
    if (v->isHidden() || v->alpha() < 0.01) return std::unexpected(what + ": hidden");
  core::Point center = view->convertPointToView(view->bounds().center(), nullptr);
  // Also catches the case of no key window, so the hit test below has a window to work on.
  if (view->window() != window()) return std::unexpected(what + ": not in the key window");
  if (ui::Application::shared().isIgnoringInteractionEvents())
    return std::unexpected(what + ": the application ignores touches now");
  // The finger lands on what is on top there: it must be the view or one of its own.
  ui::View* hit = window()->hitTest(center, nullptr);
  // A hit on a subview counts, such as a label inside a cell. A hit on anything else, such as an
  // overlay or a sibling on top, fails and names the class in the way.
  if (!hit || !hit->isDescendantOfView(view.get()))
    return std::unexpected(what + ": covered by a " + (hit ? typeid(*hit).name() : std::string("nothing")));
  return tapAt(center);
}

// Succeeds at once when no hint shows, so steps can call it before touching the editor's own
// buttons. It uses tapAt(), so the checks of tap() do not apply to this touch.
Step RoadDriver::closeEditorHint(ViewController& editor) {
  if (!editor.isOnBoardShowing()) return {};
  snapshot("editor-hint");
  auto hint = editor.viewOnBoardContainer;
  if (auto step = tapAt(hint->convertPointToView(hint->bounds().center(), nullptr)); !step) return step;
  if (!settleUntil([&] { return !editor.isOnBoardShowing(); }, 3)) return std::unexpected("the editor's hint stayed");
  return {};
}

// Checks nothing about what lies under the point. The slice of time afterwards lets the program
// handle the touch before the caller looks at the result.
Step RoadDriver::tapAt(core::Point windowPoint) {
  auto* key = window();
  if (!key) return std::unexpected("no key window");
  ui::TouchInjector fingers(*key);
  fingers.tap(windowPoint);
  wait(kTimeSlice);
  return {};
}

// The path is centred on the visible area so that both ends stay inside it. With a height of 400
// and a distance of -200, the finger goes from 300 to 100 and the content moves towards its end.
// Distances longer than the view would start and finish outside it.
void RoadDriver::drag(const std::shared_ptr<ui::ScrollView>& scrollView, double distance) {
  auto* key = window();
  if (!key || !scrollView) return;
  core::Rect visible = scrollView->convertRectToView(scrollView->bounds(), nullptr);
  core::Point from = visible.center(), to = from;
  if (scrollsSideways(*scrollView)) {
    from.x -= distance / 2;
    to.x = from.x + distance;
  } else {
    from.y -= distance / 2;
    to.y = from.y + distance;
  }
  ui::TouchInjector fingers(*key);
  // The last argument keeps the finger down after the pan. Lifting it only after a pause leaves no
  // speed for a fling, which would carry the content past cells the search has not seen.
  fingers.pan({from, to}, 0.5, 20, false);
  wait(0.3);  // held still: no fling
  fingers.up();
  wait(0.3);
}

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

// Time passes only after a failed test, and the condition is tested once more at the end, so a
// result that comes in the last slice still counts. With 0 seconds it is a single test.
bool RoadDriver::waitUntil(const std::function<bool()>& done, double seconds) {
  for (double waited = 0; waited < seconds; waited += kTimeSlice) {
    if (done()) return true;
    wait(kTimeSlice);
  }
  return done();
}

// A condition that depends on a timer will not come true here on the virtual clock, as nothing
// advances it; settleUntil() is for those.
bool RoadDriver::drainUntil(const std::function<bool()>& done, double realSeconds) {
  if (!options_.virtualClock) return core::RunLoop::main().runUntil(done, realSeconds);
  return testsupport::drainMainQueueUntil(done, realSeconds);
}

void RoadDriver::snapshot(const std::string& name) {
  if (options_.outputDir.empty() || !window()) return;
  // The counter grows only when a picture is written, so the numbers follow the order of the
  // screens without gaps, as in "01-launch-video.png".
  std::string file = fmt::format("{:02d}-{}.png", ++snapshotCount_, name);
  window()->writePNG((fs::path(options_.outputDir) / file).string());
}

}  // namespace sonvelle::road
