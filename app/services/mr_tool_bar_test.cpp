// The JSON tool bar against settings and tool files written into a temporary bundle.
#include <filesystem>
#include <fstream>

#include "app/services/mr_tool_bar.h"
#include "app/services/services_test_fixture.h"
#include "app/services/video_editing_tool_bar.h"
#include "platform/core/json.h"

namespace {

using namespace sonvelle;
using R = core::Rect;

// Keeps the titles in the order they were pressed. The bar holds its delegate weakly, so a test
// must keep its own shared_ptr to this.
class RecordingBarDelegate : public MRToolBarDelegate {
public:
  void toolPressed(MRToolItem& item) override { pressed.push_back(item.infoTool->title); }
  std::vector<std::string> pressed;
};

// Phone numbers drawn for a 375 by 60 bar, with tablet twins that differ. There is no
// toolBarRows_iPad, so a tablet reads 0 rows, which lays the tools out in a single row.
constexpr const char* kWorkedExample = R"({"toolBarWidth": 375, "toolBarHeight": 60, "toolBarRows": 1,
  "maxVisibleTools": 5, "freeSpace": 75, "minleftInset": 10, "mintopInset": 5, "spaceBetweenTools": 15,
  "toolWidth": 50, "toolHeight": 50, "toolBarHeight_iPad": 80, "freeSpace_iPad": 100, "toolWidth_iPad": 40,
  "toolHeight_iPad": 40, "maxVisibleTools_iPad": 5, "spaceBetweenTools_iPad": 20, "mintopInset_iPad": 8,
  "minleftInset_iPad": 12})";

// Points the bundle path at a directory under the test's home, so that the bars read the JSON each
// test writes.
class ToolBars : public sonvelle::testing::ServicesTest {
protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Saved before it is replaced, so that TearDown can put the path back for later tests.
    savedBundle = core::Paths::bundle();
    core::Paths::setBundle((home / "bundle").string());
    std::filesystem::create_directories(home / "bundle/sonvelle");
  }
  void TearDown() override {
    core::Paths::setBundle(savedBundle);
    ServicesTest::TearDown();
  }
  // Replaces an earlier file of that name. The temporary stream closes at the end of the
  // statement, so the text is on disk before a bar reads it.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(home / "bundle/sonvelle" / (name + ".json")) << text;
  }
  // n tools named T1.. with the given order numbers.
  static std::string tools(const std::vector<int>& orders) {
    // Titles follow the position and not the order number: {3, 1} gives T1 with order 3 and T2
    // with order 1.
    std::string text = "[";
    for (size_t i = 0; i < orders.size(); ++i) {
      text += (i ? "," : "") + std::string(R"({"title": "T)") + std::to_string(i + 1) +
              R"(", "image_default": "none", "order": )" + std::to_string(orders[i]) + "}";
    }
    return text + "]";
  }
  // Frames come in the order the tools were added, which is the order after any sorting.
  static std::vector<R> frames(const MRToolBar& bar) {
    std::vector<R> out;
    for (const auto& item : bar.items()) out.push_back(item->frame());
    return out;
  }
  std::string savedBundle;
};

// The gap is (375 - 250) * 15 / 75 = 25 and the tools grow to 60, so each step is 85. Centring
// would give (375 - 400) / 2, which is negative, so the minimum inset of 10 wins.
TEST_F(ToolBars, WorkedExampleScalesAndPlacesFiveTools) {
  write("MRToolBarSettingInfo", kWorkedExample);
  write("MRToolBarAllToolInfo", tools({1, 2, 3, 4, 5}));
  auto bar = MRToolBar::make(R::make(0, 0, 375, 60));
  EXPECT_EQ(frames(*bar), (std::vector<R>{R::make(10, 5, 60, 60), R::make(95, 5, 60, 60), R::make(180, 5, 60, 60),
                                          R::make(265, 5, 60, 60), R::make(350, 5, 60, 60)}));
  // x ends at 10 + 5 * 85 = 435, past the width of 375, so the content is 10 + 435 - 25 wide.
  EXPECT_EQ(bar->scViewToolContainer->contentSize().width, 420);
  EXPECT_EQ(bar->items()[3]->tag(), 3);
  EXPECT_TRUE(bar->viewBlur->isHidden());
  EXPECT_FALSE(bar->topBorderline || bar->bottomBorderline);
}

