// The selected-media tray: its cells, the cross button, moves, the duration text, item sizes,
// and thumbnails that arrive after their cell was reused.
#include "snapwell/selected_media_collection_view.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/core/log.h"
#include "platform/ui/test_support.h"
#include "snapwell/selected_media_test_support.h"

namespace snapwell {
namespace {

using testing::pickedMedia;

// Stands in for the picker screen and notes the identifiers it is asked to unpick, without
// touching the list.
class RecordingOwner : public SelectedMediaCollectionViewDelegate {
public:
  void deselectItem(const std::string& identifier) override { deselected.push_back(identifier); }
  std::vector<std::string> deselected;
};

// Puts a tray in a window with held-back thumbnails and captured log lines, so that tests decide
// when images arrive and can check what was logged.
class TrayTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    makeWindow(std::make_shared<ui::ViewController>());
    core::setLogCapture([this](std::string_view line) { logLines.emplace_back(line); });
  }
  void TearDown() override {
    // The capture holds a pointer to this fixture, so it must go before the fixture does.
    core::setLogCapture(nullptr);
    UITest::TearDown();
  }
  // The order matters: the requester is swapped after the set-up has installed the library one and
  // before the layout pass creates cells, so no request reaches the library. The list stays shared
  // with the fixture, and tests edit it as an owner would.
  std::shared_ptr<SelectedMediaCollectionView> showTray(std::vector<MediaPtr> items) {
    auto tray = SelectedMediaCollectionView::initWithCoder(core::Rect::make(0, 100, 375, 90));
    // Thumbnails are kept until the test hands them over, in the order it chooses.
    tray->thumbnailRequester = [this](const photos::AssetPtr& asset, auto deliver) {
      pending.push_back({asset->localIdentifier, std::move(deliver)});
    };
    media = std::make_shared<SelectedMediaCollectionView::MediaList>(std::move(items));
    tray->setSelectedMedia(media);
    window->rootViewController()->view()->addSubview(tray);
    tray->reloadData();
    tray->layoutIfNeeded();
    return tray;
  }
  std::shared_ptr<SelectedMediaCellCollectionViewCell> cellAt(SelectedMediaCollectionView& tray, int item) {
    // Goes through the single-argument lookup of the base view, which finds a cell on show, and
    // not through the data source method, which would fill another one.
    return std::static_pointer_cast<SelectedMediaCellCollectionViewCell>(tray.cellForItemAtIndexPath({0, item}));
  }
  struct Pending {
    std::string id;
    std::function<void(std::shared_ptr<ui::Image>)> deliver;
  };
  std::vector<Pending> pending;
  std::shared_ptr<SelectedMediaCollectionView::MediaList> media;
  std::vector<std::string> logLines;
};

TEST_F(TrayTest, CellsShowDurationsAndBadgesOnlyForVideos) {
  // A length of 65.9 seconds shows that the fraction is cut off: rounding would give "01:06".
  auto tray = showTray(
      {pickedMedia("V", photos::AssetMediaType::Video, 65.9), pickedMedia("P", photos::AssetMediaType::Image)});
  auto video = cellAt(*tray, 0);
  auto photo = cellAt(*tray, 1);
  ASSERT_TRUE(video && photo);
  EXPECT_EQ(video->selectedAssetDuartion->text(), "01:05");
  EXPECT_EQ(video->imgViewMediaType->layer()->opacity(), 1);
  EXPECT_EQ(photo->selectedAssetDuartion->text(), "");
  EXPECT_EQ(photo->imgViewMediaType->layer()->opacity(), 0);
  EXPECT_EQ(video->selectedAssetID, "V");
  EXPECT_EQ(tray->getNumberOfCollectionViewCell(), 2);
}

TEST_F(TrayTest, ALateThumbnailIsDroppedWhenTheCellShowsAnotherItemByThen) {
  auto tray = showTray({pickedMedia("A", photos::AssetMediaType::Video)});
  ASSERT_EQ(pending.size(), 1u);
  // The owner replaces the item before A's thumbnail has come: the cell is reused for B.
  (*media)[0] = pickedMedia("B", photos::AssetMediaType::Video);
  tray->reloadData();
  tray->layoutIfNeeded();
  // The reload asked for B while A's request was still open, so both deliveries are now waiting.
  ASSERT_EQ(pending.size(), 2u);
  auto cell = cellAt(*tray, 0);
  auto imageB = ui::Image::filled(4, 4, ui::Color::redColor());
  // B's image comes first and A's last, the order in which an unchecked delivery would leave the
  // wrong picture on the cell.
  pending[1].deliver(imageB);
  pending[0].deliver(ui::Image::filled(4, 4, ui::Color::blueColor()));
  EXPECT_EQ(cell->selectedAssetID, "B");
  EXPECT_EQ(cell->imgViewMedia->image(), imageB);
}

