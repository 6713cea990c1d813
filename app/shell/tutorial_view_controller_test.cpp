/*
 * Drives the tutorial screen through a real storyboard lookup and presentation, against a
 * temporary bundle filled with generated clips. Each test adds its clips first, since the screen
 * reads the folder as it is built, then calls present() and imitates swipes with restOn(). Time
 * moves through advance() and queued work through idle(), so slides and dismissals are checked at
 * chosen moments. When SONVELLE_SNAPSHOT_DIR is set, the first test writes a picture instead of
 * checking values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell/shell_test_fixture.h"
#include "app/shell/tutorial_view_controller.h"
#include "testsupport/media_fixtures.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;

// Counts calls rather than noting a flag, so a dismissal reported twice would fail the test too.
class RecordingTutorialDelegate : public TutorialDelegate {
public:
  void dismissTutorialViewController() override { ++dismissals; }
  int dismissals = 0;
};

class Tutorial : public testing::ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Must be read before setBundle replaces it: TearDown restores it, and addClips looks for the
    // shipped clips under it.
    previousBundle = core::Paths::bundle();
    bundle = home / "bundle";
    // Names listed out of title order on purpose: the screen sorts them.
    fs::create_directories(bundle / "sonvelle" / "TutorialVideo.bundle");
    core::Paths::setBundle(bundle.string());
  }
  void TearDown() override {
    // The presenter goes first, so the screens it holds are released while the temporary bundle is
    // still the current one.
    presenter.reset();
    core::Paths::setBundle(previousBundle);
    ShellTest::TearDown();
  }
  // Fills the bundle with `count` copies of one small clip; in snapshot mode with shipped clips
  // present, `count` is ignored. Keep it at 9 or below, because the leading "0" is fixed: 10 would
  // give "010_page.mp4", which sorts ahead of "01_page.mp4".
  void addClips(int count) {
    // For a look at the screen: the program's own clips when asked for a snapshot.
    fs::path shipped = fs::path(previousBundle) / "sonvelle" / "TutorialVideo.bundle";
    if (std::getenv("SONVELLE_SNAPSHOT_DIR") && fs::exists(shipped)) {
      for (const auto& e : fs::directory_iterator(shipped))
        fs::copy_file(e.path(), bundle / "sonvelle" / "TutorialVideo.bundle" / e.path().filename());
      return;
    }
    std::string clip = testsupport::indexClip("tutorial-page.mp4", {.width = 64, .height = 64, .frames = 60});
    // Counts down, so with 3 the files are made as 03, 02, 01 and creation order can't pass for
    // sorted order.
    for (int i = count; i >= 1; --i)
      fs::copy_file(clip, bundle / "sonvelle" / "TutorialVideo.bundle" / ("0" + std::to_string(i) + "_page.mp4"));
  }
  // Shows the screen in a fresh window and returns it after pending work has run. The delegate and
  // source are set before presentation, as the view callbacks may already need them. The screen
  // keeps the delegate weakly, so the caller must hold its own reference.
  std::shared_ptr<TutorialViewController> present(std::shared_ptr<TutorialDelegate> delegate = nullptr) {
    presenter = std::make_shared<ui::ViewController>();
    makeWindow(presenter);
    auto tutorial = std::dynamic_pointer_cast<TutorialViewController>(
        AppStoryboard::storyboard("Main")->viewControllerByStoryboardID("TutorialViewController"));
    EXPECT_TRUE(tutorial);
    // Set as the editor does: knowing the screen only through its storyboard identifier.
    if (auto* screen = dynamic_cast<TutorialScreen*>(tutorial.get())) screen->setDelegate(delegate);
    tutorial->setStrSource("Button");
    presenter->presentViewController(tutorial, false);
    idle();
    return tutorial;
  }
  // A swipe that comes to rest on `page`.
  static void restOn(TutorialViewController& t, int64_t page) {
    auto scroll = t.viewScroll.lock();
    // Page offsets are whole widths: on a 400-point scroll view page 2 sits at x = 800. Moving the
    // offset from code is no swipe, so the end callback is called by hand.
    scroll->setContentOffset({scroll->bounds().width() * double(page), 0});
    t.scrollViewDidEndDecelerating(*scroll);
  }
  std::vector<std::string> texts(TutorialViewController& t) {
    std::vector<std::string> out;
    // Labels come out in the order they were added to the scroll view, so comparing the list
    // checks their order as well as their words.
    for (const auto& v : t.viewScroll.lock()->subviews())
      if (auto l = std::dynamic_pointer_cast<ui::Label>(v)) out.push_back(l->text());
    return out;
  }
  std::string previousBundle;
  fs::path bundle;
  std::shared_ptr<ui::ViewController> presenter;
};

TEST_F(Tutorial, PagesTakeTheirTitlesInTurn) {
  addClips(4);
  auto t = present();
  // The checks below rely on four generated names, which the shipped clips need not have, so
  // snapshot mode returns early.
  if (std::getenv("SONVELLE_SNAPSHOT_DIR")) {
    advance(1.2);
    idle();
    window->writePNG(std::string(std::getenv("SONVELLE_SNAPSHOT_DIR")) + "/tutorial.png");
    return;
  }
  EXPECT_EQ(t->arrFiles, (std::vector<std::string>{"01_page.mp4", "02_page.mp4", "03_page.mp4", "04_page.mp4"}));
  // Four pages share three titles: the fourth page, index 3, comes round to the first title again.
  EXPECT_EQ(texts(*t), (std::vector<std::string>{
                           "Repositioning Tracks", "Hold & drag to reposition tracks.", "Swipe left to continue.",
                           "Trim Audio", "Tap to trim, loop, fade in & fade out audio.", "Trim Video",
                           "Tap to trim video & control volume.", "Repositioning Tracks", "Swipe left to continue."}));
  auto scroll = t->viewScroll.lock();
  EXPECT_EQ(scroll->contentSize().width, scroll->bounds().width() * 4);
  EXPECT_EQ(t->pcPageControl.lock()->numberOfPages, 4);
  // Phone geometry: the clip area is W x W below 120 points; stills at 1.0 s.
  EXPECT_EQ(t->playBackView->frame(), core::Rect::make(0, 120, scroll->bounds().width(), scroll->bounds().width()));
  EXPECT_TRUE(t->viewImage->image());
  EXPECT_EQ(findEvent("Screen")->parameters->at("NAME"), "tutorial");
}

TEST_F(Tutorial, SwipingChangesTheClipOnlyForANewPageAndAlwaysEmptiesCaches) {
  addClips(3);
  auto t = present();
  // Holding the old item keeps it alive, so a new item can't reuse its address and look equal in
  // the comparisons below.
  auto firstItem = t->avPlayerItem;
  auto player = t->avPlayer;
  auto stray = fs::path(core::Paths::caches()) / "stray";
  // A folder with a file in it shows that clearing goes below the top level of Caches.
  fs::create_directories(stray);
  std::ofstream(stray / "x.bin") << "x";
  restOn(*t, 0);  // back on the same page
  EXPECT_EQ(t->avPlayerItem, firstItem);
  EXPECT_EQ(eventCount("Feature_used"), 0u);
  EXPECT_FALSE(fs::exists(stray));
  restOn(*t, 1);
  EXPECT_NE(t->avPlayerItem, firstItem);
  EXPECT_EQ(t->avPlayer, player);  // one player, its item replaced
  EXPECT_EQ(eventCount("Feature_used"), 1u);
  EXPECT_EQ(t->pcPageControl.lock()->currentPage, 1);
  EXPECT_EQ(t->playBackView->frame().origin.x, t->viewScroll.lock()->bounds().width());
}

TEST_F(Tutorial, TheLastPageShowsTheStartButton) {
  addClips(3);
  auto t = present();
  auto start = t->btnStart.lock();
  // Measured up front because both resting places derive from it: height minus the button's own
  // height when shown, the full height when hidden.
  double parentHeight = start->superview()->bounds().height();
  EXPECT_TRUE(start->isHidden());
  restOn(*t, 2);
  EXPECT_FALSE(start->isHidden());
  advance(0.4);
  EXPECT_EQ(start->frame().origin.y, parentHeight - start->frame().height());
  restOn(*t, 1);
  EXPECT_FALSE(start->isHidden());  // hides once the slide has ended
  // Slightly longer than the wait for the upward slide, so the completion that hides the button
  // has run.
  advance(0.41);
  EXPECT_TRUE(start->isHidden());
  EXPECT_EQ(start->frame().origin.y, parentHeight);
}

TEST_F(Tutorial, CloseAndStartBothDismissOnlyStartIsLetsStart) {
  addClips(3);
  for (bool useStart : {false, true}) {
    auto delegate = std::make_shared<RecordingTutorialDelegate>();
    auto t = present(delegate);
    // Presenting logs events of its own, and the second pass would otherwise still hold the first
    // pass's "Clicked" with "close".
    analytics->events.clear();
    t->btnStartPressed(*(useStart ? t->btnStart.lock() : t->btnClose.lock()));
    advance(1);
    idle();
    EXPECT_FALSE(presenter->presentedViewController());
    EXPECT_EQ(delegate->dismissals, 1);
    EXPECT_EQ(findEvent("Clicked")->parameters->at("button_name"), useStart ? "lets_start" : "close");
  }
}

// SetUp makes the clip folder but leaves it empty, so this covers a screen with no files, no
// player and no delegate that must still close.
TEST_F(Tutorial, NoClipsShowNoPages) {
  auto t = present();
  EXPECT_TRUE(t->arrFiles.empty());
  EXPECT_FALSE(t->avPlayer);
  t->btnStartPressed(*t->btnClose.lock());  // closes without a delegate
  advance(1);
  EXPECT_FALSE(presenter->presentedViewController());
}

}  // namespace
}  // namespace sonvelle
