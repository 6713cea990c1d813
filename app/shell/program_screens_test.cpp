// The program's screens wired together, driven by touches on the virtual clock: a new project
// from the library's clip through the real picker, music screen and editor, and a project
// whose clip was deleted from the library.
#include "app/shell/program_screens.h"

#include <filesystem>

#include "app/clip-editor/filter_catalogue.h"
#include "app/clip-editor/ai_effect_panel.h"
#include "app/clip-editor/effect_collection_view.h"
#include "app/clip-editor/filter_collection_view.h"
#include "app/clip-editor/video_edit_screen.h"
#include "app/editor/view_controller.h"
#include "app/services/snvl_data_controller.h"
#include "app/export/pelto_share_screen.h"
#include "app/export/selected_project_view_controller.h"
#include "app/music/music_store_view_controller.h"
#include "app/music/promo_music.h"
#include "app/services/clip_editor_link.h"
#include "app/services/project.h"
#include "app/shell/home_screen.h"
#include "app/shell/picker_presenter.h"
#include "app/shell/project_view_cell.h"
#include "app/shell/shell_test_fixture.h"
#include "app/shell/tutorial_view_controller.h"
#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/core/user_defaults.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/alert.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/touch_injection.h"
#include "platform/ui/window.h"
#include "reelforge/model/facade/data_controller.h"
#include "snapwell/snapwell_controller.h"
#include "testsupport/main_queue_wait.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/photo_library.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