TEST_F(TrayTest, TheCrossButtonAsksTheOwnerOnlyWhenThereIsOne) {
  auto tray =
      showTray({pickedMedia("A", photos::AssetMediaType::Video), pickedMedia("B", photos::AssetMediaType::Video)});
  auto owner = std::make_shared<RecordingOwner>();
  ui::TouchInjector finger(*window);
  auto tapCross = [&](int item) {
    auto cross = cellAt(*tray, item)->crossButton;
    // The touch is injected in window coordinates, so the button's centre is converted from its
    // own space first.
    finger.tap(cross->convertPointToView(cross->bounds().center(), nullptr));
    advance(0.05);
  };
  tapCross(1);  // no owner: only the log line
  // Set after the cells were filled, which shows that the callback looks the owner up at the tap.
  tray->customDelegate = owner;
  tapCross(1);
  EXPECT_EQ(owner->deselected, (std::vector<std::string>{"B"}));
  // Both taps are logged, with and without an owner, because the cell logs before it calls back.
  EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "Cross Button Clicked for identifier: B"), 2);
  EXPECT_EQ(media->size(), 2u) << "the owner removes items, not the tray";
}

TEST_F(TrayTest, MovesShiftTheItemsBetweenAndIgnoreOutOfRangePositions) {
  auto tray = showTray({});
  EXPECT_EQ(tray->getNumberOfCollectionViewCell(), 0);
  EXPECT_FALSE(tray->canMoveItemAtIndexPath(*tray, {0, 0}).value_or(true)) << "an empty tray refuses every lift";
  // Added straight to the shared list without a reload: the moves below work on the list, not on
  // cells.
  for (const char* id : {"A", "B", "C", "D"}) media->push_back(pickedMedia(id, photos::AssetMediaType::Video));
  auto ids = [&] {
    std::string out;
    for (const auto& m : *media) out += m->getMediaIdentifier();
    return out;
  };
  tray->swapMusicPropertyFirstIndex(0, 2);
  EXPECT_EQ(ids(), "BCAD");
  // From B C A D, taking out D leaves B C A, and inserting it at 1 gives B D C A.
  tray->swapMusicPropertyFirstIndex(3, 1);
  EXPECT_EQ(ids(), "BDCA");
  // With four items, 4 is one past the last position and -1 lies before the first; both moves must
  // leave the order alone.
  tray->swapMusicPropertyFirstIndex(1, 4);
  tray->swapMusicPropertyFirstIndex(-1, 2);
  EXPECT_EQ(ids(), "BDCA");
  EXPECT_TRUE(std::find(logLines.begin(), logLines.end(), "0  2") != logLines.end());

  tray->selectedMediaCellNo(2);
  EXPECT_EQ(tray->selectedMediaCellIndex, 2);
  // Index 4 equals the count, so the active item stays at 2.
  tray->selectedMediaCellNo(4);
  EXPECT_EQ(tray->selectedMediaCellIndex, 2);
}

TEST_F(TrayTest, DurationTextAndItemSide) {
  // Covers each form of the text, with zero, and with a full hour whose minutes and seconds are
  // zero.
  const std::map<int32_t, std::string> texts{
      {7, "07 s"}, {0, "00 s"}, {65, "01:05"}, {3600, "01:00:00"}, {3725, "01:02:05"}};
  for (const auto& [seconds, text] : texts) EXPECT_EQ(SelectedMediaCollectionView::setTime(seconds), text) << seconds;

  auto phone = SelectedMediaCollectionView::initWithCoder(core::Rect::make(0, 0, 375, 90));
  EXPECT_DOUBLE_EQ(phone->szMusicCell.width, 375 * 60.0 / 320);
  // The profile must change before the next tray is made, because the item side is worked out
  // during set-up and not again at layout.
  ui::Device::current().setProfile(ui::DeviceProfile::pad());
  auto pad = SelectedMediaCollectionView::initWithCoder(core::Rect::make(0, 0, 1024, 120));
  EXPECT_DOUBLE_EQ(pad->szMusicCell.height, 1024 * 92.0 / 768);
  auto plain = SelectedMediaCollectionView::initWithFrame(core::Rect::make(0, 0, 100, 100));
  EXPECT_EQ(plain->backgroundColor(), ui::Color::redColor());
  EXPECT_EQ(plain->dataSource.lock(), nullptr) << "made in code: no set-up";
}

}  // namespace
}  // namespace snapwell
