/*
 * Checks what the strip's cells, taps and frames report as projects are added, renamed and
 * removed. Most tests call showGrid, which puts the grid in a window and lays it out; grid stays
 * null until then. Projects made before showGrid are in the first layout, while later ones need
 * the grid's own update calls after the store has changed. Cells are read through cell(), which
 * lays out first so that pending updates are in place.
 */
#include "app/shell/project_collection_view.h"

#include <gtest/gtest.h>

#include "app/services/app_bundle.h"
#include "app/shell/shell_projects_test_fixture.h"
#include "platform/ui/touch_injection.h"

namespace sonvelle {
namespace {

class RecordingGridDelegate : public ProjectCollectionViewDelegate {
public:
  void selectedProjectIndex(const ui::IndexPath& ip) override { taps.push_back(ip); }
  std::vector<ui::IndexPath> taps;
};

class ProjectGridTest : public ShellProjectsTest {
protected:
  // The strip as home shows it: 375 wide, in a screen's view, thumbnails on.
  void showGrid(bool loadThumbs = true) {
    host = std::make_shared<ui::ViewController>();
    makeWindow(host);
    grid = ProjectCollectionView::make({0, 100, 375, 200});
    // Set before the reload, because the cells read the flag while they are being built.
    grid->setBoolShouldLoadThumb(loadThumbs);
    grid->setProjectColViewDelegate(gridDelegate);
    // A superview of its own lets a test shorten the visible height without resizing the screen or
    // the grid.
    area = std::make_shared<ui::View>(core::Rect{0, 0, 375, 667});
    host->view()->addSubview(area);
    area->addSubview(grid);
    grid->reloadData();
    grid->layoutIfNeeded();
  }
  // Null for an item that has no cell on show, so tests assert the result before relying on it.
  std::shared_ptr<ProjectViewCell> cell(int item) {
    grid->layoutIfNeeded();
    return std::dynamic_pointer_cast<ProjectViewCell>(grid->cellForItemAtIndexPath(ui::IndexPath::forItem(item, 0)));
  }
  // Images are told apart by size alone. The check that a project does not show the placeholder
  // therefore depends on its thumbnail having another size.
  static bool showsPlaceholder(const ProjectViewCell& c) {
    auto placeholder = AppBundle::image(ProjectCollectionView::kPlaceholderImage);
    auto shown = c.imgViewThumbneil->image();
    return placeholder && shown && shown->size() == placeholder->size();
  }