class ProgramScreens : public sonvelle::testing::ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    auto opened = photos::PhotoLibrary::open(dir.file("library"));
    ASSERT_TRUE(opened) << opened.error().describe();
    library = *opened;
    photos::PhotoLibrary::setSharedForTesting(library);
    photos::Authorization::setStatus(photos::AuthorizationStatus::Authorized);
    clip = testsupport::importFile(*library, testsupport::colourBars("road-bars.mp4", 320, 180, 3));
    ASSERT_TRUE(clip);
    PickerPresenter::resetForTesting();
    registerProgramScreens();
    // A user who has seen the editor's first-use hints: they take the first touch (the road test
    // taps them away), so none comes here.
    for (const char* key : ViewController::kOnBoardShownKeys) core::UserDefaults::standard().setBool(key, true);
  }
  void TearDown() override {
    idle();
    if (library) library->waitForObservers();
    PickerPresenter::resetForTesting();
    PickerPresenter::setDefaultPickerFactory(nullptr);
    FilterCatalogue::setShared(nullptr);
    ClipEditorLink::setShared(nullptr);
    photos::PhotoLibrary::resetForTesting();
    ShellTest::TearDown();
  }

  // Launch to home, after the launch steps and the configuration fetch's fallback.
  void launch() {
    ui::Application::shared().resetForTesting();
    ui::Application::shared().setURLOpener(opener);
    AppDelegate::resetForTesting();
    AllProjectViewController::resetForTesting();
    app = std::make_shared<AppDelegate>();
    app->crashReporter = std::make_shared<sonvelle::testing::RecordingCrashReporter>();
    ui::Application::shared().setDelegate(app);
    ui::Application::shared().finishLaunching({});
    window = app->window;
    advance(AllProjectViewController::kFetchFallbackSeconds + 1);
    idle();
    navigation = std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController());
    ASSERT_TRUE(navigation);
    homeScreen = std::dynamic_pointer_cast<HomeScreen>(navigation->viewControllers().front());
    ASSERT_TRUE(homeScreen) << "home is the screen with the project grid";
  }
  void tap(const std::shared_ptr<ui::View>& view) {
    ASSERT_TRUE(view);
    ui::TouchInjector(*window).tap(view->convertPointToView(view->bounds().center(), nullptr));
    advance(0.01);
  }
  // Library fetches and thumbnails end on worker threads.
  template <class Done>
  bool waitFor(Done done, double realSeconds = 20) {
    return testsupport::drainMainQueueUntil(
        [&] {
          advance(0.05);
          return done();
        },
        realSeconds);
  }
  std::shared_ptr<snapwell::SnapwellController> picker() const {
    for (const auto& screen : navigation->viewControllers())
      if (auto found = std::dynamic_pointer_cast<snapwell::SnapwellController>(screen)) return found;
    return nullptr;
  }
  std::shared_ptr<ViewController> editor() const {
    for (const auto& screen : navigation->viewControllers())
      if (auto found = std::dynamic_pointer_cast<ViewController>(screen)) return found;
    return nullptr;
  }
  // A new project, then the clip editor opened by one of the editor's buttons.
  std::shared_ptr<VideoEditScreen> newProjectInTheClipEditor(std::shared_ptr<ui::Button> ViewController::*button) {
    launch();
    makeProjectThroughThePicker();
    if (!editor()) return nullptr;
    tap((*editor()).*button);
    advance(1);
    idle();
    return std::dynamic_pointer_cast<VideoEditScreen>(presented());
  }
  // The button of that title in the view tree (a scene's button without an outlet).
  static std::shared_ptr<ui::Button> buttonTitled(ui::View& root, const std::string& title) {
    for (const auto& child : root.subviews()) {
      auto button = std::dynamic_pointer_cast<ui::Button>(child);
      if (button && button->titleForState(ui::ControlStateNormal) == title) return button;
      if (auto found = buttonTitled(*child, title)) return found;
    }
    return nullptr;
  }
  // A full-screen presentation from home is hosted by its navigation.
  std::shared_ptr<ui::ViewController> presented() const {
    return homeScreen->presentedViewController() ? homeScreen->presentedViewController()
                                                 : navigation->presentedViewController();
  }
  std::shared_ptr<MusicStoreViewController> musicScreen() const {
    auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    return wrapper ? std::dynamic_pointer_cast<MusicStoreViewController>(wrapper->viewControllers().front()) : nullptr;
  }

  // Create new, the clip in the picker (one item allowed: the tap hands it over), the music
  // screen over the editor, then Skip.
  void makeProjectThroughThePicker() {
    pickTheClip();
    auto music = musicScreen();
    ASSERT_TRUE(music);
    tap(music->sectionHeader->btnCancel);
    advance(1);
    idle();
    EXPECT_FALSE(musicScreen());
    advance(1);
    idle();
  }
  void pickTheClip() {
    tap(homeScreen->btnCreateNew.lock());
    ASSERT_TRUE(waitFor([&] { return picker() && picker()->getCurrentCollectionViewController(); }));
    auto grid = picker()->getCurrentCollectionViewController()->collectionView();
    ASSERT_TRUE(waitFor([&] { return grid->numberOfItemsInSection(0) == 1; }));
    grid->layoutIfNeeded();
    auto cell = grid->cellForItemAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    tap(cell);
    ASSERT_TRUE(
        waitFor([&] { return musicScreen() && editor() && ProjectManager::shared()->allProjets().size() == 1; }));
    idle();
    window->layoutIfNeeded();
    auto music = musicScreen();
    EXPECT_EQ(music->btnCancel->titleForState(ui::ControlStateNormal), "Skip");
    ASSERT_TRUE(music->sectionHeader);
    EXPECT_EQ(music->sectionHeader->btnCancel->titleForState(ui::ControlStateNormal), "Skip");
    EXPECT_TRUE(std::dynamic_pointer_cast<ViewController>(music->delegate())) << "the editor takes the choice";
  }

  std::shared_ptr<photos::PhotoLibrary> library;
  photos::AssetPtr clip;
  std::shared_ptr<AppDelegate> app;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<HomeScreen> homeScreen;
};

