// The album list: the first choice 0.1 s after loading, rows and their look, choosing, the
// "camera roll" broadcast and a library change that deletes the chosen album; the album
// button's rectangles.
#include "snapwell/album_picker_table_view_controller.h"

#include <gtest/gtest.h>

#include "platform/photos/authorization.h"
#include "platform/ui/test_support.h"
#include "snapwell/custom_album_button.h"
#include "snapwell/picker_storyboard.h"
#include "snapwell/table_view_cell.h"
#include "snapwell/picker_screen_fixture.h"
#include "testsupport/photo_library.h"

namespace snapwell {
namespace {

// Keeps names rather than records, so reports made before and after the catalogue is rebuilt can
// be compared in one list.
class RecordingAlbumDelegate : public AlbumPickerDelegate {
public:
  void pickedAlbumWithAlbumModel(const std::shared_ptr<AlbumModel>& album) override {
    picked.push_back(album->getAlbumName());
  }
  std::vector<std::string> picked;
};

class FontAskingDelegate : public RecordingAlbumDelegate {
public:
  std::optional<ui::Font> fontsForKey(const std::string& key) override {
    keys.push_back(key);
    // 20 and 10 both differ from the 14 in the key, so a label of either size must have got its
    // font from here.
    return ui::Font::systemFont(key == "Raleway-Bold:14" ? 20 : 10);
  }
  std::vector<std::string> keys;
};

// Puts the list over a host screen with a catalogue of three hand-made albums. Time is the
// fixture's clock, which moves when a case advances it, so the 0.1 s choice and the animations
// happen at known points.
class AlbumListTest : public PickerScreenFixture {
protected:
  void SetUp() override {
    PickerScreenFixture::SetUp();
    // An empty library: the catalogue is filled by hand below.
    manager = PhotoManager::photoManagerWithType(1, {});
    for (const char* name : {"Camera Roll", "Favorites", "Trip"}) addAlbum(name);
  }
  void TearDown() override {
    // Pending timers and animations run out while the window and the list still exist, before the
    // application is reset.
    core::Clock::current().runUntilIdle();
    window.reset();
    ui::Application::shared().resetForTesting();
    PhotoLibraryFixture::TearDown();
  }
  // The identifier is derived from the name, so adding a name again after clearing the catalogue
  // gives a new record for the same album, as a rebuild would. There is no fetch result or
  // collection behind it; 4 is the count its row shows.
  void addAlbum(const std::string& name) {
    manager->albumList.push_back(
        AlbumModel::initAlbumModelWithIdentifier("id-" + name, nullptr, name, 4, nullptr, 1, nullptr));
  }
  // The list presented over a host screen, as a picker would.
  void present(std::shared_ptr<AlbumPickerDelegate> delegate) {
    // The list holds its delegate weakly. Without this strong reference, one created in the call
    // to present() would be gone before the first choice.
    owner = delegate;
    list = AlbumPickerTableViewController::initWithStoryBoard(storyboard, manager, delegate);
    ASSERT_TRUE(list);
    host = std::make_shared<ui::ViewController>();
    window = std::make_shared<ui::Window>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    // Not animated, so the list is up when present() returns and no clock time is used.
    host->presentViewController(list, false);
    window->layoutIfNeeded();
  }
  static void advance(double seconds) { core::Clock::current().advance(seconds); }
  std::shared_ptr<TableViewCell> row(int index) {
    // Rows get their cells during layout; after a reload the table would otherwise have none, or
    // old ones, to hand out.
    list->tableView()->layoutIfNeeded();
    return std::static_pointer_cast<TableViewCell>(list->tableView()->cellForRowAtIndexPath({0, index}));
  }
  // Reads the flags from the records, not from the list, so a mark left behind on a second album
  // shows up as an extra name.
  std::vector<std::string> chosen() const {
    std::vector<std::string> names;
    for (const auto& album : manager->albumList)
      if (album->isAlbumSelected()) names.push_back(album->getAlbumName());
    return names;
  }

