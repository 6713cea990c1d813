/*
 * Checks the timeline's layout, bands and delegate calls against an editor that only records, with
 * no player or media behind it. The tests set the trim and stored ranges in the shared facade,
 * build a timeline of a chosen length, and read the bands back as spans in points or as colours.
 * Expected positions follow from (t - trim start) * 30. Ranges must be stored before the timeline
 * is built, because they are drawn only during setup.
 */
#include "app/clip-editor/timeline_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/clip-editor/timeline_thumb_cv.h"
#include "app/clip-editor/timeline_time_ruler_view.h"
#include "app/services/mrw_color.h"
#include "app/services/snvl_data_controller.h"
#include "platform/ui/test_support.h"

namespace sonvelle {
namespace {

// The timeline of a clip of a fixed length (the facade has no clip in these tests).
class FixedTimeline : public TimelineView {
public:
  // awakeFromNib runs after construction, so setup already sees the overridden duration.
  static std::shared_ptr<FixedTimeline> make(double duration) {
    auto timeline = std::shared_ptr<FixedTimeline>(
        new FixedTimeline(core::Rect::make(0, 0, ui::Screen::main().bounds().size.width, 75), duration));
    timeline->awakeFromNib();
    return timeline;
  }
  double getVideoDuration() const override { return duration_; }

private:
  FixedTimeline(const core::Rect& frame, double duration) : TimelineView(frame), duration_(duration) {}
  double duration_;
};

// Plays both the editor and the panel, and logs what the timeline asks of them. Completions run at
// once, as the timeline's by-reference lambdas require.
class RecordingEditor : public TimelineViewDelegate, public TimelineViewDelegate2 {
public:
  void pausePlayer() override { calls.push_back("pause"); }
  void isVideoTrimmedWithCompletion(const std::function<void(bool)>& completion) override { completion(trimmed); }
  void getPlayerCurrentTimeWithCompletion(const std::function<void(core::Time)>& completion) override {
    completion(core::Time::makeWithSeconds(playerSeconds, 600));
  }
  void setPlayerSeekTimeToTime(core::Time time) override { seeks.push_back(time.seconds()); }
  void updateLastflPlayerTimeofScrollWithFlPlayerTime(double seconds) override { lastShown = seconds; }
  void activateResetButton() override { calls.push_back("activate"); }
  void deactivateResetButton() override { calls.push_back("deactivate"); }

  bool trimmed = false;
  double playerSeconds = 0;
  std::vector<std::string> calls;
  std::vector<double> seeks;
  double lastShown = -1;
};

using Span = std::pair<double, double>;

// The facade is shared by the whole process, so it is reset on both sides of a test to keep ranges
// and trims from leaking into the next one.
class TimelineViewTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    SNVLDataController::resetForTesting();
  }
  void TearDown() override {
    SNVLDataController::resetForTesting();
    UITest::TearDown();
  }

  // Stored ranges as the editor saves them: {start, end, effect number}.
  static void storeRanges(const std::vector<std::tuple<double, double, int>>& ranges) {
    core::Value list = core::Value::array();
    for (const auto& [start, end, effect] : ranges) {
      core::Value entry = core::Value::dictionary();
      entry["startTime"] = start;
      entry["endTime"] = end;
      entry["filter"] = effect;
      entry["category"] = 1;
      list.push_back(entry);
    }
    SNVLDataController::sharedInstance()->setAIEffectsInformation(list);
  }

  // The trim is set first because the constructor and setup read it. The delegates are attached
  // afterwards, so the log holds nothing from setup.
  std::shared_ptr<FixedTimeline> timeline(double start, double end, double duration) {
    SNVLDataController::sharedInstance()->setVideoTime(start, end);
    auto view = FixedTimeline::make(duration);
    view->timelineViewDelegate = editor;
    view->aiEffectPanelDelegate = editor;
    return view;
  }

  // Spans are {left, right} in layer order, which is not always left to right.
  static std::vector<Span> spans(const TimelineView& view) {
    std::vector<Span> out;
    for (const auto& band : view.colorLayers())
      out.push_back({band->frame().origin.x, band->frame().origin.x + band->frame().size.width});
    return out;
  }

  // Rounding undoes the conversion of colour bytes to fractions; alpha is left out. Six digits and
  // the terminator fit in the 8 bytes.
  static std::string hexOf(const ui::Layer& band) {
    const ui::Color c = *band.backgroundColor();
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", int(std::lround(c.red * 255)), int(std::lround(c.green * 255)),
                  int(std::lround(c.blue * 255)));
    return text;
  }

  // One hold of a tile from `from` to `to` seconds, ticking at 30 frames a second.
  static void hold(TimelineView& view, int64_t row, double from, double to) {
    // The scroll comes first because the hold starts wherever the pointer is.
    view.updateTimelinePositonTo(from);
    view.startTimelineColoringWithIntIndex(row);
    // The small tolerance keeps the last tick, which the summed steps of 1/30 could otherwise
    // overshoot. Both progress methods are called on each tick, and the row decides which of them
    // does any work.
    for (double t = from; t <= to + 1e-9; t += 1.0 / 30) {
      view.updateTimelinePositonTo(t);
      view.adjustColorLayerWidthWithPlayerProgress();
      view.removeColorFromTimelineWithPlayerProgressToApplyOriginal();
    }
    view.endTimelineColoring();
  }

  std::shared_ptr<RecordingEditor> editor = std::make_shared<RecordingEditor>();
};

