// The editor's onboarding hints and tutorial button, driven with touches on the virtual clock.
#include <gtest/gtest.h>

#include "app/editor/editor_test_fixture.h"
#include "platform/core/user_defaults.h"
#include "platform/ui/storyboard.h"
#include "testsupport/media_fixtures.h"

namespace sonvelle {
namespace {

// Checks which hint appears, when it appears and what a touch does to it, and that the tutorial
// button presents the right screen. Each test sets the "shown" flags, opens a clip or adds tracks,
// moves the virtual clock and then reads the hint number off the editor's views. The flags and the
// storyboard registry are reached through shared objects, so SetUp clears the first and TearDown
// the second. Time passes in steps chosen around the one-second delay and the half-second fade.
constexpr const auto& kHintKeys = ViewController::kOnBoardShownKeys;

// Stands for the shell's tutorial screen: registered the way the shell registers it.
class FakeTutorial : public ui::ViewController, public TutorialScreen {
public:
  explicit FakeTutorial(std::string id) : identifier(std::move(id)) {}
  void setStrSource(std::string) override {}
  // Kept weakly, so the test can lock it only while something else owns the editor.
  void setDelegate(std::weak_ptr<TutorialDelegate> d) override { delegate = std::move(d); }
  std::string identifier;
  std::weak_ptr<TutorialDelegate> delegate;
};

class EditorOnboarding : public EditorScreenFixture {
protected:
  void SetUp() override {
    EditorScreenFixture::SetUp();
    setSeen(false, false, false);
  }
  void TearDown() override {
    // The registration would otherwise outlast its test and give a tutorial to the one that
    // expects none. Tests that registered nothing pass through here too.
    ui::Storyboard::unregisterStoryboard("Main");
    EditorScreenFixture::TearDown();
  }
  static void setSeen(bool first, bool second, bool third) {
    const bool seen[] = {first, second, third};
    for (int i = 0; i < 3; ++i) core::UserDefaults::standard().setBool(kHintKeys[i], seen[i]);
  }
  // Hints count from 1 and keys from 0, so seen(1) reads the first key.
  static bool seen(int hint) { return core::UserDefaults::standard().boolForKey(kHintKeys[hint - 1]); }
  // The hint on screen (its number), 0 when none.
  static int shownHint(const ViewController& e) {
    // Only the container's hidden flag counts here, so a hint at the very start of its fade is
    // already reported.
    if (!e.isOnBoardShowing()) return 0;
    const std::shared_ptr<ui::View> hints[] = {e.viewOnBoard1, e.viewOnBoard2, e.viewOnBoard3};
    int visible = 0, count = 0;
    for (int i = 0; i < 3; ++i)
      if (!hints[i]->isHidden()) visible = i + 1, ++count;
    // Also guards the helper's own answer: with two hints visible it would return the higher
    // number, and this check fails.
    EXPECT_EQ(count, 1) << "one hint view at a time";
    EXPECT_EQ(e.viewOnBoardContainer->tag(), visible);
    return visible;
  }
  // Converting to nullptr gives window coordinates, which is what window->tap takes.
  core::Point centreOf(const ui::View& v) const { return v.convertPointToView(v.bounds().center(), nullptr); }
  // Once faded in, a touch anywhere closes the hint, over 0.5 s (animations end on a frame).
  // A row added below the fold scrolls into view first, taking no touches meanwhile.
  void tapAway() {
    core::Clock::current().advance(0.6);
    // Gives up after 50 steps of 0.1 seconds, so input that stays blocked ends in a failed
    // expectation and not an endless loop.
    for (int i = 0; i < 50 && ui::Application::shared().isIgnoringInteractionEvents(); ++i)
      core::Clock::current().advance(0.1);
    window->tap({20, 200});
    core::Clock::current().advance(0.6);
  }
  core::URL track(double seconds) {
    // The duration is part of the name, so tones of different lengths do not share a file: 3 gives
    // "tone3.000000.m4a".
    return core::URL::fileURL(copyOf(testsupport::tone("tone" + std::to_string(seconds) + ".m4a", seconds, 440)));
  }
  // Goes through the editor's own entry for new music, so the editor and not the test schedules
  // the hint.
  void addTrack() { editor->setMusicProperty(track(3), 3, std::nullopt); }
};

TEST_F(EditorOnboarding, FirstUseHintComesOneSecondAfterAppearingOnceAndATouchClosesItWithoutActing) {
  // Must be set before openNew, because the appearance inside it reads and clears the request.
  editor->setNeedShowFirstOnBoard(true);
  openNew(testsupport::colourBars("bars10.mp4", 320, 180, 10));  // appears, then 1.0 s passes
  EXPECT_EQ(shownHint(*editor), 1);
  EXPECT_TRUE(seen(1));
  EXPECT_FALSE(editor->needShowFirstOnBoard) << "consumed by the appearance";
  // The hint came up just as openNew returned, so its half-second fade still has to run before
  // alpha reaches 1.
  core::Clock::current().advance(0.5);
  EXPECT_DOUBLE_EQ(editor->viewOnBoardContainer->alpha(), 1);
  // For a person to look at: the hint rings the music button.
  EXPECT_TRUE(window->writePNG("editor-onboard-first.png"));

  // The touch lands on Save, but the hint takes it: nothing is saved.
  window->tap(centreOf(*editor->btnSave));
  EXPECT_EQ(count("Clicked"), 0);
  EXPECT_FALSE(editor->videoExportManager);
  // The hint is reported until its fade out completes, so the clock moves past 0.5 seconds before
  // the check.
  core::Clock::current().advance(0.6);
  EXPECT_EQ(shownHint(*editor), 0);

  // Asked again on a later appearance: already seen.
  editor->setNeedShowFirstOnBoard(true);
  editor->viewWillAppear(false);
  // Twice the delay, so a hint wrongly scheduled by this second appearance would have shown by
  // now.
  core::Clock::current().advance(2);
  EXPECT_EQ(shownHint(*editor), 0);
}

TEST_F(EditorOnboarding, TheHintWaitsOneSecond) {
  editor->setProjectStatus(kProjectNew,
                           std::make_shared<FileMedia>(copyOf(testsupport::colourBars("bars3.mp4", 160, 160, 3))));
  editor->setNeedShowFirstOnBoard(true);
  // The window is set up by hand because openNew already lets a full second pass, which would hide
  // the wait being tested.
  window = std::make_shared<ui::Window>();
  window->setRootViewController(editor);
  window->makeKeyAndVisible();
  core::Clock::current().runUntilIdle();
  core::Clock::current().advance(0.9);
  EXPECT_EQ(shownHint(*editor), 0);
  // 0.9 and 0.1 add up to exactly the delay, so the hint is seen to be absent just before it and
  // present at it.
  core::Clock::current().advance(0.1);
  EXPECT_EQ(shownHint(*editor), 1);
}

// Which hint each of three added tracks brings, from what the user has already seen.
TEST_F(EditorOnboarding, MusicHintsShowEachOnceAndTheThirdOnlyAfterTheSecond) {
  openNew(testsupport::colourBars("bars10.mp4", 320, 180, 10));
  struct Case {
    bool secondSeen, thirdSeen;
    int hints[3];
  };
  // In the first row the tracks bring hint 2, hint 3 and nothing. With the second already seen,
  // hint 3 comes at once; with both seen, none comes.
  const Case cases[] = {{false, false, {2, 3, 0}}, {true, false, {3, 0, 0}}, {true, true, {0, 0, 0}}};
  for (const auto& c : cases) {
    // The same editor serves all three cases, so only the flags change what a new track brings,
    // not how many were added before.
    setSeen(false, c.secondSeen, c.thirdSeen);
    for (int i = 0; i < 3; ++i) {
      addTrack();
      core::Clock::current().advance(0.99);
      EXPECT_EQ(shownHint(*editor), 0) << c.secondSeen << c.thirdSeen << " track " << i;
      core::Clock::current().advance(0.01);
      EXPECT_EQ(shownHint(*editor), c.hints[i]) << c.secondSeen << c.thirdSeen << " track " << i;
      if (c.hints[i] == 2) {
        EXPECT_TRUE(seen(1)) << "the music hint counts as the first one";
        core::Clock::current().advance(0.5);
        EXPECT_TRUE(window->writePNG("editor-onboard-music.png"));
      }
      // Without closing the hint, the next round's check at 0.99 seconds would find it still up
      // instead of 0.
      if (c.hints[i]) tapAway();
    }
    EXPECT_TRUE(seen(2) && seen(3));
  }
}

TEST_F(EditorOnboarding, TwoTracksWithinTheDelayShowTheSecondHintThenTheThird) {
  openNew(testsupport::colourBars("bars10.mp4", 320, 180, 10));
  addTrack();
  // With tracks at 0 and 0.3 seconds, hint 2 is due at 1.0 and hint 3 at 1.3. The second track
  // gets hint 3 because the flag for hint 2 was set when it was scheduled.
  core::Clock::current().advance(0.3);
  addTrack();
  core::Clock::current().advance(0.7);
  EXPECT_EQ(shownHint(*editor), 2);
  core::Clock::current().advance(0.3);
  EXPECT_EQ(shownHint(*editor), 3) << "the later hint replaces the earlier";
  EXPECT_TRUE(seen(2) && seen(3));
}

// A project that already has music, loaded by a user who saw the second hint but not the third.
TEST_F(EditorOnboarding, LoadingWithMusicShowsTheThirdHintOnlyAfterTheSecond) {
  // The music goes into the shared data controller before an editor loads, so no track is added
  // through the editor and only the check at load can bring the hint.
  reelforge::DataController::sharedInstance()->addMusicPropertyWithURL(track(3));
  for (bool secondSeen : {false, true}) {
    setSeen(false, secondSeen, false);
    // The check belongs to loading, so each pass needs an editor whose view has not been loaded;
    // calling view() then loads it.
    auto fresh = std::dynamic_pointer_cast<ViewController>(
        ui::Storyboard::storyboardWithName(ViewController::kStoryboard)
            ->instantiateViewControllerWithIdentifier(ViewController::kIdentifier));
    fresh->events = events;
    fresh->view();
    core::Clock::current().advance(1.0);
    EXPECT_EQ(shownHint(*fresh), secondSeen ? 3 : 0) << secondSeen;
    EXPECT_EQ(seen(3), secondSeen);
  }
}

TEST_F(EditorOnboarding, TutorialButtonPresentsTheShellScreenWithTheEditorAsDelegateAndPauses) {
  for (const char* id : {"TutorialViewController", "TutorialViewController_iPad"})
    ui::Storyboard::registerViewController("Main", id,
                                           [id](ui::Storyboard&) { return std::make_shared<FakeTutorial>(id); });
  openNew(testsupport::colourBars("bars10.mp4", 320, 180, 10));
  // Playback has to be running first, or the later check that the tutorial paused it would prove
  // nothing.
  editor->btnPlayVideoPressed(nullptr);
  ASSERT_TRUE(editor->boolPlayerPlaying);

  window->tap(centreOf(*editor->btnTutorial));
  settle();
  auto tutorial = std::dynamic_pointer_cast<FakeTutorial>(editor->presentedViewController());
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->identifier, "TutorialViewController");
  EXPECT_EQ(tutorial->modalPresentationStyle, ui::ModalPresentationStyle::OverCurrentContext);
  auto delegate = tutorial->delegate.lock();
  // The delegate points at the editor's TutorialDelegate base, so it is cast back before the two
  // addresses are compared.
  EXPECT_EQ(dynamic_cast<ViewController*>(delegate.get()), editor.get());
  EXPECT_FALSE(editor->boolPlayerPlaying);
  delegate->dismissTutorialViewController();  // does nothing to the editor
  // The first screen is dismissed so that the pad screen found below can only come from the second
  // request.
  tutorial->dismissViewController(false);
  settle();

  ui::Device::current().setProfile(ui::DeviceProfile::pad());
  editor->showTutorialViewController(0);
  settle();
  tutorial = std::dynamic_pointer_cast<FakeTutorial>(editor->presentedViewController());
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(tutorial->identifier, "TutorialViewController_iPad");
}

TEST_F(EditorOnboarding, WithoutTheShellsTutorialTheButtonDoesNothing) {
  openNew(testsupport::colourBars("bars3.mp4", 160, 160, 3));
  window->tap(centreOf(*editor->btnTutorial));
  settle();
  // With nothing registered, no screen is created and the editor returns before it reaches the
  // presenting step.
  EXPECT_FALSE(editor->presentedViewController());
}

}  // namespace
}  // namespace sonvelle