  PickerStoryboard storyboard;
  std::shared_ptr<PhotoManager> manager;
  std::shared_ptr<AlbumPickerDelegate> owner;
  std::shared_ptr<AlbumPickerTableViewController> list;
  std::shared_ptr<ui::ViewController> host;
  std::shared_ptr<ui::Window> window;
};

TEST_F(AlbumListTest, ChoosesTheFirstAlbumATenthOfASecondAfterLoading) {
  auto delegate = std::make_shared<RecordingAlbumDelegate>();
  present(delegate);
  // Loading alone must not report; the choice waits for the clock.
  EXPECT_TRUE(delegate->picked.empty());
  advance(0.1);
  EXPECT_EQ(delegate->picked, (std::vector<std::string>{"Camera Roll"}));
  EXPECT_EQ(chosen(), (std::vector<std::string>{"Camera Roll"}));
  EXPECT_EQ(list->lastSelectedAlbum, manager->albumList[0]);
  EXPECT_EQ(host->presentedViewController(), list) << "the first choice does not dismiss";

  auto first = row(0);
  auto other = row(1);
  ASSERT_TRUE(first && other);
  EXPECT_EQ(first->lblFolderName->text(), "Camera Roll");
  EXPECT_EQ(first->lblFolderImageNo->text(), "4");
  EXPECT_EQ(first->lblFolderImageNo->textColor(), ui::Color::rgb255(62, 193, 199));
  // In a row that is not chosen the title stays opaque and just the count is dimmed.
  EXPECT_EQ(other->lblFolderName->textColor().alpha, 1);
  EXPECT_DOUBLE_EQ(other->lblFolderImageNo->textColor().alpha, 0.4);
  // 16 is the gap between icon and title.
  EXPECT_EQ(other->lblFolderName->frame().origin.x, list->flImageWidth + 16);
}

TEST_F(AlbumListTest, RowHeightFollowsTheWindowWidth) {
  struct Case {
    const char* name;
    ui::UserInterfaceIdiom idiom;
    double width;
    double height;
  };
  // On the pad 0.07 x 820 is 57.4, hence 58. Rounding to the nearest would give 57 there and 62 on
  // the phone, so both cases require rounding up.
  for (const Case& c :
       {Case{"phone", ui::UserInterfaceIdiom::Phone, 390, 63}, Case{"pad", ui::UserInterfaceIdiom::Pad, 820, 58}}) {
    ui::DeviceProfile profile = ui::DeviceProfile::phone();
    profile.idiom = c.idiom;
    profile.screenSize = {c.width, 900};
    // Set before present(), which creates the window whose root view gives the width.
    ui::Device::current().setProfile(profile);
    present(std::make_shared<RecordingAlbumDelegate>());
    // The call also refreshes flImageWidth, which the next line reads.
    EXPECT_EQ(list->rowHeight(), c.height) << c.name;
    EXPECT_EQ(list->flImageWidth, c.height) << c.name;
    EXPECT_EQ(row(0)->imgViewFolderIcon->frame().size.width, c.height) << c.name;
  }
}

TEST_F(AlbumListTest, ChoosingARowMovesTheMarkReportsAndDismisses) {
  auto delegate = std::make_shared<FontAskingDelegate>();
  present(delegate);
  advance(0.1);
  // The delegate method is called directly, in place of a tap on the third row.
  list->didSelectRowAtIndexPath(*list->tableView(), {0, 2});
  // Lets the animated dismissal finish, so that the host no longer presents anything.
  advance(1);
  EXPECT_EQ(chosen(), (std::vector<std::string>{"Trip"}));
  EXPECT_EQ(delegate->picked, (std::vector<std::string>{"Camera Roll", "Trip"}));
  EXPECT_EQ(host->presentedViewController(), nullptr);
  // Both rows are checked: the old one must have been redrawn too, or it would keep the size 20 it
  // had while chosen.
  EXPECT_EQ(row(2)->lblFolderName->font().pointSize(), 20) << "the delegate's font for the chosen row";
  EXPECT_EQ(row(0)->lblFolderName->font().pointSize(), 10);

  // Choosing the chosen album again keeps it chosen.
  list->didSelectRowAtIndexPath(*list->tableView(), {0, 2});
  EXPECT_EQ(chosen(), (std::vector<std::string>{"Trip"}));
}

TEST_F(AlbumListTest, ALibraryChangeThatDeletesTheChosenAlbumChoosesRowZero) {
  auto delegate = std::make_shared<RecordingAlbumDelegate>();
  present(delegate);
  advance(0.1);
  list->didSelectRowAtIndexPath(*list->tableView(), {0, 1});  // "Favorites"
  advance(1);
  // The choice above dismissed the list; it is presented again so that the dismissal by the
  // fallback can be seen below.
  host->presentViewController(list, false);
  // The rebuilt catalogue has new records and no "Favorites".
  manager->albumList.clear();
  addAlbum("Camera Roll");
  addAlbum("Trip");
  // The list reads neither argument, so null stands for both.
  list->photoLibraryChanged(nullptr, nullptr);
  advance(1);
  // The third entry comes from the fallback: "Favorites" has no row now, so row 0 is chosen as if
  // it had been tapped.
  EXPECT_EQ(delegate->picked, (std::vector<std::string>{"Camera Roll", "Favorites", "Camera Roll"}));
  EXPECT_EQ(chosen(), (std::vector<std::string>{"Camera Roll"}));
  EXPECT_EQ(list->lastSelectedAlbum, manager->albumList[0]);
  EXPECT_EQ(host->presentedViewController(), nullptr);

  // A change that keeps it: the rebuilt record takes the mark over, nothing is reported.
  manager->albumList.clear();
  addAlbum("Trip");
  addAlbum("Camera Roll");
  list->photoLibraryChanged(nullptr, nullptr);
  EXPECT_EQ(chosen(), (std::vector<std::string>{"Camera Roll"}));
  // "Camera Roll" moved from row 0 to row 1 and its record is new, so neither position nor pointer
  // could have found it.
  EXPECT_EQ(list->lastSelectedAlbum, manager->albumList[1]);
  EXPECT_EQ(delegate->picked.size(), 3u);

  manager->albumList.clear();
  // With no album left there is nothing to fall back on, and the remembered record is dropped.
  list->photoLibraryChanged(nullptr, nullptr);
  EXPECT_FALSE(list->lastSelectedAlbum);
}

TEST_F(AlbumListTest, TheCameraRollBroadcastChoosesItByName) {
  // Leaves "Favorites", "Trip" and "All Photos", so the second accepted name has to match, and in
  // the last row rather than the first.
  manager->albumList.erase(manager->albumList.begin());
  addAlbum("All Photos");
  auto delegate = std::make_shared<RecordingAlbumDelegate>();
  present(delegate);
  advance(0.1);  // "Favorites" first
  list->selectCameraRollAlbum(nullptr);
  EXPECT_EQ(chosen(), (std::vector<std::string>{"All Photos"}));
  EXPECT_EQ(delegate->picked.back(), "All Photos");
}

TEST(AlbumButton, ImageRightOfTheTitleOrTheTitleCut) {
  struct Case {
    double titleWidth;
    double imageX, imageWidth, titleOrigin, titleWidthAfter;
  };
  // The content starts at x 20, so a result measured from 0 and one measured from the content's
  // edge can be told apart.
  core::Rect content = core::Rect::make(20, 0, 200, 40);
  core::Rect superImage = core::Rect::make(0, 5, 30, 30);
  // A title of 100 fits: it keeps its width from 0 and the image starts where it ends. One of 250
  // exceeds the 200 available and is cut to 185, which together with the image's 15 makes 200; it
  // then starts at the content's edge.
  for (const Case& c : {Case{100, 100, 15, 0, 100}, Case{250, 20 + 178, 15, 20, 185}}) {
    AlbumButtonLayout layout = albumButtonLayout(content, superImage, {c.titleWidth, 17}, {});
    EXPECT_EQ(layout.image, core::Rect::make(c.imageX, 11, c.imageWidth, 19)) << c.titleWidth;
    EXPECT_EQ(layout.titleOrigin, c.titleOrigin) << c.titleWidth;
    EXPECT_EQ(layout.titleSize.width, c.titleWidthAfter) << c.titleWidth;
  }
  // The button, as its interface file makes it, lays its image and title out through these
  // rectangles.
  PickerStoryboard().storyboard();
  auto views = ui::Nib::instantiate("CustomAlbumButton");
  ASSERT_EQ(views.size(), 1u);
  auto button = std::dynamic_pointer_cast<CustomAlbumButton>(views.front());
  ASSERT_TRUE(button);
  // The size, title and image are all set before the layout pass that places the two subviews.
  button->setFrame(core::Rect::make(0, 0, 200, 40));
  button->setTitle("Camera Roll", ui::ControlStateNormal);
  button->setImage(ui::Image::filled(30, 30, ui::Color::blackColor()), ui::ControlStateNormal);
  button->layoutIfNeeded();
  EXPECT_GT(button->imageView()->frame().minX(), button->titleLabel()->frame().minX());
  EXPECT_EQ(button->titleLabel()->frame().minX(), 0);
}

}  // namespace
}  // namespace snapwell
