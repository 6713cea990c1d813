/*
 * Exercises the preview screen with a solid-colour still, a counter in place of the real player
 * set-up and a delegate that records its calls. The tests move the simulated clock by hand, so the
 * fade can be checked before and after its end without waiting. They cover layout and playback,
 * the lifetime of the actions, and the status bar on two device profiles.
 */
#include "app/shell/mrw_project_previewing_vc.h"

#include <gtest/gtest.h>

#include "platform/ui/test_support.h"

namespace sonvelle {
namespace {

class RecordingPreviewDelegate : public MRWProjectPreviewingVCDelegate {
public:
  void editPreviewedProject() override { calls.push_back("edit"); }
  void deletePreviewedProject() override { calls.push_back("delete"); }
  std::vector<std::string> calls;
};

class ProjectPeekTest : public ui::testing::UITest {
protected:
  std::shared_ptr<MRWProjectPreviewingVC> makePeek() {
    auto peek = MRWProjectPreviewingVC::make();
    peek->imgVideoThumbnail = ui::Image::filled(32, 18, ui::Color::redColor());
    // Counts the calls instead of loading media, which lets a test check that set-up ran exactly
    // once.
    peek->createPlayer = [this](PlayerView&) { ++playersCreated; };
    peek->pPreviewDelegate = delegate;
    return peek;
  }
  int playersCreated = 0;
  std::shared_ptr<RecordingPreviewDelegate> delegate = std::make_shared<RecordingPreviewDelegate>();
};

TEST_F(ProjectPeekTest, SquarePlayerAcrossTheScreenWithTheThumbnailFadingOnAppearance) {
  auto peek = makePeek();
  makeWindow(peek);
  auto player = peek->videoPlayer.lock();
  auto thumbnail = peek->imgViewVideoThumbnail.lock();
  ASSERT_TRUE(player && thumbnail);
  EXPECT_EQ(playersCreated, 1);
  // On the 375 by 667 test screen this is a 375-point square starting at y = 146.
  EXPECT_EQ(player->frame(), (core::Rect{0, (667 - 375) / 2.0, 375, 375}));
  EXPECT_EQ(thumbnail->frame(), player->frame());
  EXPECT_EQ(thumbnail->image(), peek->imgVideoThumbnail);
  EXPECT_EQ(player->viewCtrlDelegate.lock(), peek);

  idle();  // appeared: the video restarts and the still fades out over a second
  EXPECT_TRUE(player->isPlayerActive);
  EXPECT_FALSE(thumbnail->isHidden());
  // Just past the fade's 1.0 second, so its completion has run and hidden the still.
  advance(1.05);
  EXPECT_TRUE(thumbnail->isHidden());

  // The video loops, and restarts when the app comes back.
  for (auto callback : {&MRWProjectPreviewingVC::playerReachEnd, &MRWProjectPreviewingVC::appDidBecomeActive}) {
    // Playback is stopped first; otherwise the check below would pass even if the callback did
    // nothing.
    player->makePlayerDeactive();
    ((*peek).*callback)();
    EXPECT_TRUE(player->isPlayerActive);
  }
}

TEST_F(ProjectPeekTest, ActionsReachTheDelegateOnlyWhileTheScreenExists) {
  auto peek = makePeek();
  peek->loadViewIfNeeded();
  auto actions = peek->previewActionItems();
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].title, "Edit");
  EXPECT_EQ(actions[1].title, "Delete");
  actions[0].handler();
  actions[1].handler();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"edit", "delete"}));

  // This drops the test's reference to the screen while the fixture still holds the delegate. The
  // count staying at 2 therefore shows that the handlers stop because the screen is gone, not
  // because the delegate is.
  peek.reset();
  actions[0].handler();
  actions[1].handler();
  EXPECT_EQ(delegate->calls.size(), 2u);
}

TEST_F(ProjectPeekTest, StatusBarStaysOnlyOnANotchPhone) {
  auto peek = makePeek();
  makeWindow(peek);
  EXPECT_TRUE(peek->prefersStatusBarHidden());
  EXPECT_EQ(peek->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);
  ui::Device::current().setProfile(ui::DeviceProfile::notchPhone());
  makeWindow(peek);
  EXPECT_FALSE(peek->prefersStatusBarHidden());
}

}  // namespace
}  // namespace sonvelle