  std::shared_ptr<ui::ViewController> host;
  std::shared_ptr<ui::View> area;  // the grid's superview
  std::shared_ptr<ProjectCollectionView> grid;
  // Kept alive here because the grid holds its delegate weakly; without this owner the taps would
  // reach nobody.
  std::shared_ptr<RecordingGridDelegate> gridDelegate = std::make_shared<RecordingGridDelegate>();
};

TEST_F(ProjectGridTest, CellSizeFollowsTheDeviceIdiom) {
  struct Case {
    ui::DeviceProfile profile;
    double width, cellWidth, cellHeight;
  };
  // The pad row by hand: (768 - (40 + 3 * 30)) / 4.5 = 638 / 4.5 = 141.78 wide, times 32 / 19 =
  // 238.78 high.
  for (const Case& c : {Case{ui::DeviceProfile::phone(), 375, 95.714, 161.203},
                        Case{ui::DeviceProfile::pad(), 768, 141.777, 238.783}}) {
    // Switched before the size is asked for, since the idiom is read from the current device on
    // each call.
    ui::Device::current().setProfile(c.profile);
    auto strip = ProjectCollectionView::make({0, 0, c.width, 300});
    core::Size size = strip->getCellSize();
    EXPECT_NEAR(size.width, c.cellWidth, 0.001) << c.profile.name;
    EXPECT_NEAR(size.height, c.cellHeight, 0.001) << c.profile.name;
  }
}

TEST_F(ProjectGridTest, DateInTheMediumStyleWithoutTime) {
  // One minute before midnight, so a result shifted even slightly later would read Mar 6.
  auto date = core::dateFromComponents({.year = 2024, .month = 3, .day = 5, .hour = 23, .minute = 59});
  ASSERT_TRUE(date);
  EXPECT_EQ(ProjectCollectionView::getDateAsStringFrom(*date), "Mar 5, 2024");
}

TEST_F(ProjectGridTest, WithoutProjectsOnePlaceholderThatTapsAsCreateNew) {
  showGrid();
  ASSERT_EQ(grid->numberOfItemsInSection(0), 1);
  auto placeholder = cell(0);
  ASSERT_TRUE(placeholder);
  EXPECT_TRUE(showsPlaceholder(*placeholder));
  EXPECT_EQ(placeholder->lblProjectName->text(), "");
  EXPECT_EQ(placeholder->lblModifiedDate->text(), "");

  ui::TouchInjector fingers(*window);
  // The null target asks for window coordinates, the space in which the injector touches.
  fingers.tap(placeholder->convertPointToView(placeholder->bounds().center(), nullptr));
  idle();
  ASSERT_EQ(gridDelegate->taps.size(), 1u);
  EXPECT_EQ(gridDelegate->taps[0], ui::IndexPath::forItem(0, 0));
}

TEST_F(ProjectGridTest, CellsStayEmptyUntilThumbnailsAreSwitchedOn) {
  newProject();
  showGrid(false);
  auto first = cell(0);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->imgViewThumbneil->image());
  EXPECT_EQ(first->lblProjectName->text(), "");
  EXPECT_EQ(first->lblModifiedDate->text(), "");

