/*
 * Checks the time ruler's spacing and drawing, and the scroll view's reports of position. The
 * ruler tests compare exact layer frames, so a change of font box, dot size or offset shows up
 * here. The scroll test drives real touches through a window and records the user flag at the
 * moment of each report, because the flag may have changed again by the time the gesture is over.
 */
#include <gtest/gtest.h>

#include "app/clip-editor/timeline_scroll_view.h"
#include "app/clip-editor/timeline_time_ruler_view.h"
#include "platform/ui/test_support.h"
#include "platform/ui/text_layer.h"

namespace sonvelle {
namespace {

class TimelineRulerTest : public ui::testing::UITest {};

TEST_F(TimelineRulerTest, StepsAndTexts) {
  // In each case the label step times the width gives at least 90 points between labels: 3 x 30 =
  // 90, 10 x 12 = 120, 45 x 2 = 90.
  struct Case {
    double perSecWidth;
    int64_t label, dot;
  };
  for (const auto& c : {Case{30, 3, 1}, Case{12, 10, 2}, Case{6, 20, 4}, Case{2, 45, 15}, Case{100, 1, 1},
                        Case{250, 1, 2}, Case{20, 5, 1}}) {
    auto steps = TimelineTimeRulerView::stepsFor(c.perSecWidth);
    EXPECT_EQ(steps.label, c.label) << c.perSecWidth;
    EXPECT_EQ(steps.dot, c.dot) << c.perSecWidth;
  }
  EXPECT_EQ(TimelineTimeRulerView::timeText(0), "0s");
  EXPECT_EQ(TimelineTimeRulerView::timeText(12), "12s");
  EXPECT_EQ(TimelineTimeRulerView::timeText(-1), "");
}

TEST_F(TimelineRulerTest, LabelsAndDotsAtThirtyPointsASecondRedrawnOnlyOnChange) {
  auto ruler = std::make_shared<TimelineTimeRulerView>(core::Rect::make(0, 0, 300, 20));
  // Labels are 40 wide and centred on their second, so second 3 starts at 3 x 30 - 20 = 70. Dots
  // start 2 points before theirs, so second 1 gives 28, and seconds that carry a label get no dot.
  ruler->drawRuler(7.9, 30);
  std::vector<std::string> labels;
  std::vector<double> labelX, dotX;
  for (const auto& layer : ruler->layer()->sublayers()) {
    if (auto text = std::dynamic_pointer_cast<ui::TextLayer>(layer)) {
      labels.push_back(text->string());
      labelX.push_back(text->frame().origin.x);
      EXPECT_EQ(text->fontName(), "OpenSans-Regular");
      EXPECT_EQ(text->fontSize(), 8);
      EXPECT_EQ(text->alignmentMode(), ui::TextAlignment::Center);
      EXPECT_EQ(text->frame().size, (core::Size{40, 20}));
    } else {
      dotX.push_back(layer->frame().origin.x);
      EXPECT_EQ(layer->frame().size, (core::Size{2, 2}));
      EXPECT_EQ(layer->frame().origin.y, 5);
    }
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0s", "3s", "6s"}));
  EXPECT_EQ(labelX, (std::vector<double>{-20, 70, 160}));
  EXPECT_EQ(dotX, (std::vector<double>{28, 58, 118, 148, 208}));

  const auto first = ruler->layer()->sublayers();
  ruler->drawRuler(7.2, 30);  // the same whole seconds
  EXPECT_EQ(ruler->layer()->sublayers(), first);
  ruler->drawRuler(9.0, 30);
  // Labels at 0, 3, 6 and 9 plus dots at 1, 2, 4, 5, 7 and 8 make ten layers.
  EXPECT_EQ(ruler->layer()->sublayers().size(), 10u);
  EXPECT_NE(ruler->layer()->sublayers().front(), first.front());
}

// Pairs each reported position with the user flag as it stood during the callback. The scroll view
// holds its delegate weakly, so the test must keep this object alive.
class Positions : public TimelineScrollViewDelegate {
public:
  explicit Positions(TimelineScrollView& view) : view_(view) {}
  void timelineScrollViewDidScroll(double position) override { seen.push_back({position, view_.isScrollingByUser}); }
  std::vector<std::pair<double, bool>> seen;

private:
  TimelineScrollView& view_;
};

TEST_F(TimelineRulerTest, ScrollViewTellsPositionsAndWhetherTheUserMovesThem) {
  makeWindow(std::make_shared<ui::ViewController>());
  auto scroll = std::make_shared<TimelineScrollView>(core::Rect::make(0, 100, 375, 60));
  scroll->awakeFromNib();
  scroll->setContentSize({900, 60});
  // Half the width of 375 on either side lets both ends of the content reach the middle; an offset
  // of 100 - 187.5 therefore reports position 100.
  scroll->setContentInset({0, 187.5, 0, 187.5});
  auto positions = std::make_shared<Positions>(*scroll);
  scroll->timelineSVDelegate = positions;
  window->rootViewController()->view()->addSubview(scroll);
  window->layoutIfNeeded();

  scroll->setContentOffset({100 - 187.5, 0});
  ASSERT_FALSE(positions->seen.empty());
  EXPECT_EQ(positions->seen.back(), (std::pair<double, bool>{100, false}));

  ui::TouchInjector fingers(*window);
  positions->seen.clear();
  fingers.pan({{300, 130}, {150, 130}}, 0.4, 20, false);
  // Holding the finger still before lifting it keeps a deceleration from starting.
  fingers.wait(0.2);
  fingers.up();  // released without a fling: the user's scrolling ends at once
  EXPECT_FALSE(scroll->isScrollingByUser);
  ASSERT_FALSE(positions->seen.empty());
  EXPECT_TRUE(positions->seen.back().second);

  positions->seen.clear();
  fingers.pan({{300, 130}, {200, 130}}, 0.1, 10);  // a fling
  EXPECT_TRUE(scroll->isScrollingByUser);
  advance(10);
  EXPECT_FALSE(scroll->isScrollingByUser);
  ASSERT_GT(positions->seen.size(), 2u);
  EXPECT_TRUE(positions->seen[positions->seen.size() - 2].second) << "the fling's scrolls are the user's";
}

}  // namespace
}  // namespace sonvelle