TEST_F(TimelineViewTest, PositionsFollowTheTrimStartAndUserScrollsSeekInsideTheTrim) {
  auto view = timeline(2.0, 8.0, 10.0);
  const double half = ui::Screen::main().bounds().size.width / 2;
  auto scroll = view->timelineScrollView.lock();
  // Second 5 is 3 seconds into the trim, so it lies at 3 * 30 = 90 points.
  view->updateTimelinePositonTo(5.0);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 90 - half);
  EXPECT_DOUBLE_EQ(view->pointerPosition(), 90);
  view->updateTimeLinePositionToStart();
  EXPECT_DOUBLE_EQ(view->pointerPosition(), 0);
  EXPECT_TRUE(editor->seeks.empty()) << "the program's own scrolls never seek";

  scroll->isScrollingByUser = true;
  for (double position : {-40.0, 45.0, 500.0}) view->timelineScrollViewDidScroll(position);
  // With the trim at 2 to 8, -40 would be second 0.67 and is held at 2, 45 gives 2 + 1.5 = 3.5,
  // and 500 is held at 8.
  EXPECT_EQ(editor->seeks, (std::vector<double>{2.0, 3.5, 8.0}));
  EXPECT_EQ(std::count(editor->calls.begin(), editor->calls.end(), "pause"), 3);
  EXPECT_DOUBLE_EQ(view->contentViewWidth, 300) << "set up for the whole clip";
}

TEST_F(TimelineViewTest, SavedRangesKeepTheirColoursAndCutOlderOnes) {
  // The effect numbers 2, 5 and 7 do not choose the colours; the ranges take the first three
  // palette entries in order.
  storeRanges({{0, 1, 2}, {1, 2, 5}, {2, 3, 7}});
  auto view = timeline(0, 10, 10);
  std::vector<std::string> colours;
  for (const auto& band : view->colorLayers()) colours.push_back(hexOf(*band));
  EXPECT_EQ(colours, (std::vector<std::string>{"12629F", "FCCCBE", "D49CC3"}));
  EXPECT_DOUBLE_EQ(view->colorLayers().front()->backgroundColor()->alpha, 0.7);
  EXPECT_EQ(view->tapIndex, 3);
  view->updateTimelinePositonTo(5);
  view->startTimelineColoringWithIntIndex(4);
  EXPECT_EQ(hexOf(*view->colorLayers().back()), "7ACAD3");
  // Eleven is the palette's size, so this ordinal wraps to entry 0.
  view->tapIndex = 11;
  view->startTimelineColoringWithIntIndex(4);
  EXPECT_EQ(hexOf(*view->colorLayers().back()), "12629F") << "the palette wraps";

  storeRanges({{0, 5, 3}, {1, 3, 4}});
  auto over = timeline(0, 10, 10);
  // The second range cuts 30 to 90 out of the first. The right piece sits directly above the left
  // one and the newer band comes last, hence this order.
  EXPECT_EQ(spans(*over), (std::vector<Span>{{0, 30}, {90, 150}, {30, 90}}));
  EXPECT_EQ(hexOf(*over->colorLayers()[1]), "12629F");

  // An open range is drawn to the clip's end; one before the start from 0.
  SNVLDataController::sharedInstance()->removeAllAIEffects();
  SNVLDataController::sharedInstance()->startFilterSelection(3, 1, core::Time::makeWithSeconds(4, 600));
  auto open = timeline(0, 10, 10);
  // Seconds 4 to 10 become 120 to 300 points.
  EXPECT_EQ(spans(*open), (std::vector<Span>{{120, 300}}));
}

TEST_F(TimelineViewTest, HoldingATilePaintsOverOlderBands) {
  storeRanges({{1, 6, 3}});
  auto view = timeline(0, 10, 10);
  editor->calls.clear();
  hold(*view, 5, 2.0, 4.0);
  const auto bands = spans(*view);
  ASSERT_EQ(bands.size(), 3u);
  // The stored band covers 30 to 180. The hold starts at pointer 60, less half the minimum width,
  // so the old band ends at 59.5; the piece past the pointer starts at 120, where the hold
  // stopped.
  EXPECT_EQ(bands[0], (Span{30, 59.5}));
  // The end positions come from summed ticks of 1/30, so they are compared with a tolerance.
  EXPECT_NEAR(bands[1].first, 120, 1e-6);
  EXPECT_NEAR(bands[1].second, 180, 1e-6);
  EXPECT_NEAR(bands[2].first, 59.5, 1e-6);
  EXPECT_NEAR(bands[2].second, 120, 1e-6);
  EXPECT_TRUE(editor->calls.empty()) << "not the first band";

  SNVLDataController::sharedInstance()->removeAllAIEffects();
  auto empty = timeline(0, 10, 10);
  hold(*empty, 2, 1.0, 2.0);
  hold(*empty, 3, 3.0, 4.0);
  // The second hold finds a band already there, so the button is switched on once.
  EXPECT_EQ(editor->calls, std::vector<std::string>{"activate"});
}