TEST_F(ToolBars, TabletTwinsReplaceThePhoneValues) {
  // Must come before the bar is made, as the device kind is asked while the settings are read.
  ui::Device::current().setProfile(ui::DeviceProfile::pad());
  write("MRToolBarSettingInfo", kWorkedExample);
  write("MRToolBarAllToolInfo", tools({1, 2}));
  auto bar = MRToolBar::make(R::make(0, 0, 375, 80));
  // space (375 - 40 * 5) * 20 / 100 = 35; tools 80 high; inset 8 * 80 / 80; left max(12, (375 - 195) / 2).
  EXPECT_EQ(frames(*bar), (std::vector<R>{R::make(90, 8, 80, 80), R::make(205, 8, 80, 80)}));
}

// With more than one row, maxVisibleTools is the row length, so six tools make two rows of three.
TEST_F(ToolBars, SecondRowStartsAfterEveryFullRowButNotAfterTheLast) {
  write("MRToolBarSettingInfo", R"({"toolBarHeight": 60, "toolBarRows": 2, "maxVisibleTools": 3,
    "freeSpace": 75, "minleftInset": 10, "mintopInset": 5, "spaceBetweenTools": 15, "toolWidth": 50,
    "toolHeight": 50})");
  write("MRToolBarAllToolInfo", tools({1, 2, 3, 4, 5, 6}));
  auto bar = MRToolBar::make(R::make(0, 0, 375, 60));
  auto placed = frames(*bar);
  ASSERT_EQ(placed.size(), 6u);
  // space (375 - 150) * 15 / 75 = 45; step 105; left (375 - (315 - 45)) / 2 = 52.5.
  EXPECT_EQ(placed[0], R::make(52.5, 5, 60, 60));
  // The fourth tool returns to the left edge, and its y is 5 + 60 + 45: inset, tool height and
  // gap.
  EXPECT_EQ(placed[3], R::make(52.5, 110, 60, 60));
  EXPECT_EQ(placed[5], R::make(262.5, 110, 60, 60));
  // The last tool starts no row: content height is h + inset + the last row's y.
  EXPECT_EQ(bar->scViewToolContainer->contentSize().height, 60 + 5 + 110);
}

TEST_F(ToolBars, ZeroDivisorsOrMissingFilesAddNoTools) {
  write("MRToolBarAllToolInfo", tools({1, 2}));
  // Without a file all numbers read as 0, which ends in the same early return as an explicit zero.
  EXPECT_TRUE(MRToolBar::make(R::make(0, 0, 375, 60))->items().empty());  // no settings file
  // Zeroes one divisor at a time and leaves the rest valid, so each part of the condition is
  // tested alone.
  for (const char* zero : {"toolBarHeight", "freeSpace", "toolHeight"}) {
    auto settings = core::parseJSON(kWorkedExample);
    (*settings)[zero] = 0;
    write("MRToolBarSettingInfo", core::serializeJSON(*settings));
    // Drops the lines of earlier bars, so the count below belongs to this one alone.
    logLines.clear();
    EXPECT_TRUE(MRToolBar::make(R::make(0, 0, 375, 60))->items().empty()) << zero;
    EXPECT_EQ(logLines.size(), 1u);
  }
  write("MRToolBarSettingInfo", "{\"toolBarHeight\": 60,");
  EXPECT_TRUE(MRToolBar::make(R::make(0, 0, 375, 60))->items().empty());  // malformed settings
  write("MRToolBarSettingInfo", kWorkedExample);
  // The settings are valid here, so the bar gets past the zero check and finds an empty tool list
  // instead.
  write("MRToolBarAllToolInfo", "[{\"title\": ");
  EXPECT_TRUE(MRToolBar::make(R::make(0, 0, 375, 60))->items().empty());
}

// Orders 3, 1, 2 put T2 first, then T3, then T1. The tags count positions after sorting, not
// places in the file.
TEST_F(ToolBars, VideoEditingBarSortsTagsAndBorders) {
  write("VideoEditingToolBarSettingInfo", kWorkedExample);
  write("VideoEditingToolBarAllToolsInfo", tools({3, 1, 2}));
  auto bar = MRToolBar::make<VideoEditingToolBar>(R::make(0, 0, 375, 60));
  std::vector<std::string> titles;
  for (const auto& item : bar->items()) titles.push_back(item->infoTool->title + "#" + std::to_string(item->tag()));
  EXPECT_EQ(titles, (std::vector<std::string>{"T2#0", "T3#1", "T1#2"}));
  ASSERT_TRUE(bar->topBorderline && bar->bottomBorderline);
  EXPECT_EQ(bar->topBorderline->frame(), R::make(0, 0, 375, 1));
  // The lower line is 1 high and lies inside the bar, at 60 - 1.
  EXPECT_EQ(bar->bottomBorderline->frame(), R::make(0, 59, 375, 1));
  EXPECT_EQ(bar->bottomBorderline->backgroundColor(), ui::Color::white(1.0, 0.1));
  EXPECT_TRUE(bar->clipsToBounds());

  bar->selectToolOfTitle("T3");  // no pop on this bar
  EXPECT_FALSE(ui::Application::shared().isIgnoringInteractionEvents());
}

