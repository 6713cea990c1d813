/*
 * Drives the trim panel through its public calls, without real touches, and checks the times, the
 * clip record and the player. The fixture selects one clip in a fresh shared data controller,
 * opens a panel on it and moves handles by feeding panHandle() the states of a drag. Most tests
 * need just an asset with a length; the playback test uses a generated clip and a real player
 * view. Tests that open the panel call select() before openTrimmer(), because the panel loads
 * whatever clip is selected at that moment.
 */
#include "app/clip-editor/trim_controller_view.h"

#include <gtest/gtest.h>

#include "app/services/snvl_data_controller.h"
#include "platform/core/paths.h"
#include "platform/media/audio_output.h"
#include "platform/media/shared_audio_output.h"
#include "platform/ui/test_support.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {
namespace {

using State = ui::GestureRecognizerState;

// An asset of a given length and nothing else: the trimmer only reads its duration.
class FixedLengthAsset : public media::Asset {
public:
  // The scale of 600 makes one tick about 0.0017 s, which is why times set by dragging are
  // compared with a tolerance of 0.002.
  explicit FixedLengthAsset(double seconds) : length_(core::Time::makeWithSeconds(seconds, 600)) {}
  core::Time duration() const override { return length_; }

private:
  core::Time length_;
};

// Stands in for the clip editor: hands out the player, records the last trimmed flag and lets a
// test switch the AI-effect tool on. The panel holds it weakly, so the fixture's host_ keeps it
// alive.
class Host : public TrimEditorHost {
public:
  std::shared_ptr<SingleVideoPlayerView> videoplayer() override { return player; }
  void setIsVideoTrimmed(bool t) override { trimmed = t; }
  bool isAIEffectToolSelected() override { return aiTool; }
  std::shared_ptr<SingleVideoPlayerView> player;
  bool trimmed = false;
  bool aiTool = false;
};

class TrimControllerViewTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    savedHome_ = core::Paths::home();
    core::Paths::setHome(home_.str());
    // The reset comes before dc_ is fetched, so dc_ belongs to the same controller the panel will
    // use.
    SNVLDataController::resetForTesting();
    dc_ = SNVLDataController::sharedInstance()->getDataController();
    dc_->removeAllMediaProperty();
    wickbase::MRWInternetConnection::sharedInstance().setAlertHandler(
        [this](const std::string& message, int type) { alerts_.push_back(message + "/" + std::to_string(type)); });
  }
  void TearDown() override {
    // The panel and the player are released before the controller behind them is reset.
    trim_.reset();
    host_->player.reset();
    dc_->removeAllMediaProperty();
    UITest::TearDown();
    // The handler captures this fixture, so it must not outlive the test.
    wickbase::MRWInternetConnection::sharedInstance().setAlertHandler(nullptr);
    SNVLDataController::resetForTesting();
    core::Paths::setHome(savedHome_);
  }

  // The model keeps its own copy of an added record: the test edits that one.
  template <class Record = reelforge::VideoProperty>
  std::shared_ptr<Record> select(std::shared_ptr<media::Asset> asset, int64_t type = 1) {
    dc_->removeAllMediaProperty();
    auto blank = std::make_shared<Record>();
    blank->mediaPropertyType = type;
    dc_->addVideoPropertyWith(blank);
    dc_->setSelectedMediaCellIndex(0);
    auto clip = std::dynamic_pointer_cast<Record>(dc_->getSelectedMediaProperty());
    // The cast fails if the model's copy is not of the requested record type; slow-motion tests
    // rely on getting that type back.
    EXPECT_TRUE(clip);
    if (!clip) return nullptr;
    clip->avVideoAsset = std::move(asset);
    // Start zero and the asset's full length describe an untrimmed clip. The volume of 0.6 is
    // checked later on the player.
    clip->timeStart = core::Time::zero();
    clip->timeEnd = clip->avVideoAsset->duration();
    clip->timeDuration = clip->timeEnd;
    clip->actualTimeStart = core::Time::zero();
    clip->flVolume = 0.6;
    return clip;
  }
  // Builds a new panel on each call, so a reopened trim can come only from the clip record. The
  // host is set before reInitialize(), which fetches the player from it.
  std::shared_ptr<TrimControllerView> openTrimmer() {
    trim_ = TrimControllerView::make({0, 0, 375, 150});
    trim_->viewController = host_;
    trim_->reInitialize();
    return trim_;
  }
  // Drags a handle so that it lands `seconds` into the clip.
  void dragTo(bool left, double seconds) {
    // Turns seconds into a point on the strip, then into the distance from the handle's present
    // place, since panHandle() takes a step. In a 10 s clip, 2.5 s lies a quarter of bound past
    // balance. The geometry may still refuse the move.
    const auto& g = trim_->geometry();
    double target = g.balance + seconds / g.duration * g.bound;
    trim_->panHandle(left, State::Began, 0);
    trim_->panHandle(left, State::Changed, target - (left ? g.left : g.right));
    trim_->panHandle(left, State::Ended, 0);
  }

  testsupport::TempDir home_{"trim-home"};
  std::string savedHome_;
  std::shared_ptr<reelforge::DataController> dc_;
  std::shared_ptr<Host> host_ = std::make_shared<Host>();
  std::shared_ptr<TrimControllerView> trim_;
  std::vector<std::string> alerts_;
};

