/*
 * Tests the share sheet with a recording opener in place of the desktop's, so no program starts.
 * The fixture presents sheets from a plain root controller and turns each completion into a short
 * string such as "open:done". The tests then compare those strings with the URLs the opener
 * received, and check the sheet's frame on a phone and on a tablet.
 */
#include "platform/ui/activity_view_controller.h"

#include <gtest/gtest.h>

#include "platform/ui/test_support.h"

namespace ui {
namespace {

using testing::UITest;

class ActivitySheet : public UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    root = std::make_shared<ViewController>();
    makeWindow(root);
  }
  std::shared_ptr<ActivityViewController> present(std::vector<std::string> items) {
    auto sheet = std::make_shared<ActivityViewController>(std::move(items), opener);
    sheet->completionWithItemsHandler = [this](const std::string& type, bool done) {
      results.push_back(type + (done ? ":done" : ":not"));
    };
    root->presentViewController(sheet, false);
    idle();
    return sheet;
  }
  std::shared_ptr<ViewController> root;
  std::shared_ptr<sys::RecordingURLOpener> opener = std::make_shared<sys::RecordingURLOpener>();
  std::vector<std::string> results;
};

TEST_F(ActivitySheet, OpensTheFileOrItsFolderThroughTheOpener) {
  auto sheet = present({"file:///home/u/Documents/SNVL/SNVL%20Movie.mov"});
  EXPECT_EQ(sheet->title(), "SNVL Movie.mov");
  ASSERT_EQ(sheet->actions().size(), 3u);
  EXPECT_EQ(sheet->actions()[0]->title, "Open");
  EXPECT_EQ(sheet->actions()[1]->title, "Show in Folder");
  sheet->tapAction(0);
  advance(1);
  EXPECT_EQ(root->presentedViewController(), nullptr);

  sheet = present({"/home/u/Documents/SNVL/SNVLMovie.mov"});  // a plain path works too
  opener->answer = false;
  sheet->tapAction(1);
  advance(1);
  sheet = present({"/tmp/x.mov"});
  sheet->tapAction(2);
  advance(1);
  // Two URLs for three sheets: the refused folder was still handed over, and Cancel never reaches
  // the opener.
  EXPECT_EQ(opener->opened, (std::vector<std::string>{"file:///home/u/Documents/SNVL/SNVL%20Movie.mov",
                                                      "file:///home/u/Documents/SNVL"}));
  EXPECT_EQ(results, (std::vector<std::string>{"open:done", "show-in-folder:not", ":not"}));
}

TEST_F(ActivitySheet, SitsAtTheBottomOnAPhoneAndBesideItsAnchorOnATablet) {
  auto anchor = std::make_shared<View>(core::Rect::make(200, 100, 40, 40));
  root->view()->addSubview(anchor);
  // The sheet is never presented here; frameForPresentation can be asked directly, because boxSize
  // works without a loaded view.
  auto sheet = std::make_shared<ActivityViewController>(std::vector<std::string>{"/tmp/a.mov"}, opener);
  sheet->popoverSourceView = anchor;
  core::Rect area = window->bounds();
  core::Rect phone = sheet->frameForPresentation(area);
  EXPECT_GT(phone.minY(), area.midY());
  Device::current().setProfile(DeviceProfile::pad());
  // The window keeps its phone size when the profile changes, so it is resized and the area read
  // again before the tablet frame is computed.
  window->setFrame(Screen::main().bounds());
  area = window->bounds();
  core::Rect pad = sheet->frameForPresentation(area);
  // The anchor ends at 100 + 40 = 140, and the gap of 8 gives 148.
  EXPECT_NEAR(pad.minY(), 148, 1e-9);  // 8 points under the anchor
  EXPECT_GE(pad.minX(), area.minX());
  EXPECT_LE(pad.maxX(), area.maxX());
}

}  // namespace
}  // namespace ui