TEST_F(ProgramScreens, ANewProjectGoesFromThePickerThroughTheMusicScreenToTheEditorAndBackHome) {
  launch();
  EXPECT_EQ(homeScreen->grid()->numberOfItemsInSection(0), 1) << "the placeholder";
  makeProjectThroughThePicker();
  auto project = ProjectManager::shared()->projectAtIndex(0);
  ASSERT_TRUE(project);
  EXPECT_EQ(project->name(), "SNVL  1");
  auto screen = editor();
  ASSERT_TRUE(screen);
  EXPECT_EQ(navigation->topViewController(), screen.get());
  EXPECT_TRUE(screen->avPlayer) << "the editor plays the new project";
  EXPECT_TRUE(screen->pickerPresenter) << "the editor's save asks the picker bridge";
  EXPECT_TRUE(screen->makeExportManager) << "the editor saves through the save flow";
  EXPECT_TRUE(window->writePNG("program-editor.png"));

  tap(screen->btnTutorial);
  advance(1);
  idle();
  auto tutorial = std::dynamic_pointer_cast<TutorialViewController>(presented());
  ASSERT_TRUE(tutorial) << "the tutorial button opens the video tutorial";
  tutorial->dismissViewController(false);
  idle();

  tap(screen->btnNewVideo);
  advance(1);
  idle();
  EXPECT_EQ(navigation->topViewController(), homeScreen.get());
  homeScreen->grid()->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<ProjectViewCell>(homeScreen->grid()->cellForItemAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->lblProjectName->text(), "SNVL  1");
  EXPECT_TRUE(cell->imgViewThumbneil->image()) << "the clip's thumbnail";
  EXPECT_TRUE(window->writePNG("program-home-with-project.png"));
}

// A catalogue track chosen on the new project's music screen downloads from the content mirror
// and becomes the editor's music record.
TEST_F(ProgramScreens, ACatalogueTrackBecomesTheEditorsMusic) {
  launch();
  pickTheClip();
  auto music = musicScreen();
  ASSERT_TRUE(music);
  ASSERT_TRUE(waitFor([&] { return music->categoryCollectionView->numberOfItemsInSection(1) > 0; }));
  music->categoryCollectionView->layoutIfNeeded();
  auto tile = music->categoryCollectionView->cellForItemAtIndexPath({1, 0});
  ASSERT_TRUE(tile);
  tap(tile);
  advance(1);
  idle();
  auto list = music->listViewController();
  ASSERT_TRUE(list);
  ASSERT_TRUE(waitFor([&] { return list->tableViewMusicList->numberOfRowsInSection(0) > 0; }));
  window->layoutIfNeeded();
  list->tableViewMusicList->layoutIfNeeded();
  auto row = list->tableViewMusicList->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
  ASSERT_TRUE(row);
  tap(row);
  advance(0.5);
  idle();
  EXPECT_TRUE(window->writePNG("program-track-list.png"));
  tap(list->btnUseBottom);
  auto model = reelforge::DataController::sharedInstance();
  ASSERT_TRUE(waitFor([&] { return model->getMusicPropertyCount() == 1 && !musicScreen(); }));
  auto record = model->getMusicPropertyByIndex(0);
  EXPECT_EQ(record->intAudioType, 2) << "a downloaded catalogue track";
  ASSERT_TRUE(record->url);
  EXPECT_EQ(record->url->path().rfind(core::Paths::documents() + "/", 0), 0u) << record->url->path();
  EXPECT_TRUE(fs::exists(record->url->path()));
  advance(1);
  idle();
  EXPECT_TRUE(window->writePNG("program-editor-with-music.png"));
}

