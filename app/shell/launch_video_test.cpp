// The launch video on the virtual clock with short generated clips.
#include <filesystem>

#include "app/shell/shell_test_fixture.h"
#include "app/shell/video_launch_screen_vc.h"
#include "testsupport/media_fixtures.h"

namespace {

using namespace sonvelle;

// Counts the reports that the launch video is over, so a test can tell a missing report from a
// repeated one.
class RecordingLaunchDelegate : public ViewControllerProtocol {
public:
  void playerReachEnd() override { ++ends; }
  int ends = 0;
};

// Points the app's bundle at a temporary folder, so each test decides which clips exist. Clips
// have to be installed before show(), which loads the screen.
class LaunchVideo : public sonvelle::testing::ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The bundle path is shared by the whole process; it is kept here so that TearDown can put it
    // back.
    previousBundle = core::Paths::bundle();
    std::filesystem::create_directories(bundle.path() / "sonvelle");
    core::Paths::setBundle(bundle.str());
  }
  void TearDown() override {
    // The screen goes first, while the fixture and the clip folder it was using are still in
    // place.
    launch.reset();
    ShellTest::TearDown();
    core::Paths::setBundle(previousBundle);
  }
  // Half-second clips (15 frames at 30 fps) under the phone's names.
  void installClips(bool withMain = true, bool withLoop = true) {
    testsupport::ClipOptions options;
    options.frames = 15;
    std::string clip = testsupport::indexClip("launch-clip.mp4", options);
    if (withMain) std::filesystem::copy_file(clip, bundle.path() / "sonvelle/splash_video_main.mp4");
    if (withLoop) std::filesystem::copy_file(clip, bundle.path() / "sonvelle/splash_video_loop.mp4");
  }
  void show() {
    launch = std::dynamic_pointer_cast<VideoLaunchScreenVC>(AppStoryboard::storyboard(VideoLaunchScreenVC::kStoryboard)
                                                                ->viewControllerByStoryboardID("VideoLaunchScreenVC"));
    ASSERT_TRUE(launch);
    delegate = std::make_shared<RecordingLaunchDelegate>();
    // Set before the window shows the screen, so that even an end reported straight away, as with
    // a missing clip, is counted.
    launch->viewCtrlDelegate = delegate;
    makeWindow(launch);
    idle();
  }
  testsupport::TempDir bundle{"sonvelle-launch-bundle"};
  std::string previousBundle;
  std::shared_ptr<VideoLaunchScreenVC> launch;
  std::shared_ptr<RecordingLaunchDelegate> delegate;
};

// Follows the whole sequence on clips of 0.5 s: still image, main clip, cross-fade, loop. The
// clock stands at 0.17 s when the still has gone, at 0.67 s when the main clip has ended and at
// 1.27 s when the cross-fade is over.
TEST_F(LaunchVideo, StillFadesAtTheFirstTickThenTheLoopTakesOverAndRewinds) {
  installClips();
  show();
  auto main = launch->videoPlayerMain.lock();
  auto loop = launch->videoPlayerLoop.lock();
  auto still = launch->imgVideoFirstFrame.lock();
  ASSERT_TRUE(main && loop && still);
  EXPECT_TRUE(main->isPlayerActive);
  EXPECT_FALSE(loop->isPlayerActive);
  EXPECT_TRUE(loop->isHidden());
  EXPECT_FALSE(still->isHidden());
  advance(0.02);  // the first tick above 0 starts the fade
  idle();
  advance(0.15);
  EXPECT_TRUE(still->isHidden());

  advance(0.5);  // the main clip ends (0.5 s)
  idle();
  EXPECT_EQ(delegate->ends, 1);
  EXPECT_FALSE(loop->isHidden());
  EXPECT_FALSE(main->isPlayerActive);
  advance(0.6);  // the 0.5 s cross-fade, then the loop plays and the main player is cleared
  idle();
  // The local pointer above still holds the player, so here it is the missing superview that shows
  // it was removed.
  EXPECT_TRUE(launch->videoPlayerMain.expired() || !launch->videoPlayerMain.lock()->superview());
  EXPECT_TRUE(loop->isPlayerActive);
  // At every end the loop rewinds and plays on.
  int rewinds = 0;
  double last = loop->getCurrentTime().seconds();
  // 60 steps of 0.02 s make 1.2 s, enough for a 0.5 s clip to end twice. A time lower than the one
  // before marks a rewind.
  for (int step = 0; step < 60; ++step) {
    advance(0.02);
    idle();
    double time = loop->getCurrentTime().seconds();
    rewinds += time < last;
    last = time;
    EXPECT_TRUE(loop->isPlayerActive) << step;
  }
  EXPECT_GE(rewinds, 2);
  // Ends of the loop must not reach the delegate, or start-up would be set off again at every
  // round.
  EXPECT_EQ(delegate->ends, 1);
}

