/*
 * Drives a PlayerView through real loads, seeks, taps and clock steps, and checks what its labels,
 * bar, button, still and delegate show. Each fixture test starts with a fresh view in a 320 by 480
 * container, loads a generated clip through load(), then alternates idle() and advance() to let
 * queued work and timed steps run before it looks at the result. Delegate calls are recorded as
 * text together with the player's rate at that moment, so the order of notice and rate change can
 * be read from a plain list.
 */
#include "app/services/player_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/media/shared_audio_output.h"
#include "testsupport/frame_index.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"
#include "platform/ui/test_support.h"

namespace sonvelle {
namespace {

namespace fixtures = testsupport;

// Notes each call in order. The two "will" methods read the rate through player without a null
// check, so a test must go through load() before it plays.
struct RecordingDelegate : ViewControllerProtocol {
  std::vector<std::string> calls;
  std::shared_ptr<media::Player> player;  // its rate when told
  void playerWillPlay() override { calls.push_back("willPlay rate " + std::to_string(int(player->rate()))); }
  void playerWillPause() override { calls.push_back("willPause rate " + std::to_string(int(player->rate()))); }
  void playerReachEnd() override { calls.push_back("reachEnd"); }
  void appDidBecomeActive() override { calls.push_back("active"); }
};

class PlayerViewTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    media::SharedAudioOutput::shared().resetForTesting();
    media::SharedAudioOutput::shared().setOutput(std::make_shared<media::NullAudioOutput>());
    container = std::make_shared<ui::View>(core::Rect{0, 0, 320, 480});
    view = std::make_shared<PlayerView>(core::Rect{0, 0, 320, 180});
    container->addSubview(view);
    view->awakeFromNib();
    // The labels start fully transparent, so an opacity of 1 in a later check proves that the view
    // revealed them.
    for (auto* label : {&start, &end}) {
      *label = std::make_shared<MRTimeLabel>();
      (*label)->layer()->setOpacity(0);
      container->addSubview(*label);
    }
    background = std::make_shared<ui::View>(core::Rect{0, 190, 200, 4});
    foreground = std::make_shared<ui::View>(core::Rect{0, 190, 0, 4});
    button = std::make_shared<ui::Button>();
    for (auto v : {background, foreground, std::static_pointer_cast<ui::View>(button)}) container->addSubview(v);
    // The view holds these, and the delegate, only through weak pointers; the fixture's own
    // members keep them alive for the test.
    view->lblSeekTimeStart = start;
    view->lblSeekTimeEnd = end;
    view->progressBackgroundView = background;
    view->progressForgroundView = foreground;
    view->playButton = button;
    view->viewCtrlDelegate = delegate;
  }
  void TearDown() override {
    // The item leaves the player while the view and the audio output set up for the test are still
    // in place.
    view->removeCurrentPlayerItemFromPlayer();
    UITest::TearDown();
    media::SharedAudioOutput::shared().resetForTesting();
  }
  void load(const std::string& path, bool setPlayer = true) {
    view->setupWith(media::Asset::assetWithPath(path), setPlayer);
    // Loading gives the view another avPlayer, even with setPlayer false, so the recorder must be
    // pointed at the current one after every load.
    delegate->player = view->avPlayer;
  }
  static std::string clip30() { return fixtures::indexClip("idx30", {}); }