TEST_F(TrimControllerViewTest, OnlyClipsLongerThanThreeSecondsCanBeTrimmed) {
  auto trim = TrimControllerView::make({0, 0, 375, 150});
  EXPECT_FALSE(trim->checkClipValidationWithMessage(true));  // nothing selected
  EXPECT_TRUE(alerts_.empty());
  struct Case {
    double seconds;
    bool trimmable;
  } cases[] = {{2.0, false}, {3.0, false}, {3.1, true}, {10, true}};
  // Each length is asked twice: silently first, then with the alert allowed. A clip of exactly 3 s
  // is refused because the limit is exclusive.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    alerts_.clear();
    select(std::make_shared<FixedLengthAsset>(c.seconds));
    EXPECT_EQ(trim->checkClipValidationWithMessage(false), c.trimmable);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(trim->checkClipValidationWithMessage(true), c.trimmable);
    EXPECT_EQ(alerts_, c.trimmable ? std::vector<std::string>{}
                                   : std::vector<std::string>{"Less than 3 seconds video cannot be trimmed/4"});
  }
  // 3.1 s: the handles stay 3 s apart, so at most 0.1 s goes.
  select(std::make_shared<FixedLengthAsset>(3.1));
  openTrimmer();
  // A step that would break the gap is dropped whole rather than shortened. Starting at 2.0 would
  // leave 1.1 s, so the start stays at 0; 0.09 leaves 3.01 s and is accepted. Ending at 3.0 would
  // then leave 2.91 s, so the end stays at 3.1.
  dragTo(true, 2.0);
  EXPECT_DOUBLE_EQ(trim_->timeStart().seconds(), 0.0);
  dragTo(true, 0.09);
  EXPECT_NEAR(trim_->timeStart().seconds(), 0.09, 0.002);
  dragTo(false, 3.0);
  EXPECT_NEAR(trim_->timeEnd().seconds(), 3.1, 0.002);
}

TEST_F(TrimControllerViewTest, ACommittedTrimIsWrittenAndReopensWhereItWasLeft) {
  auto clip = select(std::make_shared<FixedLengthAsset>(10));
  openTrimmer();
  const auto& g = trim_->geometry();
  EXPECT_DOUBLE_EQ(g.left, g.balance);  // an untrimmed clip: the strip's edges
  EXPECT_DOUBLE_EQ(g.right, g.maxBound());
  dragTo(true, 2.5);
  dragTo(false, 7.5);
  EXPECT_TRUE(host_->trimmed);
  EXPECT_NEAR(trim_->timeStart().seconds(), 2.5, 0.002);
  EXPECT_NEAR(trim_->timeEnd().seconds(), 7.5, 0.002);
  EXPECT_EQ(trim_->lblClipsTime->text(), "00:05");
  EXPECT_NEAR(SNVLDataController::sharedInstance()->getActulaStartTime(), 2.5, 0.002);
  EXPECT_DOUBLE_EQ(clip->timeStart.seconds(), 0.0);  // nothing written before the commit

  trim_->doneActionWithTimeAdjusted(true);
  EXPECT_NEAR(clip->timeStart.seconds(), 2.5, 0.002);
  EXPECT_NEAR(clip->timeEnd.seconds(), 7.5, 0.002);
  EXPECT_NEAR(clip->timeDuration.seconds(), 5.0, 0.004);
  EXPECT_TRUE(clip->boolTrimmed);
  EXPECT_TRUE(clip->boolIsPropertyChanged);
  EXPECT_EQ(clip->timeDurationWithTranx, clip->timeDuration);
  double left = trim_->geometry().left, right = trim_->geometry().right;
  EXPECT_DOUBLE_EQ(clip->flLeftPosition, left);

  // The second panel knows nothing of the first, so matching handle places show that the commit
  // saved them in the record.
  openTrimmer();
  EXPECT_DOUBLE_EQ(trim_->geometry().left, left);
  EXPECT_DOUBLE_EQ(trim_->geometry().right, right);
  EXPECT_NEAR(trim_->timeStart().seconds(), 2.5, 0.002);
}