TEST_F(ToolBars, SelectionLookupAndActivation) {
  write("MRToolBarSettingInfo", kWorkedExample);
  write("MRToolBarAllToolInfo", tools({1, 2, 3}));
  auto bar = MRToolBar::make(R::make(0, 0, 375, 60));
  auto delegate = std::make_shared<RecordingBarDelegate>();
  bar->customDelegate = delegate;
  auto items = bar->items();

  bar->selectToolOfTitle("T2");
  // Longer than the pop and the return together (0.2 + 0.1), so no animation is left running for
  // the steps that follow.
  advance(0.4);
  EXPECT_EQ(delegate->pressed, std::vector<std::string>{"T2"});
  EXPECT_TRUE(items[1]->isSelected());

  // A title that matches nothing still clears the selection.
  bar->selectToolOfTitle("nothing");
  for (const auto& item : items) EXPECT_FALSE(item->isSelected());

  items[2]->setSelected(true);
  EXPECT_EQ(bar->getToolOfTitle("T2"), items[1]);
  EXPECT_TRUE(items[2]->isSelected());  // only tools up to the match are checked
  EXPECT_EQ(bar->getToolOfTitle("T9"), nullptr);
  // The failed search for T9 passed over all three tools, so T3 has lost its selection too.
  EXPECT_FALSE(items[2]->isSelected());

  bar->activeTool(false, "T3");
  EXPECT_EQ(items[2]->alpha(), 0.2);
  EXPECT_FALSE(items[2]->isUserInteractionEnabled());
  bar->activeTool(true, "T3");
  EXPECT_EQ(items[2]->alpha(), 1.0);
}

// Needs a window, because the taps are sent through it by position and not straight to an item.
TEST_F(ToolBars, TapPopsTheToolWhileTouchesWait) {
  write("MRToolBarSettingInfo", kWorkedExample);
  write("MRToolBarAllToolInfo", tools({1, 2, 3, 4, 5}));
  auto vc = std::make_shared<ui::ViewController>();
  makeWindow(vc);
  auto bar = MRToolBar::make(R::make(0, 100, 375, 60));
  vc->view()->addSubview(bar);
  auto delegate = std::make_shared<RecordingBarDelegate>();
  bar->customDelegate = delegate;
  auto last = bar->items()[4];

  // The bar starts at y 100, so its tools cover 105 to 165 in the window.
  window->tap({360, 135});  // the fifth tool, at x 350..410 in content
  EXPECT_EQ(delegate->pressed, std::vector<std::string>{"T5"});
  EXPECT_TRUE(ui::Application::shared().isIgnoringInteractionEvents());
  EXPECT_EQ(last->transform(), core::AffineTransform::makeScale(1.2, 1.2));
  // Centre 380 - 187.5 is past the end: the offset stops at 420 - 375.
  EXPECT_EQ(bar->scViewToolContainer->contentOffset().x, 45);
  // With the offset of 45 this is x 145 in the content, inside the second tool (95 to 155), so
  // only the ignored touches keep it from being pressed.
  window->tap({100, 135});
  EXPECT_EQ(delegate->pressed.size(), 1u);  // touches are dropped during the pop

  // Ends the pop, whose completion lets touches through again and starts the return.
  advance(0.2);
  EXPECT_FALSE(ui::Application::shared().isIgnoringInteractionEvents());
  advance(0.1);
  EXPECT_TRUE(last->transform().isIdentity());
  // The item's own transform is identity as soon as the return begins; the presented one shows
  // that the animation has finished.
  EXPECT_EQ(last->layer()->presentationTransform(), core::AffineTransform::identity());
}

TEST_F(ToolBars, RefitKeepsCentresAndTakesTheNewHeight) {
  write("MRToolBarSettingInfo", kWorkedExample);
  write("MRToolBarAllToolInfo", tools({1, 2}));
  auto bar = MRToolBar::make(R::make(0, 0, 375, 60));
  // Read before the refit: two tools are centred from x 115, so the second spans 200 to 260 and
  // its centre is 230.
  double centre = bar->items()[1]->center().x;
  bar->setFrame(R::make(0, 0, 375, 30));
  bar->fitToolBarItems();
  // Height 30 at the old 1:1 ratio gives width 30, so the left edge is 230 - 15 = 215.
  EXPECT_EQ(bar->items()[1]->frame(), R::make(centre - 15, 0, 30, 30));
  bar->enableScrollingBounch(false);
  EXPECT_FALSE(bar->scViewToolContainer->alwaysBounceHorizontal);
}

}  // namespace