TEST_F(TimelineViewTest, HoldingOriginalErasesAndReportsTheLastBandGone) {
  struct Case {
    const char* label;
    double from, to;
    std::vector<Span> left;
    std::vector<std::string> calls;
  };
  // The stored band covers 60 to 120. Starting at second 3 leaves the piece before 90 - 0.5 =
  // 89.5, so a band remains and nothing is reported; starting at second 6 lies beyond the band's
  // end.
  const std::vector<Case> cases = {
      {"across the whole band", 1.0, 5.0, {}, {"deactivate"}},
      {"from inside the band", 3.0, 5.0, {{60, 89.5}}, {}},
      {"where there is no colour", 6.0, 7.0, {{60, 120}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    storeRanges({{2, 4, 3}});
    auto view = timeline(0, 10, 10);
    editor->calls.clear();
    hold(*view, 0, c.from, c.to);
    EXPECT_EQ(spans(*view), c.left);
    EXPECT_EQ(editor->calls, c.calls);
  }
}

TEST_F(TimelineViewTest, ReloadAfterATrimMovesBandsAndSeeksToTheNewStart) {
  storeRanges({{2, 4, 3}});
  auto view = timeline(0, 10, 10);
  SNVLDataController::sharedInstance()->setVideoTime(1.5, 9.0);
  editor->trimmed = true;
  view->realodTimelineView();
  // The start moved by 1.5 seconds, so the band at 60 to 120 shifts left by 45 points.
  EXPECT_EQ(spans(*view), (std::vector<Span>{{15, 75}}));
  EXPECT_DOUBLE_EQ(view->contentViewWidth, 225);
  // The trim lasts 7.5 seconds, which is 225 points of content but only 7 whole seconds on the
  // ruler.
  EXPECT_EQ(view->timelineTimeRulerView.lock()->activeNumberOfPoints, 7);
  EXPECT_EQ(editor->seeks, std::vector<double>{1.5});
  EXPECT_EQ(editor->lastShown, 1.5);
  EXPECT_DOUBLE_EQ(view->pointerPosition(), 0);

  editor->trimmed = false;
  editor->playerSeconds = 4.0;
  view->realodTimelineView();
  EXPECT_EQ(editor->seeks.size(), 1u) << "untrimmed: follows the player without seeking";
  // The trim start is now 1.5, so second 4 lies at 2.5 * 30 = 75.
  EXPECT_DOUBLE_EQ(view->pointerPosition(), 75);
  EXPECT_EQ(editor->lastShown, 4.0);

  view->removeAllColorsFromTimeline();
  EXPECT_TRUE(view->colorLayers().empty());
  // One stored range had raised the count to 1, and clearing the bands does not set it back.
  EXPECT_EQ(view->tapIndex, 1);
}

TEST_F(TimelineViewTest, SnapshotOfATimelineWithBands) {
  storeRanges({{0.5, 2.5, 3}, {3, 5, 6}, {4, 7.5, 9}});
  auto view = timeline(0, 12, 12);
  view->setBackgroundColor(ui::Color::blackColor());
  view->timelineTimeRulerView.lock()->setBackgroundColor(colorWithHexaValue("DDDDDD", 1));
  view->timelineThumbCV.lock()->view->setBackgroundColor(colorWithHexaValue("555555", 1));
  view->updateTimelinePositonTo(4.0);
  auto image = view->snapshotImage(false, 2);
  ASSERT_TRUE(image);
  const std::string path = std::string(SONVELLE_BUNDLE_DIR) + "/../timeline-bands.png";
  EXPECT_TRUE(image->writePNG(path)) << path;
  // The band under the pointer (4 s: the third range, drawn over the second).
  const double x = ui::Screen::main().bounds().size.width / 2 + 20;
  // The snapshot is taken at scale 2, so points are doubled to pixels; y = 45 falls within the
  // strip, which spans 22 to 71.
  const ui::Color under = image->pixel(int(x * 2), int(45 * 2));
  const ui::Color expected = colorWithHexaValue("D49CC3", 1);
  // The band covers the grey strip background with alpha 0.7, so 0.3 of the grey shows through.
  EXPECT_NEAR(under.red, 0.7 * expected.red + 0.3 * (0x55 / 255.0), 0.02);
}

}  // namespace
}  // namespace sonvelle