  std::shared_ptr<ui::View> container, background, foreground;
  std::shared_ptr<PlayerView> view;
  std::shared_ptr<MRTimeLabel> start, end;
  std::shared_ptr<ui::Button> button;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST(MRTimeLabel, ShowsMinutesAndSecondsAndHoursFromAnHourOn) {
  struct Case {
    int seconds;
    // 3599 and 3600 sit on either side of the switch to three fields; 3725 is 3600 + 2 * 60 + 5,
    // hence "01:02:05".
    const char* text;
  } cases[] = {{0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {3599, "59:59"}, {3600, "01:00:00"}, {3725, "01:02:05"}};
  MRTimeLabel label;
  for (const auto& c : cases) {
    label.updateTimeLabel(c.seconds);
    EXPECT_EQ(label.text(), c.text) << c.seconds;
  }
}

// The same playAction() toggles between play and pause, and the button is visible only while
// paused.
TEST_F(PlayerViewTest, TapsTellTheDelegateFirstAndTheEndRewindsAndPauses) {
  load(clip30());
  idle();
  view->playAction();
  EXPECT_TRUE(view->isPlayerActive);
  EXPECT_TRUE(button->isHidden());
  advance(0.5);
  view->playAction();
  EXPECT_FALSE(button->isHidden());
  // Rate 0 at "willPlay" and 1 at "willPause" show that the delegate hears of the change before
  // the player's rate moves.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willPlay rate 0", "willPause rate 1"}));

  delegate->calls.clear();
  view->playAction();
  // Playback resumes from 0.5 s, so 0.6 s more makes 1.1 s.
  advance(0.6);  // past the 1 s end
  idle();
  // Reaching the end pauses the view without a "willPause" entry; "reachEnd" stands in its place.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willPlay rate 0", "reachEnd"}));
  EXPECT_FALSE(view->isPlayerActive);
  EXPECT_FALSE(button->isHidden());
  EXPECT_EQ(view->getCurrentTime(), core::Time::zero());
  EXPECT_EQ(foreground->frame().size.width, 0.0);
  EXPECT_EQ(start->text(), "00:00");
}

TEST_F(PlayerViewTest, ProgressFollowsTheObserverWithItsGuards) {
  fixtures::ClipOptions o;
  o.frames = 120;
  o.fps = 1;  // a 120 s item
  load(fixtures::indexClip("long120", o));
  idle();
  view->seekTime(core::Time::make(30, 1));
  idle();  // the seek's tick
  EXPECT_EQ(start->text(), "00:30");
  EXPECT_EQ(end->text(), "02:00");
  // 30 s of 120 s is a quarter of the 200 point background bar.
  EXPECT_DOUBLE_EQ(foreground->frame().size.width, 50.0);
  EXPECT_EQ(start->layer()->opacity(), 1.0);
  // Zero and NaN durations leave labels and bar alone.
  view->updateProgressWithCurrentTime(10, std::nan(""));
  // The start label still follows the current time of 10 s; the end label and the bar, which need
  // a usable duration, keep their earlier values.
  EXPECT_EQ(start->text(), "00:10");
  EXPECT_EQ(end->text(), "02:00");
  EXPECT_DOUBLE_EQ(foreground->frame().size.width, 50.0);
}

TEST_F(PlayerViewTest, LoadingKeepsOneObserverAndWithNoTheLayerKeepsItsPlayer) {
  load(clip30());
  auto first = view->avPlayer;
  load(clip30());
  // The time observer must come off the old player before the new one gets its own, or two players
  // would drive the same labels.
  EXPECT_EQ(first->timeObserverCount(), 0u);
  EXPECT_EQ(view->avPlayer->timeObserverCount(), 1u);
  auto shown = view->player();
  EXPECT_EQ(shown, view->avPlayer);

  fixtures::ClipOptions o;
  o.frames = 120;
  o.fps = 1;
  // With setPlayer false the view gets a new avPlayer while the layer goes on showing the earlier
  // one.
  load(fixtures::indexClip("long120", o), false);
  EXPECT_EQ(view->player(), shown);  // the old picture stays
  EXPECT_NE(view->avPlayer, shown);
  view->seekTime(core::Time::make(75, 1));
  idle();
  EXPECT_EQ(start->text(), "01:15");  // the new player drives the labels
  EXPECT_EQ(shown->timeObserverCount(), 0u);
  EXPECT_EQ(view->avPlayer->timeObserverCount(), 1u);
}

TEST_F(PlayerViewTest, TransformDropsItsTranslation) {
  view->setPlayerTransform(
      core::AffineTransform::makeRotation(std::numbers::pi / 2).concat(core::AffineTransform::makeTranslation(40, 70)));
  // A quarter turn has b = 1 and c = -1. The rotation survives to within rounding, while the 40
  // and 70 of the translation become exactly zero.
  auto t = view->transform();
  EXPECT_NEAR(t.b, 1.0, 1e-12);
  EXPECT_NEAR(t.c, -1.0, 1e-12);
  EXPECT_EQ(t.tx, 0.0);
  EXPECT_EQ(t.ty, 0.0);
}

TEST_F(PlayerViewTest, StillFadesWhenTheItemIsReadyAndGoesAfterThreeSecondsWhenItNeverIs) {
  load(clip30());
  idle();
  view->seekTime(core::Time::make(1, 2));
  idle();
  view->createCurrentPlayerSnapshot();
  ASSERT_TRUE(view->imgPlayerSnapshot);
  auto frame = view->avPlayerItemVideoOutput->copyPixelBufferForItemTime(core::Time::make(1, 2));
  ASSERT_TRUE(frame);
  // Half a second into a clip of 30 frames lasting 1 s is frame 15.
  EXPECT_EQ(fixtures::frameIndexOf(*frame), 15);
  EXPECT_NEAR(view->imgPlayerSnapshot->pixel(10, 10).red * 255, frame->pixelAt(10, 10)[2], 0.5);
  // The still is a sibling of the player view, placed last in the container so that it covers it.
  EXPECT_EQ(view->imgViewPlayerSnapshot->superview(), container.get());
  EXPECT_EQ(container->subviews().back(), view->imgViewPlayerSnapshot);

  load(clip30());  // ready once its first frame is composed, then a 0.5 s fade
  idle();
  // One idle() is not enough for readiness; it comes during the next clock step.
  EXPECT_FALSE(view->getIsPLayerItemReadyForPlay());
  advance(0.5);
  idle();
  EXPECT_TRUE(view->getIsPLayerItemReadyForPlay());
  EXPECT_EQ(view->imgViewPlayerSnapshot->superview(), nullptr);

  view->createCurrentPlayerSnapshot();
  load((testsupport::processDir() / "missing.mp4").string());  // never ready
  view->createCurrentPlayerSnapshot();
  // An item that never loads gives no frame, so the cover is plain black instead of an image.
  EXPECT_FALSE(view->imgPlayerSnapshot);
  EXPECT_EQ(view->imgViewPlayerSnapshot->backgroundColor(), ui::Color::blackColor());
  // 29 steps of 0.1 s reach 2.9 s, just short of the limit; the 0.2 s after the loop takes the
  // clock to 3.1 s.
  for (int i = 0; i < 29; ++i) {
    advance(0.1);
    idle();
  }
  EXPECT_EQ(view->imgViewPlayerSnapshot->superview(), container.get());
  advance(0.2);
  idle();
  EXPECT_EQ(view->imgViewPlayerSnapshot->superview(), nullptr);
  // Giving up also sets the ready flag, so a true value does not prove that the item can play.
  EXPECT_TRUE(view->getIsPLayerItemReadyForPlay());
}

}  // namespace
}  // namespace sonvelle
