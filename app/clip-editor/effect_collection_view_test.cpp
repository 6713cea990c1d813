// The effect picker: tiles and their badges through a real download, holds, reset, previews.
#include "app/clip-editor/effect_collection_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "app/clip-editor/catalogue_test_fixture.h"
#include "app/clip-editor/effect_thumb_data.h"
#include "app/services/mrw_color.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/touch_injection.h"
#include "platform/ui/window.h"
#include "testsupport/main_queue_wait.h"
#include "testsupport/test_server.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

// Writes both delegate roles' calls into one list, so a test can check their order across the
// editor and the timeline as well as their rows.
class RecordingEditor : public EffectCVDelegate {
public:
  void startFilterSelectionWithIntIndex(int64_t row) override { calls.push_back("start " + std::to_string(row)); }
  void endFilterSelectionWithIntIndex(int64_t row) override { calls.push_back("end " + std::to_string(row)); }
  void resetTimeline() override { calls.push_back("resetTimeline"); }
  void updatePlayerThumb() override { calls.push_back("updatePlayerThumb"); }
  std::vector<std::string> calls;
};

// Runs the picker against a local server holding one real archive, with Disco as the only effect
// its catalogue offers for download.
class EffectPickerTest : public CatalogueFixture {
protected:
  static void SetUpTestSuite() {
    EffectThumbData::shared();  // the built previews, read before the fixture swaps the bundle
  }
  void SetUp() override {
    core::Clock::useVirtual();
    ui::Application::shared().resetForTesting();
    ui::Device::current().setProfile(ui::DeviceProfile::phone());
    CatalogueFixture::SetUp();
    SNVLDataController::resetForTesting();
    fs::create_directories(dir_.file("server"));
    server_ = testsupport::TestServer::start(dir_.file("server"));
    ASSERT_TRUE(server_);
    // Frames and 16 KB of noise, so that a throttled transfer reports progress several times.
    auto zip = archive::ZipWriter::create(dir_.file("server/disco.zip"));
    ASSERT_TRUE(zip);
    // The names follow the catalogue entry below: seq1Name "disco_" plus a four-digit index, two
    // frames for seq1Count 2.
    for (const char* frame : {"disco/disco_0000.png", "disco/disco_0001.png"})
      ASSERT_TRUE(zip->addFile(frame, "frame", {.password = archive::archivePassword()}));
    // The fixed seed gives the same bytes on each run, and storing them without deflate keeps the
    // entry at its full 16,384 bytes.
    std::vector<uint8_t> noise(16 * 1024);
    std::mt19937 random(5);
    for (auto& byte : noise) byte = uint8_t(random());
    ASSERT_TRUE(zip->addFile("disco/noise.bin", noise, {.password = archive::archivePassword(), .deflate = false}));
    ASSERT_TRUE(zip->close());
    manager_->loadRequiredAIEffectsData();
    // The Filter list is empty but must be present, because downloads wait for a catalogue that
    // carries filters.
    manager_->handleCatalogueValue(json(R"({"Filter": [], "AI_Effect_URL": [{"Name": "Disco", "ServerURL": ")" +
                                        server_->url("/disco.zip") +
                                        R"(", "hasSubdirectory": 0, "seq1Name": "disco_", "seq1Count": 2}]})"));
  }
  void TearDown() override {
    // Pending work runs while the window and picker still exist; only then are they released and
    // the shared state reset.
    core::Clock::current().runUntilIdle();
    window_.reset();
    picker_.reset();
    ui::Application::shared().resetForTesting();
    CatalogueFixture::TearDown();
  }

  // Builds a new window and picker on each call, so a test can call it again to see how set-up
  // reads ranges saved in between. The delegates are attached after make, which means set-up
  // itself can't add to the recorded calls.
  void show() {
    auto root = std::make_shared<ui::ViewController>();
    window_ = std::make_shared<ui::Window>();
    window_->setRootViewController(root);
    window_->makeKeyAndVisible();
    picker_ = EffectCollectionView::make({0, 400, window_->bounds().size.width, 113});
    picker_->effectCVDelegateForEditController = editor_;
    picker_->effectCVDelegateForTimeline = editor_;
    root->view()->addSubview(picker_);
    // Lays the tiles out now; without it there would be no cells to look up or touch.
    window_->layoutIfNeeded();
  }
  std::shared_ptr<ui::CollectionView> tiles() const { return picker_->effectsCollectionView.lock(); }
  // Scrolls the tile into view; its centre in window coordinates.
  core::Point tileCentre(int row) {
    auto cv = tiles();
    auto frame = cv->layoutAttributesForItemAtIndexPath({0, row})->frame;
    // Leaves 20 points to the left of the tile where it can. Row 11 starts at 12 + 11 * (65 + 12)
    // = 859, so the offset is 839; row 0 starts at 12 and the offset stops at 0.
    double left = std::max(0.0, frame.origin.x - 20);
    cv->setContentOffset({left, 0});
    window_->layoutIfNeeded();
    return cv->convertPointToView({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2},
                                  nullptr);
  }
  std::shared_ptr<EffectCollectionViewCell> cell(int row) { return picker_->visibleCell(row); }
  void snapshot(const std::string& name) {
    std::string dir = SONVELLE_BUNDLE_DIR "/../clip-editor-snapshots";
    fs::create_directories(dir);
    window_->layoutIfNeeded();
    EXPECT_TRUE(window_->writePNG(dir + "/" + name + ".png"));
  }
  // A view that is gone counts as not shown, so a false result alone doesn't prove that the badge
  // exists.
  static bool shows(const std::weak_ptr<ui::View>& v) {
    auto view = v.lock();
    return view && !view->isHidden();
  }
  // Asks the data source directly instead of looking for a visible cell, so rows scrolled out of
  // view, such as 19, can be read too.
  std::string labelOf(int row) {
    auto c = std::dynamic_pointer_cast<EffectCollectionViewCell>(
        picker_->cellForItemAtIndexPath(*tiles(), ui::IndexPath{0, row}));
    return c->lblTitle.lock()->text();
  }

  std::optional<testsupport::TestServer> server_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<EffectCollectionView> picker_;
  // Owned here because the picker holds its delegates weakly; without this reference the calls
  // would go nowhere.
  std::shared_ptr<RecordingEditor> editor_ = std::make_shared<RecordingEditor>();
};

