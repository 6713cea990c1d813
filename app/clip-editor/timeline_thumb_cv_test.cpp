/*
 * Tests the strip's records, requests and waiters without decoding video. A subclass notes each
 * requested second and leaves it pending until the test answers with an image or with nothing, so
 * every state of a record can be held and inspected. Cells are fetched through the data source
 * method directly, and the captured log shows when a request was joined instead of repeated.
 */
#include "app/clip-editor/timeline_thumb_cv.h"

#include <gtest/gtest.h>

#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/ui/test_support.h"

namespace sonvelle {
namespace {

// A strip whose frame requests are answered by the test.
class RecordingStrip : public TimelineThumbCV {
public:
  static std::shared_ptr<RecordingStrip> make(double sourceSeconds) {
    auto strip = std::shared_ptr<RecordingStrip>(new RecordingStrip(core::Rect::make(0, 0, 375, 49)));
    strip->awakeFromNib();
    // The null asset means setupThumbs creates no generator; the duration alone decides the number
    // of records.
    strip->reelViewModel = std::make_shared<ReelViewModel>(ReelViewModel{nullptr, sourceSeconds});
    return strip;
  }
  void answer(int64_t second, bool withImage) {
    thumbnailArrived(second, withImage ? ui::Image::filled(4, 4, ui::Color::redColor()) : nullptr);
  }
  std::vector<int64_t> requested;

protected:
  using TimelineThumbCV::TimelineThumbCV;
  // Does not answer, so the record stays running until answer() is called.
  void requestThumbnail(int64_t second) override { requested.push_back(second); }
};

class TimelineThumbTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    // The trim start lives in a shared controller and shifts every row's record, so it is reset
    // before and after each test.
    SNVLDataController::resetForTesting();
    core::setLogCapture([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    // The capture refers to this fixture and must be removed before the fixture is destroyed.
    core::setLogCapture({});
    SNVLDataController::resetForTesting();
    UITest::TearDown();
  }
  static std::shared_ptr<TimelineThumbCVCell> cell(RecordingStrip& strip, int row) {
    return std::static_pointer_cast<TimelineThumbCVCell>(
        strip.cellForItemAtIndexPath(*strip.thumbCV, ui::IndexPath::forItem(row, 0)));
  }
  std::vector<std::string> log;
};

TEST_F(TimelineThumbTest, CellsRecordsAndTheRowsTheyShow) {
  auto strip = RecordingStrip::make(10.0);
  strip->setupThumbs(10.0, 30);
  EXPECT_EQ(strip->totalNumberOfCells, 7);
  EXPECT_EQ(strip->imageData.size(), 10u);
  EXPECT_DOUBLE_EQ(strip->timeInterval, 10.0 / 7);
  EXPECT_EQ(strip->recordForRow(3), 4);
  EXPECT_EQ(strip->recordForRow(40), 9) << "rows past the last record show the last";
  SNVLDataController::sharedInstance()->setActualStartTime(2.5);
  // Row 0 now starts at the trim start, and floor(2.5) is 2.
  EXPECT_EQ(strip->recordForRow(0), 2);

  auto empty = RecordingStrip::make(0);
  empty->setupThumbs(0, 30);
  EXPECT_EQ(empty->totalNumberOfCells, 0);
  EXPECT_EQ(empty->recordForRow(0), -1);
}

TEST_F(TimelineThumbTest, OneRequestPerRecordAndWaitersFillTheirCells) {
  auto strip = RecordingStrip::make(10.0);
  strip->setupThumbs(10.0, 30);
  auto first = cell(*strip, 3);
  // Both cells show record 4: the first sends the request, the second only adds its waiter and
  // logs the duplicate.
  auto second = cell(*strip, 3);
  EXPECT_EQ(strip->requested, std::vector<int64_t>{4});
  EXPECT_EQ(log, std::vector<std::string>{"duplicate call: 4"});
  EXPECT_FALSE(first->imageInCell->image());
  strip->answer(4, true);
  EXPECT_TRUE(first->imageInCell->image());
  EXPECT_TRUE(second->imageInCell->image());
  EXPECT_EQ(strip->imageData[4].thumbGenStatus, ThumbGenStatus::done);
  EXPECT_TRUE(strip->imageData[4].listOfCallers.empty());

  auto third = cell(*strip, 3);
  EXPECT_TRUE(third->imageInCell->image()) << "a made record fills a new cell at once";
  EXPECT_EQ(strip->requested.size(), 1u);

  // A request that yields nothing can be made again; a reused cell is not filled by the old row.
  auto reused = cell(*strip, 1);
  EXPECT_EQ(strip->requested.back(), 1);
  strip->answer(1, false);
  EXPECT_EQ(strip->imageData[1].thumbGenStatus, ThumbGenStatus::notCalled);
  // Stands in for reuse: the waiter left from the failed request was made for row 1 and now finds
  // row 5.
  reused->row = 5;
  reused->imageInCell->setImage(nullptr);
  // The record is back at notCalled, so this cell sends a second request for it; the answer then
  // runs the old waiter as well as the new one.
  cell(*strip, 1);
  EXPECT_EQ(strip->requested, (std::vector<int64_t>{4, 1, 1}));
  strip->answer(1, true);
  EXPECT_FALSE(reused->imageInCell->image());
}

TEST_F(TimelineThumbTest, LaterSetUpAsksForTheRestWithoutNewRecords) {
  auto strip = RecordingStrip::make(4.2);
  // 4.2 s gives five records and 126 / 49, rounded up, three cells of 1.4 s, so row 1 shows record
  // 1.
  strip->setupThumbs(4.2, 30);
  cell(*strip, 0);
  strip->answer(0, true);
  cell(*strip, 1);  // record 1 still running
  strip->setupThumbs(3.0, 30);
  EXPECT_EQ(strip->imageData.size(), 5u);
  EXPECT_EQ(strip->totalNumberOfCells, 2);
  // Runs the block the second set-up queued on the main queue.
  core::Clock::current().runUntilIdle();
  // Record 0 is done and skipped, record 1 is running and only logs a duplicate, so just 2, 3 and
  // 4 are newly requested.
  EXPECT_EQ(strip->requested, (std::vector<int64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "duplicate call: 1"), 1);
}

}  // namespace
}  // namespace sonvelle
