/*
 * Runs the filter strip in a test window against a local HTTP server, with the home folder,
 * catalogue and reachability replaced for the test. Pictures are plain colours whose red value
 * tells them apart, so a test can follow one from server to cell, delegate and Documents/Filters.
 * Downloads finish through the main queue, so tests drain it before checking their results. The
 * last tests call the category strip's methods directly, without putting it in a window.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/clip-editor/category_collection_view.h"
#include "app/clip-editor/filter_catalogue.h"
#include "app/clip-editor/filter_collection_view.h"
#include "app/clip-editor/filter_images.h"
#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/media/pixel_buffer.h"
#include "platform/net/curl_http_client.h"
#include "platform/net/network_monitor.h"
#include "platform/ui/test_support.h"
#include "platform/ui/touch_injection.h"
#include "testsupport/main_queue_wait.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_server.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

// The buffer is BGRA, so red is byte 2 of a pixel. Tests give different pictures different reds to
// prove which one arrived.
reelforge::Image solid(uint8_t red, int size = 8) {
  auto image = media::PixelBuffer::create(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t* p = image->baseAddress() + image->bytesPerRow() * y + 4 * x;
      p[0] = 0, p[1] = 0, p[2] = red, p[3] = 255;
    }
  return image;
}

// Reads the first pixel only, which is enough for a plain colour. Null gives 0, so test pictures
// need a red above 0 to be told from a missing one.
uint8_t redOf(const reelforge::Image& image) { return image ? image->baseAddress()[2] : 0; }

// Records what the strip asks and tells; a thumbnail is the filter's image itself.
class RecordingFilterDelegate : public FilterCollectionViewDelegate {
public:
  std::string getFilterNameForIndex(int64_t row) override { return "F" + std::to_string(row); }
  reelforge::Image getThumbnailForFilterIndex(int64_t row, const reelforge::Image& image) override {
    // Recorded even when the image is null, so requests for rows still waiting for their picture
    // appear with red 0.
    thumbnails.push_back({row, redOf(image)});
    return image;
  }
  void filterImage(const reelforge::Image& image) override {
    calls.push_back("filterImage:" + std::to_string(redOf(image)));
  }
  void filterSelected(int64_t row) override { calls.push_back("filterSelected:" + std::to_string(row)); }
  std::vector<std::pair<int64_t, int>> thumbnails;  // row, red of the image (0: none)
  std::vector<std::string> calls;
};

// Gives each test its own home folder, server folder, loader and delegate, and puts the
// process-wide settings back afterwards. Only row 5 of category 2 exists on the server at the
// start; tests add files or slow the answer as they need.
class FilterStripTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    savedHome_ = core::Paths::home();
    // Must come before a strip is made, since the strip reads and writes Documents/Filters under
    // this home.
    core::Paths::setHome(home_.str());
    fs::create_directories(root_.path() / "Filters/2/filter05");
    // The path under root_ has to match what filterImageAddress builds from the base:
    // "Filters/2/filter05/lookup.png".
    ASSERT_TRUE(saveFilterImageFile(solid(200), root_.file("Filters/2/filter05/lookup.png")));
    server_ = testsupport::TestServer::start(root_.str());
    ASSERT_TRUE(server_);
    catalogue_->url = server_->url("/");
    // The strip takes its base address from the shared catalogue, so the server must be running
    // before this URL is set.
    FilterCatalogue::setShared(catalogue_);
    net::NetworkMonitor::resetForTesting(reachability_);
    wickbase::MRWInternetConnection::sharedInstance().setAlertHandler(
        [this](const std::string& message, int) { alerts_.push_back(message); });
  }
  void TearDown() override {
    strip_.reset();
    UITest::TearDown();
    // The handler captures this fixture, so it must be gone before the fixture is destroyed.
    wickbase::MRWInternetConnection::sharedInstance().setAlertHandler(nullptr);
    net::NetworkMonitor::resetForTesting();
    core::Settings::resetForTesting();
    FilterCatalogue::setShared(nullptr);
    core::Paths::setHome(savedHome_);
  }

  // A strip of category `category` wide enough to show rows 0 to 6 at once.
  std::shared_ptr<FilterCollectionView> showStrip(int64_t category) {
    strip_ = FilterCollectionView::make({0, 40, 600, 110});
    strip_->imageLoader = loader_;
    strip_->customDelegate = delegate_;
    strip_->intCategory = category;
    strip_->intNumberOfCell = 6;
    auto controller = std::make_shared<ui::ViewController>();
    controller->view()->addSubview(strip_);
    makeWindow(controller);
    strip_->reloadData();
    // Lays the cells out now, so cell() can find them as soon as this returns.
    strip_->layoutIfNeeded();
    return strip_;
  }
  // The qualified call is needed: the strip's own cellForItemAtIndexPath is the data source method
  // that supplies cells, and it hides the base class lookup of a cell already on show. The result
  // is null when there is no such cell.
  std::shared_ptr<FilterCollectionViewCell> cell(int row) {
    return std::dynamic_pointer_cast<FilterCollectionViewCell>(
        strip_->ui::CollectionView::cellForItemAtIndexPath(ui::IndexPath::forItem(row, 0)));
  }
  std::string cached(const std::string& name) { return home_.file("Documents/Filters/" + name); }
  // Calls the selection handler directly, so no touch or hit testing is involved.
  void tap(int row) { strip_->didSelectItemAtIndexPath(*strip_, ui::IndexPath::forItem(row, 0)); }

  testsupport::TempDir home_{"filter-home"};
  testsupport::TempDir root_{"filter-server"};
  std::string savedHome_;
  std::optional<testsupport::TestServer> server_;
  std::shared_ptr<FakeFilterCatalogue> catalogue_ = std::make_shared<FakeFilterCatalogue>();
  std::shared_ptr<net::FakeReachability> reachability_ = std::make_shared<net::FakeReachability>(true);
  // home_ is declared earlier and so already exists when this initializer asks it for a path. The
  // loader's disk cache lies outside Documents/Filters, so it does not disturb the file count
  // there.
  std::shared_ptr<net::ImageLoader> loader_ = std::make_shared<net::ImageLoader>(net::ImageLoader::Configuration{
      .client = std::make_shared<net::CurlHTTPClient>(), .diskFolder = home_.file("loader-cache")});
  std::shared_ptr<RecordingFilterDelegate> delegate_ = std::make_shared<RecordingFilterDelegate>();
  std::shared_ptr<FilterCollectionView> strip_;
  std::vector<std::string> alerts_;
};

TEST_F(FilterStripTest, AFilterImageIsDownloadedOnceKeptInDocumentsAndReadFromThereAfter) {
  showStrip(2);
  auto row5 = cell(5);
  ASSERT_TRUE(row5);
  // Checked before the main queue is drained, while the download cannot yet have been reported to
  // the cell.
  EXPECT_FALSE(row5->downloadDone);
  EXPECT_FALSE(row5->activityIndicator()->isHidden());
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return row5->downloadDone; }));
  EXPECT_TRUE(row5->activityIndicator()->isHidden());
  EXPECT_EQ(redOf(row5->filterImage), 200);
  EXPECT_EQ(redOf(readFilterImageFile(cached("Filters2filter05lookup.png"))), 200);
  EXPECT_EQ(server_->hits("/Filters/2/filter05/lookup.png"), 1);
  // Rows missing on the server keep their spinner; nothing but images lands in Documents/Filters.
  EXPECT_FALSE(cell(3)->downloadDone);
  EXPECT_FALSE(cell(3)->activityIndicator()->isHidden());
  // Counts directory entries: just row 5's picture, with no leftover ".part" file and nothing for
  // the rows that failed.
  EXPECT_EQ(std::distance(fs::directory_iterator(home_.path() / "Documents/Filters"), fs::directory_iterator()), 1);

  // A new strip reads the file at once.
  delegate_->thumbnails.clear();
  showStrip(2);
  // There is no wait between showing the strip and this check, so the picture has to come from the
  // file during layout. The unchanged hit count below confirms that the server was not asked
  // again.
  EXPECT_TRUE(cell(5)->downloadDone);
  EXPECT_EQ(redOf(cell(5)->filterImage), 200);
  EXPECT_EQ(server_->hits("/Filters/2/filter05/lookup.png"), 1);
  EXPECT_NE(std::find(delegate_->thumbnails.begin(), delegate_->thumbnails.end(), std::pair<int64_t, int>{5, 200}),
            delegate_->thumbnails.end());
  // Row 0: the delegate's plain thumbnail.
  EXPECT_EQ(delegate_->thumbnails.front(), (std::pair<int64_t, int>{0, 0}));

  // Saving never overwrites a file of the same name.
  EXPECT_FALSE(saveFilterImageFile(solid(10), cached("Filters2filter05lookup.png")));
  EXPECT_EQ(redOf(readFilterImageFile(cached("Filters2filter05lookup.png"))), 200);
}

TEST_F(FilterStripTest, OnlyARowWithItsImageCanBeChosenAndOfflineTapsSayWhy) {
  // Slows the answer so that row 5 is still without its picture when it is tapped.
  server_->control("/_control/set?path=/Filters/2/filter05/lookup.png&throttle=30");
  showStrip(2);
  tap(5);  // still downloading
  EXPECT_TRUE(delegate_->calls.empty());
  EXPECT_TRUE(alerts_.empty());
  // Offline counts only when the content comes from a server rather than the local mirror.
  ASSERT_TRUE(core::writeFileAtomically(home_.file("settings.json"), R"({"content_server_url": "https://cdn.test/"})"));
  // Makes the settings be read afresh, so the server address just written takes effect.
  core::Settings::resetForTesting();
  reachability_->set(false);
  idle();
  tap(5);
  EXPECT_TRUE(delegate_->calls.empty());
  // The same tap was silent while online, so this one alert comes from being offline.
  EXPECT_EQ(alerts_.size(), 1u);
  tap(0);
  // Row 0 needs no picture and can be chosen offline. The image is reported before the selection,
  // and its red of 0 stands for no filter image.
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"filterImage:0", "filterSelected:0"}));
  EXPECT_EQ(strip_->lastSelectedPath, ui::IndexPath::forItem(0, 0));
  // Only the reported reachability is off; the local server still answers, so the download begun
  // earlier completes.
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return cell(5)->downloadDone; }));
}

TEST_F(FilterStripTest, ADownloadedRowIsChosenWithItsImage) {
  // The server has no picture for row 2, so a red of 90 can only come from this file.
  ASSERT_TRUE(saveFilterImageFile(solid(90), cached("Filters2filter02lookup.png")));
  showStrip(2);
  tap(2);
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"filterImage:90", "filterSelected:2"}));
  EXPECT_EQ(strip_->intSelectedCell, 2);
}

TEST_F(FilterStripTest, AReusedCellNeverShowsTheImageOfItsEarlierRow) {
  server_->control("/_control/set?path=/Filters/2/filter05/lookup.png&throttle=30");
  // The same row in category 3 gets another red, so 77 and 200 tell the new picture from the late
  // one.
  ASSERT_TRUE(saveFilterImageFile(solid(77), cached("Filters3filter05lookup.png")));
  showStrip(2);
  // The test means something only if the first download is still running when the category
  // changes.
  ASSERT_FALSE(cell(5)->downloadDone);
  strip_->intCategory = 3;  // the strip switches category while row 5 of category 2 downloads
  strip_->reloadData();
  strip_->layoutIfNeeded();
  EXPECT_EQ(redOf(cell(5)->filterImage), 77);
  // Wait for the late download through a second target of the same loader.
  bool late = false;
  int other = 0;
  // The address of a local int serves as the target, which keeps this request apart from the
  // cell's own.
  loader_->load(&other, *core::URL::fromString(server_->url("/Filters/2/filter05/lookup.png")), {},
                [&](auto, const auto&) { late = true; });
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return late; }));
  // Lets work queued behind the answer run, so a late write into the cell would be seen below.
  idle();
  EXPECT_EQ(redOf(cell(5)->filterImage), 77);
  // The delegate must not have been handed the late picture for any row, even briefly.
  for (const auto& [row, red] : delegate_->thumbnails) EXPECT_NE(red, 200) << "row " << row;
  // The picture is not stored for the abandoned request either, although its address was answered.
  EXPECT_FALSE(fs::exists(cached("Filters2filter05lookup.png")));
}

TEST_F(FilterStripTest, ACachedFileThatDoesNotDecodeIsFetchedAgain) {
  fs::create_directories(home_.path() / "Documents/Filters");
  // The file exists but holds no picture, so a check for existence alone would wrongly treat the
  // row as ready.
  ASSERT_TRUE(core::writeFileAtomically(cached("Filters2filter05lookup.png"), "<html>Not Found</html>"));
  showStrip(2);
  EXPECT_FALSE(cell(5)->downloadDone);
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return cell(5)->downloadDone; }));
  // saveFilterImageFile refuses a name already taken, so this passes only if the bad file is out
  // of the way before the new picture is saved.
  EXPECT_EQ(redOf(readFilterImageFile(cached("Filters2filter05lookup.png"))), 200);
}

TEST_F(FilterStripTest, AnErrorPageIsNoImage) {
  // Unlike the missing rows, this address has a file to serve, so it is the content that must be
  // turned down.
  ASSERT_TRUE(core::writeFileAtomically(root_.file("Filters/2/filter04/lookup.png"), "<html>Error</html>"));
  showStrip(2);
  bool answered = false;
  int other = 0;
  // Asks for the same address under another target, to learn when an answer has come; the cell
  // itself shows no change to wait for.
  loader_->load(&other, *core::URL::fromString(server_->url("/Filters/2/filter04/lookup.png")), {},
                [&](auto, const auto&) { answered = true; });
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return answered; }));
  idle();
  EXPECT_FALSE(cell(4)->downloadDone);
  // An undecodable answer must not be kept, or later strips would find it in place of a picture.
  EXPECT_FALSE(fs::exists(cached("Filters2filter04lookup.png")));
}

// Keeps the reported categories in order, so both a missing and a repeated report would be
// noticed.
class RecordingCategoryDelegate : public CategoryCollectionViewDelegate {
public:
  void categorySelected(int64_t category) override { selected.push_back(category); }
  std::vector<int64_t> selected;
};

TEST_F(FilterStripTest, ACategoryTapReportsOnlyAnotherCategory) {
  auto strip = CategoryCollectionView::make({0, 0, 375, 40});
  auto target = std::make_shared<RecordingCategoryDelegate>();
  strip->customDelegate = target;
  strip->intNumberOfCell = 7;
  strip->intSelectedCell = 0;
  strip->reloadData();
  // Category 0 is already selected, so tapping it must report nothing.
  strip->didSelectItemAtIndexPath(*strip, ui::IndexPath::forItem(0, 0));
  EXPECT_TRUE(target->selected.empty());
  strip->didSelectItemAtIndexPath(*strip, ui::IndexPath::forItem(2, 0));
  EXPECT_EQ(target->selected, std::vector<int64_t>{2});
  EXPECT_EQ(strip->intSelectedCell, 0);  // the editor moves the selection
  EXPECT_EQ(strip->retrunCategroyType(3), "B&W");
  // Seven categories are numbered 0 to 6, so 7 is the first number without a name.
  EXPECT_EQ(strip->retrunCategroyType(7), std::nullopt);
}

TEST_F(FilterStripTest, TabletPillsAreCentredWhenThereIsRoom) {
  ui::Device::current().setProfile(ui::DeviceProfile::pad());
  auto strip = CategoryCollectionView::make({0, 0, 1024, 40});
  // Serves only as the argument the delegate methods require; the strip is not laid out with it.
  ui::CollectionViewFlowLayout layout;
  auto wide = strip->insetForSectionAtIndex(*strip, layout, 0);
  ASSERT_TRUE(wide);
  EXPECT_DOUBLE_EQ(wide->left, wide->right);
  // The free width is halved between the two sides: a content size of 699 would give (1024 - 699 -
  // 125) / 2 = 100.
  EXPECT_NEAR(wide->left, (1024 - strip->flOriginalContentSize - 125) / 2, 1e-9);
  strip->setFrame({0, 0, 400, 40});
  // At 400 wide the pills no longer fit with room to spare, so the inset falls back to a fixed 25
  // instead of shrinking or going negative.
  EXPECT_EQ(strip->insetForSectionAtIndex(*strip, layout, 0)->left, 25);
  EXPECT_EQ(strip->sizeForItemAtIndexPath(*strip, layout, ui::IndexPath::forItem(0, 0))->height, 34);
}

}  // namespace
}  // namespace sonvelle