TEST_F(EffectPickerTest, TwentyTilesFindTheirRecordsAndBadgesFollowARealDownload) {
  show();
  EXPECT_EQ(picker_->numberOfItemsInSection(*tiles(), 0), 20);
  EXPECT_EQ(labelOf(0), "Original");
  EXPECT_EQ(labelOf(1), "A1");
  EXPECT_EQ(labelOf(19), "A19");
  // Row 0 the first record, row r the type r - 1, else the placeholder.
  EXPECT_EQ(EffectCollectionView::effectModel(0)->name, "Polygon");
  // Row 6 looks for type 5 and row 11 for type 10. Row 3 finds no record of type 2 in this
  // catalogue and gets the shared placeholder.
  EXPECT_EQ(EffectCollectionView::effectModel(6)->name, "Clone");
  EXPECT_EQ(EffectCollectionView::effectModel(11)->name, "Disco");
  EXPECT_EQ(EffectCollectionView::effectModel(3), manager_->dummyOnlineModel());

  // Built-in: neither badge; Disco: the cloud until its tap, the ring while it downloads.
  tileCentre(0);
  EXPECT_FALSE(shows(cell(0)->imgCloud));
  EXPECT_FALSE(shows(cell(0)->progressView));
  // Set before the tap, so the transfer is slow enough to be still running when the tiles are
  // reloaded below.
  server_->control("/_control/set?path=/disco.zip&throttle=6000");
  auto disco = tileCentre(11);
  ASSERT_TRUE(cell(11));
  EXPECT_TRUE(shows(cell(11)->imgCloud));
  EXPECT_FALSE(shows(cell(11)->progressView));
  ui::TouchInjector(*window_).tap(disco);
  auto record = EffectCollectionView::effectModel(11);
  // The transfer is a real one, so the test drains the main queue until the record reports it
  // instead of assuming it starts with the tap.
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return record->isDownloadRunning(); }));
  // Shown again while the transfer runs (the throttled one takes seconds): the ring.
  tiles()->reloadData();
  // The reload takes effect at layout. The cell is looked up again afterwards, since row 11 may
  // now be shown by another one.
  window_->layoutIfNeeded();
  EXPECT_TRUE(shows(cell(11)->progressView));
  EXPECT_FALSE(shows(cell(11)->imgCloud));
  snapshot("effect-picker-downloading");
  // Both conditions matter: an installed record keeps the cloud away, and the ring goes only once
  // the download no longer runs.
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return record->isInstalled() && !record->isDownloadRunning(); }));
  core::Clock::current().runUntilIdle();
  EXPECT_FALSE(shows(cell(11)->imgCloud));
  EXPECT_FALSE(shows(cell(11)->progressView));
  EXPECT_TRUE(editor_->calls.empty()) << "a tap records nothing";
}