// The editor's Filters opens the clip editor on its filter panel; a lookup filter whose image
// comes from the content mirror is chosen by touch, and Done hands it back to the editor.
TEST_F(ProgramScreens, TheClipEditorsFilterComesFromTheMirrorAndStaysOnDone) {
  auto clipEditor = newProjectInTheClipEditor(&ViewController::btnFilters);
  ASSERT_TRUE(clipEditor);
  window->layoutIfNeeded();
  constexpr int kSummer = 4, kRow = 2;
  auto categories = clipEditor->categoryCollectionView;
  // The strip is swiped until the category shows.
  categories->scrollToItemAtIndexPath(ui::IndexPath::forItem(kSummer, 0),
                                      ui::CollectionViewScrollPosition::CenteredHorizontally, false);
  categories->layoutIfNeeded();
  tap(categories->ui::CollectionView::cellForItemAtIndexPath(ui::IndexPath::forItem(kSummer, 0)));
  advance(0.5);
  idle();
  auto filters = clipEditor->filterCollectionView;
  ASSERT_TRUE(waitFor([&] {
    filters->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<FilterCollectionViewCell>(
        filters->ui::CollectionView::cellForItemAtIndexPath(ui::IndexPath::forItem(kRow, 0)));
    return cell && cell->downloadDone;
  })) << "the lookup image downloads from the mirror";
  tap(filters->ui::CollectionView::cellForItemAtIndexPath(ui::IndexPath::forItem(kRow, 0)));
  advance(0.5);
  idle();
  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  ASSERT_TRUE(clip);
  EXPECT_TRUE(window->writePNG("program-clip-editor.png"));
  EXPECT_EQ(clip->intFilterCategory, kSummer);
  EXPECT_EQ(clip->intFilter, kRow);
  tap(clipEditor->btnDone);
  advance(1);
  idle();
  EXPECT_FALSE(presented());
  EXPECT_EQ(clip->intFilter, kRow);
}

// Home answers the music promotion's close: with a track the picker opens for the video.
TEST_F(ProgramScreens, AMusicPromotionClosedWithATrackOpensThePicker) {
  launch();
  auto& promo = PromoMusic::shared();
  promo.isClosedWithMusic = true;
  promo.closingViewController();
  EXPECT_TRUE(waitFor([&] { return picker() != nullptr; }));
  promo.setDelegate(nullptr);
}

// The editor's AI button opens the clip editor's effect picker; a tap on a downloadable effect
// downloads its archive from the content mirror and unpacks it under Documents.
TEST_F(ProgramScreens, ADownloadableEffectInstallsFromTheMirror) {
  auto clipEditor = newProjectInTheClipEditor(&ViewController::btnAIEffects);
  ASSERT_TRUE(clipEditor);
  ASSERT_TRUE(clipEditor->aiEffectPanel);
  auto picker = clipEditor->aiEffectPanel->effectCV.lock();
  ASSERT_TRUE(picker);
  auto tiles = picker->effectsCollectionView.lock();
  ASSERT_TRUE(tiles);
  std::optional<int> row;
  ASSERT_TRUE(waitFor(
      [&] {
        for (int r = 0; r < tiles->numberOfItemsInSection(0) && !row; ++r)
          if (auto model = EffectCollectionView::effectModel(r);
              model && model->isDownloadable && !model->isInstalled())
            row = r;
        return row.has_value() && picker->isMaskGenerated;
      },
      180))
      << "a downloadable effect in the catalogue, and the clip's person mask";
  auto effect = EffectCollectionView::effectModel(*row);
  tiles->scrollToItemAtIndexPath(ui::IndexPath::forItem(*row, 0),
                                 ui::CollectionViewScrollPosition::CenteredHorizontally, false);
  window->layoutIfNeeded();
  tap(tiles->cellForItemAtIndexPath(ui::IndexPath::forItem(*row, 0)));
  ASSERT_TRUE(waitFor([&] { return effect->isInstalled(); }, 120)) << effect->name;
  EXPECT_TRUE(fs::is_directory(effect->resourceFolderURL().path()));
  EXPECT_EQ(effect->resourceFolderURL().path().rfind(core::Paths::documents() + "/AIEffectResources/", 0), 0u);
  EXPECT_TRUE(window->writePNG("program-ai-effects.png"));
}

