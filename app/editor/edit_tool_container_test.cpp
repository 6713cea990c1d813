/*
 * Drives the animated button with touches in a window and with timed steps, and reads the picture
 * in view from the order of the container's children. makeTool builds a fresh container, image log
 * and tap counter, so one test can run several rounds. The tests cover the timing, the stop after
 * a tap, the dimming and the restart.
 */
#include "app/editor/edit_tool_container.h"

#include "platform/ui/test_support.h"

namespace sonvelle {
namespace {

// The container holds its delegate weakly, so the fixture's taps member is what keeps this alive.
struct Taps : VEditToolContainerDelegate {
  int count = 0;
  void videoEditToolPressed() override { ++count; }
};

class EditTool : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    root = std::make_shared<ui::ViewController>();
    makeWindow(root);
    makeTool();
  }
  void makeTool() {
    // A container left from an earlier round would sit at the same place in the window.
    if (tool) tool->removeFromSuperview();
    asked.clear();
    taps = std::make_shared<Taps>();
    tool = std::make_shared<VEditToolContainer>(core::Rect::make(20, 100, 60, 40), [this](const std::string& n) {
      asked.push_back(n);
      return ui::Image::filled(4, 4, ui::Color::whiteColor());
    });
    tool->awakeFromNib();
    tool->setVEditDelegate(taps);
    root->view()->addSubview(tool);
  }
  // The picture on top right under the button, and whether it is still fading in.
  int64_t shown() const {
    const auto& subs = tool->subviews();
    for (size_t i = 0; i < 3; ++i)
      if (subs.size() >= 2 && subs[subs.size() - 2] == tool->arrImageViews()[i]) return static_cast<int64_t>(i);
    // No picture is in the tree before the first reset.
    return -1;
  }
  // Call it only when shown() finds a picture, since -1 is no index into the array.
  bool fading() const { return !tool->arrImageViews()[static_cast<size_t>(shown())]->layer()->animationKeys().empty(); }
  // The default point lies in the container's frame, x 20 to 80 and y 100 to 140.
  void tap(core::Point at = {50, 120}) {
    window->touchDown(at);
    window->touchUp(at);
  }

  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<VEditToolContainer> tool;
  std::shared_ptr<Taps> taps = std::make_shared<Taps>();
  std::vector<std::string> asked;
};

TEST_F(EditTool, PicturesChangeTwoSecondsAfterResetThenEveryThreeInOrder) {
  EXPECT_EQ(asked, (std::vector<std::string>{"Seqence_0", "Seqence_1", "Seqence_2"}));
  tool->resetAnimation();
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(tool->subviews().back(), tool->btnEditTool());
  // (time from reset, picture on top, fading into it)
  struct Step {
    double at;
    int64_t picture;
    bool fading;
  } steps[] = {{1.9, 0, false}, {2.1, 1, true},  {3.05, 1, false}, {4.9, 1, false},
               {5.1, 2, true},  {7.9, 2, false}, {8.1, 0, true},   {11.1, 1, true}};
  // Fades start at 2, 5, 8 and 11 s, because 2 s still and 1 s of fade make a turn of 3 s.
  double t = 0;
  for (const auto& s : steps) {
    advance(s.at - t);
    t = s.at;
    EXPECT_EQ(shown(), s.picture) << s.at;
    EXPECT_EQ(fading(), s.fading) << s.at;
  }
  EXPECT_EQ(tool->subviews().back(), tool->btnEditTool());
}

TEST_F(EditTool, TapDuringFadeOrPauseLetsTheScheduledFadeRunOnceThenStops) {
  for (double tapAt : {2.5, 1.0}) {  // during the first fade; during the first pause
    makeTool();
    tool->resetAnimation();
    advance(tapAt);
    tap();
    EXPECT_EQ(taps->count, 1);
    EXPECT_FALSE(tool->boolEnableAnimation());
    // A tap at 2.5 s leaves 0.51 s to run out the current fade; one at 1.0 s leaves 2.01 s for the
    // rest of the pause and the fade.
    advance(3.0 - tapAt + 0.01);  // the fade that was running or scheduled ends
    EXPECT_EQ(shown(), 1) << tapAt;
    advance(20);
    EXPECT_EQ(shown(), 1) << tapAt;  // no further fade
    EXPECT_EQ(tool->alpha(), 1.0);
  }
}

TEST_F(EditTool, TouchDownDimsAndDraggingOutRestoresWithoutTelling) {
  window->touchDown({50, 120});
  EXPECT_EQ(tool->alpha(), 0.5);
  window->touchMove({300, 500});
  window->touchUp({300, 500});
  EXPECT_EQ(tool->alpha(), 1.0);
  EXPECT_EQ(taps->count, 0);
  tap();
  EXPECT_EQ(taps->count, 1);
}

TEST_F(EditTool, ResetRestartsFromTheFirstPicture) {
  tool->resetAnimation();
  advance(5.5);
  EXPECT_EQ(shown(), 2);
  tool->resetAnimation();
  // Reset sets 0 and prepareNextAnimation raises it at once.
  EXPECT_EQ(tool->intCurrentToolNo(), 1);  // the next picture to fade in
  EXPECT_EQ(shown(), 0);
}

}  // namespace
}  // namespace sonvelle