TEST_F(EffectPickerTest, HoldOnAnEffectStillToDownloadDownloadsAndRecordsNothing) {
  show();
  auto disco = tileCentre(11);
  // One second is well past the 0.5 s at which a hold begins, so this tests the hold's own
  // download path and not the tap's.
  ui::TouchInjector(*window_).longPress(disco, 1.0);
  auto record = EffectCollectionView::effectModel(11);
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return record->isInstalled(); }));
  EXPECT_TRUE(editor_->calls.empty());
  // The download takes the place of the hold, so no row is ever marked as held.
  EXPECT_FALSE(picker_->selectedIndexPath);
}

// Runs each gesture on the same picker and compares the whole list of calls, so a missing end or
// an extra start fails as well as a wrong row.
TEST_F(EffectPickerTest, HoldsReportTheRowWhereTheyBegan) {
  show();
  ui::TouchInjector touch(*window_);
  struct Case {
    const char* label;
    std::function<void()> gesture;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"hold and release", [&] { touch.longPress(tileCentre(1), 1.0); }, {"start 1", "end 1"}},
      {"release over a tile still to download",
       [&] {
         // Taken before the touch goes down, because tileCentre scrolls the tiles and the finger's
         // position must match the final offset.
         auto from = tileCentre(1);
         touch.down(from);
         ui::TouchInjector::wait(0.6);
         // 77 is one tile plus one gap, 65 + 12, which carries the finger from the centre of row 1
         // to the centre of row 2. The end must still name row 1.
         touch.move({from.x + 77, from.y});
         touch.up();
       },
       {"start 1", "end 1"}},
      {"hold between tiles",
       [&] {
         auto left = tileCentre(1);
         // Half a tile plus half a gap, 32.5 + 6, lands midway between rows 1 and 2, where no tile
         // is under the touch.
         touch.longPress({left.x + 32.5 + 6, left.y}, 1.0);
       },
       {}},
      {"a cancelled hold ends its range",
       [&] {
         // Must stay the last case that holds a tile: the check after the loop expects row 6 to be
         // left selected.
         touch.down(tileCentre(6));
         ui::TouchInjector::wait(0.7);
         touch.cancel();
       },
       {"start 6", "end 6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The editor outlives each case, so its list is emptied to keep one gesture's calls out of the
    // next.
    editor_->calls.clear();
    c.gesture();
    core::Clock::current().runUntilIdle();
    EXPECT_EQ(editor_->calls, c.calls);
    EXPECT_FALSE(picker_->selectedIndexPath);
  }
  // The held row is cleared when a hold ends, but the tile shown selected stays, here from the
  // cancelled hold.
  EXPECT_EQ(picker_->lastSelectedIndexPath, 6);
}

TEST_F(EffectPickerTest, PreviewsWaitForTheMaskAndFreezeDuringAHold) {
  show();
  // Looks the cell up on each use, since scrolling can change which cell shows a row.
  auto image = [&](int row) { return cell(row)->imgView.lock(); };
  tileCentre(0);
  EXPECT_FALSE(image(1)->isAnimating()) << "no mask yet: first frame only";
  EXPECT_EQ(image(1)->displayedImage(), EffectThumbData::shared().firstGifImage(1));
  picker_->isMaskGenerated = true;
  picker_->startGifAnimations();
  ASSERT_TRUE(image(1)->isAnimating());
  ui::TouchInjector::wait(0.7);
  snapshot("effect-picker");
  ui::TouchInjector::wait(0.3);
  ui::TouchInjector touch(*window_);
  // Row 1 is held while row 2 is watched, which shows that a hold freezes the other previews and
  // not just the one under the finger.
  touch.down(tileCentre(1));
  ui::TouchInjector::wait(0.55);  // the hold begins at 0.5 s and freezes the previews
  ASSERT_EQ(editor_->calls, std::vector<std::string>{"start 1"});
  // Sampled once the hold has begun; the image must be the same after 1.3 s more, long enough for
  // a running preview to move on.
  auto frozen = image(2)->displayedImage();
  double layerTime = image(2)->layerClock().currentTime();
  ui::TouchInjector::wait(1.3);
  EXPECT_EQ(image(2)->displayedImage(), frozen);
  touch.up();
  // Read before any further wait: the layer's clock must not have counted the 1.3 s of the hold,
  // or the preview would jump ahead on release.
  EXPECT_NEAR(image(2)->layerClock().currentTime(), layerTime, 1e-9) << "resumes where it stopped";
  EXPECT_EQ(image(2)->displayedImage(), frozen);
  ui::TouchInjector::wait(0.5);
  EXPECT_NE(image(2)->displayedImage(), frozen) << "moving again";
}

TEST_F(EffectPickerTest, SetUpSelectsTheLastRangeAndResetClearsEverything) {
  {
    show();
    auto reset = picker_->resetButton.lock();
    EXPECT_FALSE(reset->isEnabled()) << "no ranges";
    EXPECT_FALSE(picker_->lastSelectedIndexPath);
  }
  // Saves two finished ranges, effect 4 from 0 to 1 s and effect 9 from 2 to 3 s. The later one
  // decides the selection, so row 9 is expected.
  auto model = SNVLDataController::sharedInstance()->getDataController();
  for (auto [start, end, effect] : {std::tuple{0.0, 1.0, 4}, std::tuple{2.0, 3.0, 9}}) {
    model->startFilterSelection(effect, 1, core::Time::makeWithSeconds(start, 600));
    model->endFilterSelection(effect, 1, core::Time::makeWithSeconds(end, 600));
  }
  // A second picker is needed because the saved ranges are read during set-up.
  show();
  auto reset = picker_->resetButton.lock();
  EXPECT_TRUE(reset->isEnabled());
  EXPECT_EQ(picker_->lastSelectedIndexPath, 9);
  // Scrolls row 9 into view first, as only a visible row has a cell to inspect.
  tileCentre(9);
  EXPECT_EQ(cell(9)->lblTitle.lock()->backgroundColor(), ui::Color::blackColor());

  reset->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  core::Clock::current().runUntilIdle();
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(window_->rootViewController()->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Reset Progress?");
  EXPECT_EQ(alert->message(), "Applied effects will be lost.");
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->title, "Cancel");
  EXPECT_EQ(alert->actions()[1]->style, ui::AlertActionStyle::Destructive);
  // Action 1 is the destructive one checked above; up to here the ranges are still in place.
  alert->tapAction(1);
  ui::TouchInjector::wait(1.0);
  EXPECT_TRUE(SNVLDataController::sharedInstance()->getCalculatedAIEffectsInformation().empty());
  // The timeline is reset before the player's thumb is refreshed, and neither a start nor an end
  // is reported.
  EXPECT_EQ(editor_->calls, (std::vector<std::string>{"resetTimeline", "updatePlayerThumb"}));
  EXPECT_FALSE(reset->isEnabled());
  EXPECT_EQ(reset->backgroundColor(), colorWithHexaValue("888888", 1.0));
  EXPECT_FALSE(picker_->lastSelectedIndexPath);
  EXPECT_NE(cell(9)->lblTitle.lock()->backgroundColor(), ui::Color::blackColor());
}

TEST(EffectThumbDataTest, AMissingFrameShowsEmptyAndIsLoggedOnce) {
  std::vector<std::string> lines;
  // Capture is on only while the data is built, so the lines counted below come from the
  // constructor.
  core::setLogCapture([&](std::string_view line) { lines.emplace_back(line); });
  auto shown = ui::Image::filled(2, 2, ui::Color::redColor());
  // Frame names count from 100, so "3/107" is frame 7 of row 3 and "4/150" is frame 50 of row 4,
  // the last of its 51.
  EffectThumbData data([&](std::string_view name) { return name == "3/107" || name == "4/150" ? nullptr : shown; });
  core::setLogCapture({});
  EXPECT_EQ(EffectThumbData::frameName(7, 0), "7/100");
  ASSERT_EQ(data.gifImages(3).size(), 51u);
  // The missing frame keeps its place as a non-null image of its own, so the frames after it don't
  // shift: index 8 still holds the loaded one.
  EXPECT_NE(data.gifImages(3)[7], nullptr);
  EXPECT_NE(data.gifImages(3)[7], shown);
  EXPECT_EQ(data.gifImages(3)[8], shown);
  EXPECT_EQ(data.missingFrames(), 2);
  // Two frames are missing but one line is logged, so the log doesn't grow with the number of
  // gaps.
  EXPECT_EQ(lines.size(), 1u);
  // Comparing addresses shows that row 25 returns the very list of row 19 and not an equal copy.
  EXPECT_EQ(&data.gifImages(25), &data.gifImages(19)) << "beyond the list: the last row";
}

}  // namespace
}  // namespace sonvelle