// Save in the editor runs the real save flow: the movie is written and put in the library, and
// the share screen follows; its home button goes back to the grid.
TEST_F(ProgramScreens, SaveWritesTheMovieAndShowsTheShareScreen) {
  launch();
  makeProjectThroughThePicker();
  const size_t before = library->fetchAssets(nullptr)->count();
  tap(editor()->btnSave);
  ASSERT_TRUE(waitFor(
      [&] {
        return std::dynamic_pointer_cast<PeltoShareViewController>(
                   navigation->topViewController()->shared_from_this()) != nullptr;
      },
      180));  // the export, on a loaded machine
  EXPECT_TRUE(fs::exists(core::Paths::documents() + "/SNVL/SNVLMovie.mov"));
  EXPECT_EQ(library->fetchAssets(nullptr)->count(), before + 1) << "the movie is in the library";
  advance(3);
  idle();
  EXPECT_TRUE(window->writePNG("program-share.png"));

  auto share = std::dynamic_pointer_cast<PeltoShareScreen>(navigation->topViewController()->shared_from_this());
  ASSERT_TRUE(share);
  tap(buttonTitled(*share->view(), "Home"));
  advance(1);
  idle();
  EXPECT_EQ(navigation->topViewController(), homeScreen.get());
  EXPECT_EQ(homeScreen->grid()->numberOfItemsInSection(0), 1);
}

// A saved project opens in its preview from the grid; Edit resumes it in the editor.
TEST_F(ProgramScreens, TheGridOpensThePreviewAndEditResumes) {
  launch();
  makeProjectThroughThePicker();
  tap(editor()->btnNewVideo);
  advance(1);
  idle();
  homeScreen->grid()->layoutIfNeeded();
  tap(homeScreen->grid()->cellForItemAtIndexPath({0, 0}));
  advance(1);
  idle();
  auto preview = homeScreen->HomeProjectOpeningFlow::selectedProjectVC;
  ASSERT_TRUE(preview);
  auto screen = std::dynamic_pointer_cast<SelectedProjectViewController>(preview->controller());
  ASSERT_TRUE(screen) << "the export module's preview";
  EXPECT_TRUE(window->writePNG("program-preview.png"));
  tap(screen->btnSPEdit.lock());
  advance(1);
  idle();
  auto resumed = editor();
  ASSERT_TRUE(resumed);
  EXPECT_EQ(navigation->topViewController(), resumed.get());
  EXPECT_TRUE(resumed->avPlayer);
}

// The clip deleted from the library before reopening: "Empty Project!" and nothing opens;
// its "Delete" removes the project with its files.
TEST_F(ProgramScreens, AProjectWhoseClipIsGoneOffersOnlyItsDeletion) {
  launch();
  makeProjectThroughThePicker();
  tap(editor()->btnNewVideo);
  advance(1);
  idle();
  auto project = ProjectManager::shared()->projectAtIndex(0);
  ASSERT_TRUE(project);
  // A thumbnail file as an earlier version left it: it goes with the project.
  const std::string thumbnail = project->thumbPath();
  core::writeFileAtomically(thumbnail, "png");
  auto stored = project->getVideoProperty();
  ASSERT_TRUE(stored && stored->url);
  ASSERT_TRUE(fs::remove(stored->url->path())) << "the clip's file in the library folder";

  homeScreen->grid()->layoutIfNeeded();
  tap(homeScreen->grid()->cellForItemAtIndexPath({0, 0}));
  idle();
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(presented());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Empty Project!");
  EXPECT_FALSE(homeScreen->HomeProjectOpeningFlow::selectedProjectVC) << "no preview opens";
  EXPECT_EQ(navigation->topViewController(), homeScreen.get());

  size_t deleteIndex = 0;
  while (deleteIndex < alert->actions().size() && alert->actions()[deleteIndex]->title != "Delete") ++deleteIndex;
  ASSERT_LT(deleteIndex, alert->actions().size());
  alert->view()->layoutIfNeeded();
  tap(alert->buttonForAction(deleteIndex));
  advance(1);
  idle();
  EXPECT_TRUE(ProjectManager::shared()->allProjets().empty());
  EXPECT_FALSE(fs::exists(thumbnail));
  ProjectManager::resetForTesting();
  wickbase::MRKeyedContext::sharedInstance().removeAllContexts();
  EXPECT_TRUE(ProjectManager::shared()->allProjets().empty()) << "the store on disk holds no project";
  EXPECT_EQ(homeScreen->grid()->numberOfItemsInSection(0), 1) << "the placeholder again";
}

}  // namespace
}  // namespace sonvelle