TEST_F(TrimControllerViewTest, ASlowMotionClipIsTrimmedOnItsSlowedTimeline) {
  auto clip = select<reelforge::SlowMoVideoProperty>(std::make_shared<FixedLengthAsset>(10), 2);
  // The source second from 2 to 3 plays at quarter speed and takes 4 s, so the panel must offer 13
  // s for a 10 s asset.
  clip->setTimeSlowMoRangeActual(core::TimeRange::make(core::Time::make(2, 1), core::Time::make(1, 1)));
  clip->setTimeSlowMoRangeDivisor(core::Time::make(1, 4));
  openTrimmer();
  EXPECT_NEAR(trim_->geometry().duration, 13.0, 1e-9);  // 2 + 4 + 7
  EXPECT_NEAR(trim_->timeEnd().seconds(), 13.0, 1e-9);
  // Slowed second 5 lies 3 s into the slowed part. The commit must turn it back into source time,
  // not write 5.
  dragTo(false, 5.0);
  trim_->doneActionWithTimeAdjusted(true);
  EXPECT_NEAR(clip->timeEnd.seconds(), 2.75, 0.01);  // 2 + 3 / 4
  EXPECT_NEAR(clip->timeStart.seconds(), 0.0, 1e-9);
}

TEST_F(TrimControllerViewTest, PlaybackStopsAtTheTrimEndAndRestartsFromTheTrimStart) {
  media::SharedAudioOutput::shared().resetForTesting();
  // A null output replaces the shared one before the player is created.
  media::SharedAudioOutput::shared().setOutput(std::make_shared<media::NullAudioOutput>());
  std::string path = testsupport::patternClip("trim10.mp4", 10, 440);
  ASSERT_FALSE(path.empty());
  auto asset = media::Asset::assetWithPath(path);
  select(asset);
  host_->player = std::make_shared<SingleVideoPlayerView>(core::Rect{0, 0, 100, 100});
  // The view is constructed directly instead of coming from a nib, so its nib hook is called by
  // hand.
  host_->player->awakeFromNib();
  host_->player->setupWith(asset, true);
  idle();
  openTrimmer();
  idle();
  EXPECT_NEAR(host_->player->avPlayer->volume(), 0.6, 1e-6);  // the clip's own volume
  dragTo(true, 2.0);
  // The end is dragged last and leaves the player near 6 s. Finding it at 2 s after playPressed()
  // therefore proves a rewind and not a leftover position.
  dragTo(false, 6.0);
  idle();
  EXPECT_TRUE(trim_->boolShouldPlayFromStart());
  trim_->playPressed();  // play after a handle change starts from the trim start
  idle();
  EXPECT_FALSE(trim_->boolShouldPlayFromStart());
  EXPECT_NEAR(host_->player->getCurrentTime().seconds(), 2.0, 0.05);

  host_->player->play();
  trim_->syncPlayerProgress(4.0, false);
  EXPECT_FALSE(trim_->viewProgress->isHidden());
  // Just past the end of 6.0, so the stop branch runs; 4.0 above lay inside the trim and only
  // moved the marker.
  trim_->syncPlayerProgress(6.01, false);  // the trim end: pause and back to the start
  idle();
  EXPECT_FALSE(host_->player->isPlayerActive);
  EXPECT_TRUE(trim_->viewProgress->isHidden());
  EXPECT_NEAR(host_->player->getCurrentTime().seconds(), 2.0, 0.05);

  // With the AI-effect tool the marker follows even a paused player and the end does not stop it.
  host_->aiTool = true;
  host_->player->play();
  // A manual update at 7.0 would be ignored without the tool, and a normal one past 6.0 would stop
  // the player. Here neither happens.
  trim_->syncPlayerProgress(7.0, true);
  EXPECT_TRUE(host_->player->isPlayerActive);
  EXPECT_FALSE(trim_->viewProgress->isHidden());
  EXPECT_DOUBLE_EQ(trim_->viewProgress->center().x, trim_->geometry().right);  // held at the handle
  host_->player->pause();
}

}  // namespace
}  // namespace sonvelle