  // The setter just stores the flag, so the reload is what fills the cell.
  grid->setBoolShouldLoadThumb(true);
  grid->reloadData();
  first = cell(0);
  EXPECT_TRUE(first->imgViewThumbneil->image());
  EXPECT_FALSE(showsPlaceholder(*first));
  EXPECT_EQ(first->lblProjectName->text(), manager()->projectAtIndex(0)->name());
  EXPECT_EQ(first->lblModifiedDate->text(),
            ProjectCollectionView::getDateAsStringFrom(manager()->projectAtIndex(0)->creationDate()));
}

TEST_F(ProjectGridTest, FirstInsertAndLastDeleteKeepOneItem) {
  showGrid();
  newProject();
  // The store went from 0 to 1, so this takes the branch that reloads the placeholder's item in
  // place.
  grid->insertItemAtIndex(ui::IndexPath::forItem(0, 0));
  EXPECT_EQ(grid->numberOfItemsInSection(0), 1);
  EXPECT_EQ(cell(0)->lblProjectName->text(), manager()->projectAtIndex(0)->name());

  // Gives the second project a later creation date, which puts it at index 0, ahead of the first.
  advanceDate(60);
  newProject();
  grid->insertItemAtIndex(ui::IndexPath::forItem(0, 0));
  EXPECT_EQ(grid->numberOfItemsInSection(0), 2);

  // From 2 to 1: a real deletion. The second removal below goes from 1 to 0 and turns the
  // remaining item back into the placeholder.
  manager()->removeProjectAtIndex(0);
  grid->deleteItemAtIndex(ui::IndexPath::forItem(0, 0));
  EXPECT_EQ(grid->numberOfItemsInSection(0), 1);
  manager()->removeProjectAtIndex(0);
  grid->deleteItemAtIndex(ui::IndexPath::forItem(0, 0));
  advance(0.5);
  ASSERT_EQ(grid->numberOfItemsInSection(0), 1);
  EXPECT_TRUE(showsPlaceholder(*cell(0)));
  EXPECT_EQ(cell(0)->lblProjectName->text(), "");
}

TEST_F(ProjectGridTest, ReloadInPlaceShowsTheCellAndKeepsTheDate) {
  auto project = newProject();
  showGrid();
  // The same cell object is checked after the reload, which shows that it was edited in place and
  // not replaced.
  auto shown = cell(0);
  grid->hideCell(true, ui::IndexPath::forItem(0, 0));
  EXPECT_TRUE(shown->isHidden());
  // A marker that no date formatting yields: a trip through the data source would overwrite it.
  shown->lblModifiedDate->setText("kept");
  // Cleared so that an image found later must have come from reloadAtIndex.
  shown->imgViewThumbneil->setImage(nullptr);
  project->setName("Renamed");

  grid->reloadAtIndex(ui::IndexPath::forItem(0, 0));
  EXPECT_FALSE(shown->isHidden());
  EXPECT_EQ(shown->lblProjectName->text(), "Renamed");
  EXPECT_EQ(shown->lblModifiedDate->text(), "kept");
  EXPECT_TRUE(shown->imgViewThumbneil->image());
}

TEST_F(ProjectGridTest, FramesOfVisibleAndOffscreenItems) {
  // Six items are enough to leave the last without a cell: it starts at 20 + 5 * 105.71 = 548.6,
  // well beyond the width of 375.
  for (int i = 0; i < 6; ++i) {
    newProject();
    advanceDate(60);
  }
  showGrid();
  // The first cell's thumbnail, in the screen's coordinates (the grid starts at y 100).
  core::Rect first = grid->frameForItemAtIndexPath(ui::IndexPath::forItem(0, 0));
  EXPECT_NEAR(first.origin.x, 20, 0.001);
  // The layout centres a 161.2 high cell in the grid's 200, leaving 19.4 above it, so the
  // thumbnail's top is at 119.4.
  EXPECT_NEAR(first.origin.y, 100 + (200 - 161.203) / 2, 0.01);
  EXPECT_NEAR(first.size.width, 95.714, 0.001);
  // An item past the right edge has no cell: the layout's frame, in content coordinates.
  core::Rect last = grid->frameForItemAtIndexPath(ui::IndexPath::forItem(5, 0));
  EXPECT_NEAR(last.origin.x, 20 + 5 * (95.714 + 10), 0.01);
  EXPECT_NEAR(last.size.height, 161.203, 0.001);
}

TEST_F(ProjectGridTest, RectForIndexScrollsACellHalfBelowTheScreenIntoView) {
  newProject();
  showGrid();
  // The screen ends halfway down the cell's thumbnail.
  core::Rect before = grid->frameForItemAtIndexPath(ui::IndexPath::forItem(0, 0));
  // With a thumbnail as high as the cell, this is 119.4 + 80.6 = 200. Its bottom at 280.6 then
  // overflows by about 80.6, which is the scroll expected below.
  double screenHeight = before.origin.y + before.size.height / 2;
  area->setFrame({0, 0, 375, screenHeight});

  core::Rect rect = grid->getRectForIndex(ui::IndexPath::forItem(0, 0));
  EXPECT_NEAR(rect.maxY(), screenHeight, 0.001);
  // The correction is vertical, so the horizontal position and the size must come back unchanged.
  EXPECT_NEAR(rect.origin.x, before.origin.x, 0.001);
  EXPECT_EQ(rect.size, before.size);
  EXPECT_NEAR(grid->contentOffset().y, before.size.height / 2, 0.001);
}

}  // namespace
}  // namespace sonvelle

namespace sonvelle {
namespace {

// The strip as it looks on a dark home screen: a PNG beside the test binary, to look at.
TEST_F(ProjectGridTest, SnapshotOfTheStrip) {
  for (int i = 0; i < 4; ++i) {
    newProject();
    // Forty days between projects give the cells clearly different dates.
    advanceDate(86400 * 40);
  }
  showGrid();
  host->view()->setBackgroundColor(ui::Color::white(0.08));
  grid->layoutIfNeeded();
  ASSERT_TRUE(window->writePNG(SHELL_PROJECTS_PNG_DIR "/project-grid.png", 2));
  // The picture is not compared with anything; these checks cover the first cell's existence and
  // date.
  auto first = cell(0);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->lblModifiedDate->text().empty());
}

}  // namespace
}  // namespace sonvelle
