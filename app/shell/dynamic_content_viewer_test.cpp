/*
 * Drives the carousel and the image cache without a real network or real waiting. A recording HTTP
 * client supplies the answers, idle() lets queued work finish, and advance() moves time on for
 * timers and animations. Most carousel tests embed a viewer in a host view of fixed size, so
 * expected frames and indexes can be worked out by hand. Expectations about asynchronous results
 * come after idle() or advance(), since before that the work may still be queued.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/shell/asynch_image.h"
#include "app/shell/dynamic_content_viewer.h"
#include "app/shell/shell_test_fixture.h"
#include "platform/cloud/database.h"
#include "platform/core/run_loop_mode.h"
#include "platform/core/file_io.h"
#include "platform/net/image_decoder.h"
#include "platform/net/image_loader.h"
#include "platform/net/recording_http_client.h"
#include "platform/ui/navigation_controller.h"

namespace sonvelle {
namespace {

// Gives each carousel test a window, a host 375 wide and 180 high, and an image loader whose
// requests go to imageClient. The loader and the database are set on a shared container, so
// TearDown clears both to keep one test's state out of the next.
class Carousel : public testing::ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    imageClient = std::make_shared<net::RecordingHTTPClient>();
    // The loader's cache folder lies under the test's home folder, and its client has no answers
    // until a test sets one.
    PromotionContainer::shared().setImageFetchManager(
        std::make_shared<net::ImageLoader>(net::ImageLoader::Configuration{imageClient, (home / "images").string()}));
    auto root = std::make_shared<ui::ViewController>();
    makeWindow(root);
    host = std::make_shared<ui::View>(core::Rect::make(0, 100, 375, 180));
    root->view()->addSubview(host);
  }
  void TearDown() override {
    idle();  // the loader's answers still queued need it alive
    PromotionContainer::shared().setImageFetchManager(nullptr);
    PromotionContainer::shared().setDatabase(nullptr);
    ShellTest::TearDown();
  }
  // Makes n cards with distinct titles and image links. Only even indexes get an action link: of
  // two cards, card 0 has a button and card 1 has none.
  static DynamicContentList contents(int n) {
    PromotionList list;
    for (int i = 0; i < n; ++i) {
      core::Value info = core::Value::dictionary();
      info["title"] = "Card " + std::to_string(i);
      info["bgContentLink"] = "https://img.test/" + std::to_string(i) + ".png";
      if (i % 2 == 0) info["actionLink"] = "https://promo.test/" + std::to_string(i);
      list.push_back(Promotion::initWithInfo(info));
    }
    return DynamicContent::createContentsFromPromotion(list);
  }
  // Embeds one placeholder card first, then replaces it. Auto-scrolling is switched on before the
  // cards under test arrive, so the circle is built from them in this update; idle() lets the
  // strip settle before its index is read.
  std::shared_ptr<DynamicContentCollectionView> embedAutoScrolling(int cards) {
    viewer = DynamicContentViewer::embedInView(host, contents(1));
    viewer->setAutoScrollEnable(true);
    viewer->updateContentViewerWithContents(contents(cards));
    idle();
    return viewer->collectionView.lock();
  }
  std::shared_ptr<ui::View> host;
  std::shared_ptr<DynamicContentViewer> viewer;
  std::shared_ptr<net::RecordingHTTPClient> imageClient;
};

// The item width is the host's 375 less an inset of 20 on each side, which gives 335. The height
// is the host's own 180.
TEST_F(Carousel, GeometryOnAPhone) {
  viewer = DynamicContentViewer::embedInView(host, contents(3));
  auto view = viewer->collectionView.lock();
  ASSERT_TRUE(view);
  EXPECT_EQ(viewer->frame(), core::Rect::make(0, 0, 375, 180));
  EXPECT_EQ(view->customFlow->itemSize, (core::Size{335, 180}));
  EXPECT_EQ(view->contentInset(), (core::EdgeInsets{0, 20, 0, 20}));
  // Auto-scrolling off: the contents once, no timer.
  EXPECT_EQ(view->arrDataSource.size(), 3u);
  EXPECT_FALSE(view->timerContentChange);
}

// Here (1024 - 80 - 20) / 2 gives cards 462 wide, so two fit side by side.
TEST_F(Carousel, TwoCardsToAPageOnAPad) {
  ui::Device::current().setProfile(ui::DeviceProfile::pad());
  host->setFrame(core::Rect::make(0, 0, 1024, 300));
  viewer = DynamicContentViewer::embedInView(host, contents(2));
  EXPECT_EQ(viewer->collectionView.lock()->customFlow->itemSize, (core::Size{(1024 - 80 - 20) / 2.0, 300}));
  // Two cards on a pad are not repeated even with auto-scrolling.
  viewer->setAutoScrollEnable(true);
  viewer->updateContentViewerWithContents(contents(2));
  idle();
  EXPECT_EQ(viewer->collectionView.lock()->arrDataSource.size(), 2u);
  EXPECT_FALSE(viewer->collectionView.lock()->timerContentChange);
}

// Three cards become ten copies, 30 entries, and the strip starts at 15, the first card of the
// sixth copy. Starting in the middle leaves room to move both ways before the repeated list runs
// out.
TEST_F(Carousel, AutoScrollTurnsThroughTheMiddleCopies) {
  auto view = embedAutoScrolling(3);
  ASSERT_EQ(view->arrDataSource.size(), 30u);
  EXPECT_EQ(view->arrDataSource[26], view->arrActualDataSource[2]);
  EXPECT_EQ(view->customFlow->currentIndex, 15);
  EXPECT_EQ(view->contentOffset().x, view->customFlow->getCustomContentOffsetForIndex(15));
  ASSERT_TRUE(view->timerContentChange);
  // Index 26 is 8 * 3 + 2, the last card of the ninth copy, so the next tick crosses into the last
  // copy.
  view->customFlow->scrollToCircularIndex(26, false);
  advance(5.0);  // one tick: animated to 27, the first card of the last copy
  EXPECT_EQ(view->customFlow->currentIndex, 27);
  // The jump waits for the half-second scroll animation. At 0.49 s the index must still be 27, or
  // the animation would be cut short; 0.02 s later it has moved.
  advance(0.49);
  EXPECT_EQ(view->customFlow->currentIndex, 27);
  advance(0.02);  // then the jump to the same card in the middle
  EXPECT_EQ(view->customFlow->currentIndex, 15);
  EXPECT_EQ(view->contentOffset().x, view->customFlow->getCustomContentOffsetForIndex(15));
  // The next tick goes on from 15 to 16, which shows that the jump did not stop the timer.
  advance(5.0);
  EXPECT_EQ(view->customFlow->currentIndex, 16);
}

TEST_F(Carousel, OneCardHasNoCircleAndNoTimer) {
  auto view = embedAutoScrolling(1);
  EXPECT_EQ(view->arrDataSource.size(), 1u);
  EXPECT_FALSE(view->boolCircularScrollingActivated);
  EXPECT_FALSE(view->timerContentChange);
}

// Follows the timer through its interruptions: a drag removes it, the end of the drag brings it
// back, and so do leaving and regaining the active state. Held touches are different, since they
// leave the timer in place and only delay its tick.
TEST_F(Carousel, DragAndInactivityStopTheTimer) {
  auto view = embedAutoScrolling(3);
  view->scrollViewWillBeginDragging(*view);
  EXPECT_FALSE(view->timerContentChange);
  // Longer than the five-second interval, so a timer still running would have moved the index.
  advance(6);
  EXPECT_EQ(view->customFlow->currentIndex, 15);
  view->customFlow->currentIndex = 28;  // the drag ended in the last copy
  view->scrollViewDidEndDecelerating(*view);
  // Index 28 is the second card of its copy, as 28 % 3 = 1, so the strip lands on 15 + 1 = 16, the
  // same card in the middle copy.
  EXPECT_EQ(view->customFlow->currentIndex, 16);
  ASSERT_TRUE(view->timerContentChange);
  core::NotificationCenter::defaultCenter().post(ui::ApplicationWillResignActiveNotification);
  EXPECT_FALSE(view->timerContentChange);
  core::NotificationCenter::defaultCenter().post(ui::ApplicationDidBecomeActiveNotification);
  EXPECT_TRUE(view->timerContentChange);
  // A finger held on the strip holds the ticks (the timer's default mode).
  core::beginRunLoopTracking();
  advance(6);
  EXPECT_EQ(view->customFlow->currentIndex, 16);
  core::endRunLoopTracking();
  // The tick that fell due during tracking is delivered as soon as tracking ends, so a hundredth
  // of a second is enough and no new five-second wait begins.
  advance(0.01);
  EXPECT_EQ(view->customFlow->currentIndex, 17);
}

// Checks what a cell shows for a card with an action and for one without, while no image answer
// has been set.
TEST_F(Carousel, CellsShowTheirCardAndSpinUntilTheImageArrives) {
  viewer = DynamicContentViewer::embedInView(host, contents(2));
  idle();
  auto view = viewer->collectionView.lock();
  view->layoutIfNeeded();
  auto cells = view->visibleCells();
  // Both cells count as visible on the phone-sized strip: with an inset of 20 the first card ends
  // at 355 of 375, so the edge of the second one shows.
  ASSERT_EQ(cells.size(), 2u);
  auto first = std::static_pointer_cast<DynamicContentCollectionViewCell>(view->cellForItemAtIndexPath({0, 0}));
  auto second = std::static_pointer_cast<DynamicContentCollectionViewCell>(view->cellForItemAtIndexPath({0, 1}));
  EXPECT_EQ(first->lblHeader.lock()->text(), "Card 0");
  EXPECT_FALSE(first->btnGetNow.lock()->isHidden());
  EXPECT_TRUE(second->btnGetNow.lock()->isHidden());  // no action link
  // No image came back: the indicator keeps spinning.
  auto indicator = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(
      first->contentView()->viewWithTag(DynamicContentCollectionViewCell::kIndicatorTag));
  ASSERT_TRUE(indicator);
  EXPECT_FALSE(indicator->isHidden());
  EXPECT_TRUE(indicator->isAnimating());
  // A tap on a card runs its action.
  view->didSelectItemAtIndexPath(*view, {0, 0});
  EXPECT_EQ(opener->opened, (std::vector<std::string>{"https://promo.test/0"}));
}

// Follows the viewer's ownership as well as its position when the promotions run out.
TEST_F(Carousel, EmptyNodeSlidesTheStripAway) {
  viewer = DynamicContentViewer::embedInView(host, contents(2));
  advance(0.2);
  std::weak_ptr<DynamicContentViewer> weak = viewer;
  viewer->contentDidEmpty();
  // The frame takes its final place at once, at minus the height of 180, while the view stays in
  // the host until the animation ends.
  EXPECT_EQ(viewer->frame().origin.y, -180);
  EXPECT_EQ(viewer->superview(), host.get());
  // Drops the test's own reference, leaving the host to keep the viewer alive. After the half
  // second the weak pointer must be expired, so neither the animation nor a timer may still hold
  // the viewer.
  viewer.reset();
  advance(0.51);
  EXPECT_TRUE(host->subviews().empty());
  EXPECT_TRUE(weak.expired());
}

// Home shows the database's cards in this carousel.
TEST_F(Carousel, HomeEmbedsTheDatabaseCards) {
  std::ofstream(home / "database.json") << R"({"Promotion": {"Promotions": {
      "a": {"title": "First", "subtitle": "A card with a button", "actionTitle": "Get", "actionLink": "https://promo.test/a",
            "bgContentLink": "https://img.test/a.png"},
      "b": {"title": "Second", "bgContentLink": "https://img.test/b.png"}}}})";
  PromotionContainer::shared().setDatabase(cloud::Database::create(
      {.cacheFolder = (home / "db").string(), .mirrorDocument = (home / "database.json").string()}));
  core::UserDefaults::standard().setInteger("TotalApplicationLaunched", 1);
  // Has to be set before home is created and reads its promotions, so that they come through the
  // carousel source.
  PromotionSource::setShared(std::make_shared<CarouselPromotionSource>());
  auto homeScreen = std::make_shared<AllProjectViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(homeScreen);
  makeWindow(navigation);
  idle();
  // The launch video ends and the configuration answers: home's tasks read the promotions.
  homeScreen->playerReachEnd();
  config->answerFetch(RemoteConfigFetchStatus::Success);
  idle();
  advance(0.3);
  idle();
  auto viewer = std::dynamic_pointer_cast<DynamicContentViewer>(homeScreen->contentViewer.lock());
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->superview(), homeScreen->viewPromotionContainer.lock().get());
  auto view = viewer->collectionView.lock();
  EXPECT_EQ(view->arrDataSource.size(), 2u);
  EXPECT_FALSE(view->autoScrollingEnable);
  EXPECT_EQ(view->arrDataSource[0]->title, "First");

  // The first card's image arrives: its indicator stops and hides.
  std::vector<uint8_t> rgba(64 * 32 * 4);
  // Each pixel takes four bytes, so i / 4 is the pixel number and its remainder by 64 the column.
  // Green runs from 90 to 90 + 63 * 2 = 216, which stays within a byte and gives a visible
  // gradient.
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 40;
    rgba[i + 1] = uint8_t(90 + (i / 4) % 64 * 2);
    rgba[i + 2] = 200;
    rgba[i + 3] = 255;
  }
  auto png = ui::Image::fromRGBA(64, 32, rgba.data())->pngData();
  // The cards were first shown without an answer for this link, so the strip is reloaded
  // afterwards to configure its cells again and let the image come in.
  imageClient->setAnswer("https://img.test/a.png", {200, std::string(png.begin(), png.end())});
  view->reloadData();
  view->layoutIfNeeded();
  idle();
  auto first = std::static_pointer_cast<DynamicContentCollectionViewCell>(view->cellForItemAtIndexPath({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->imgView.lock()->image());
  EXPECT_TRUE(first->contentView()->viewWithTag(DynamicContentCollectionViewCell::kIndicatorTag)->isHidden());
  advance(0.3);  // past the fade-in
  // Writes a picture only when the environment variable names a folder; the test's result does not
  // depend on it.
  if (const char* out = std::getenv("SONVELLE_SNAPSHOT_DIR")) window->writePNG(std::string(out) + "/carousel.png");
}

}  // namespace
}  // namespace sonvelle

namespace sonvelle {
namespace {

class AsynchImageTest : public testing::ShellTest {};

// Takes one image link through naming, download, cache and cropping. The client's request count at
// the end shows where the second read came from.
TEST_F(AsynchImageTest, CachesDownloadsByAStableNameAndCropsToCover) {
  // FNV-1a of the link text: the same name in every run.
  EXPECT_EQ(AsynchImage::getUniqueName("https://img.test/a.PNG"), AsynchImage::getUniqueName("https://img.test/a.PNG"));
  // The extension keeps its capitals, and the cached file's format follows from it.
  EXPECT_TRUE(AsynchImage::getUniqueName("https://img.test/a.PNG").ends_with(".PNG"));
  EXPECT_NE(AsynchImage::getUniqueName("https://img.test/a.png"), AsynchImage::getUniqueName("https://img.test/b.png"));

  auto client = std::make_shared<net::RecordingHTTPClient>();
  std::vector<uint8_t> rgba(40 * 20 * 4, 180);
  auto png = ui::Image::fromRGBA(40, 20, rgba.data())->pngData();
  client->setAnswer("https://img.test/a.PNG", {200, std::string(png.begin(), png.end())});
  auto image = AsynchImage::initWithLink("https://img.test/a.PNG", client);
  int answers = 0;
  std::shared_ptr<ui::Image> got;
  image->asynchFetchOnQueue(nullptr, true, [&](std::shared_ptr<ui::Image> i) {
    ++answers;
    got = i;
  });
  // Asked while the first fetch is still pending, this call is dropped and its callback never
  // runs, so the count stays at one.
  image->asynchFetchOnQueue(nullptr, true, [&](std::shared_ptr<ui::Image>) { ++answers; });  // one at a time
  idle();
  EXPECT_EQ(answers, 1);
  ASSERT_TRUE(got);
  std::string cached = AsynchImage::getImagePath(AsynchImage::getUniqueName("https://img.test/a.PNG"));
  ASSERT_TRUE(std::filesystem::exists(cached));
  auto bytes = core::readFile(cached).value_or("");
  // Decoding the file's bytes shows that a complete image was stored and not merely that a file
  // exists.
  EXPECT_TRUE(net::decodeImage(core::Data(bytes.begin(), bytes.end())));  // PNG, by the link's extension
  // A second record reads the cache file, not the network.
  auto again = AsynchImage::initWithLink("https://img.test/a.PNG", client);
  again->asynchFetchOnQueue(nullptr, true, [&](std::shared_ptr<ui::Image> i) { got = i; });
  idle();
  EXPECT_TRUE(got);
  // Two records with the same link made one request between them, because they share the file name
  // derived from the link.
  EXPECT_EQ(client->requests().size(), 1u);

  // To cover 10 by 10, the 40 by 20 image shrinks by half to 20 by 10, and the surplus width is
  // then cut off.
  auto cover = AsynchImage::imageByScalingAndCropping({10, 10}, got);
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->pixelWidth(), 10);
}

}  // namespace
}  // namespace sonvelle