// The loop player is checked as well, though at 0.1 s the main clip is still running: both pause
// and resume with the app, whichever is on screen.
TEST_F(LaunchVideo, InactiveAppPausesBothAndShowsStills) {
  installClips();
  show();
  auto main = launch->videoPlayerMain.lock();
  auto loop = launch->videoPlayerLoop.lock();
  advance(0.1);
  idle();
  ui::Application::shared().finishLaunching();
  ui::Application::shared().resignActive();
  for (auto* player : {main.get(), loop.get()}) {
    EXPECT_FALSE(player->isPlayerActive);
    ASSERT_TRUE(player->imgViewPlayerCurrentFrame);
    EXPECT_FALSE(player->imgViewPlayerCurrentFrame->isHidden());
  }
  // Asked of the main player only, as it is the one that has been playing.
  EXPECT_TRUE(main->imgPlayerSnapshot);  // a still of the frame it stopped on
  ui::Application::shared().becomeActive();
  for (auto* player : {main.get(), loop.get()}) {
    EXPECT_TRUE(player->isPlayerActive);
    EXPECT_TRUE(player->imgViewPlayerCurrentFrame->isHidden());
  }
}

TEST_F(LaunchVideo, MissingMainClipCountsAsEnded) {
  installClips(false);
  show();
  advance(0.1);
  idle();
  EXPECT_EQ(delegate->ends, 1);  // start-up goes on instead of waiting for ever
  // The end must come from the failed clip and not from a normal finish, which the captured log
  // line shows.
  EXPECT_NE(std::find_if(logLines.begin(), logLines.end(),
                         [](const std::string& l) { return l.starts_with("Player item failed"); }),
            logLines.end());
}

// The main clip is over by 0.6 s and the cross-fade by 1.2 s, which is when the missing loop would
// begin. The single log line shows the failure was handled once, and the single end that the
// loop's failure isn't reported as another end of the main clip.
TEST_F(LaunchVideo, MissingLoopClipIsNotReplayedForEver) {
  installClips(true, false);
  show();
  advance(0.6);  // the main clip ends
  idle();
  advance(0.6);  // the cross-fade: the loop would start now
  idle();        // returns: nothing replays the failed loop at the same instant
  EXPECT_EQ(delegate->ends, 1);
  EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "The loop clip cannot play; the launch screen stays still"),
            1);
}

// The names follow the device profile at the time of the call, so switching back to the phone
// changes the answer at once.
TEST_F(LaunchVideo, PadLoadsItsOwnClips) {
  ui::Device::current().setProfile(ui::DeviceProfile::pad());
  EXPECT_EQ(VideoLaunchScreenVC::getMainSplashVideoName(), "splash_video_main_ipad");
  EXPECT_EQ(VideoLaunchScreenVC::getLoopSplashVideoName(), "splash_video_loop_ipad");
  // The device object is shared, so the test also leaves it on the phone profile.
  ui::Device::current().setProfile(ui::DeviceProfile::phone());
  EXPECT_EQ(VideoLaunchScreenVC::getMainSplashVideoName(), "splash_video_main");
}

}  // namespace
