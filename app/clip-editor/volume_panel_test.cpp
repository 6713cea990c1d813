/*
 * Checks how a volume panel moves one value between a clip, its slider and its delegate. SetUp
 * wires a fresh panel to a video clip and a delegate that records what it is told. The tests set
 * the clip's volume, call reInitialize to load it into the panel, then act on the controls and
 * compare the recorded calls, the clip and the marker.
 */
#include "app/clip-editor/volume_panel.h"

#include <gtest/gtest.h>

#include "platform/ui/test_support.h"

namespace sonvelle {
namespace {

class RecordingVolumeDelegate : public VolumePanelDelegate {
public:
  void volumePanelDonePressed() override { calls.push_back("done"); }
  void volumePanelCancelPressed() override { calls.push_back("cancel"); }
  void volumePanelVolumeChangedTo(double v) override { volumes.push_back(v); }
  std::vector<std::string> calls;
  std::vector<double> volumes;
};

class VolumePanelTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    // The tests that expect a preview report need this type; the last test swaps it and expects
    // none.
    clip->mediaPropertyType = reelforge::kMediaPropertyTypeVideo;
    panel = VolumePanel::make({0, 0, 375, 150});
    panel->customDelegate = delegate;
    panel->activeMediaProperty = clip;
  }
  std::shared_ptr<reelforge::VideoProperty> clip = std::make_shared<reelforge::VideoProperty>();
  std::shared_ptr<RecordingVolumeDelegate> delegate = std::make_shared<RecordingVolumeDelegate>();
  std::shared_ptr<VolumePanel> panel;
};

TEST_F(VolumePanelTest, TheSliderDrivesThePreviewAndTheClipChangesOnlyWhenApplied) {
  clip->flVolume = 0.0;
  panel->reInitialize();
  EXPECT_EQ(delegate->volumes, std::vector<double>{0.0});  // a silent clip mutes the preview at once
  EXPECT_EQ(panel->slVolume->value(), 0.0);

  // The action is sent by hand after the value is set, standing in for a drag of the thumb.
  panel->slVolume->setValue(0.35);
  panel->slVolume->sendActionsForControlEvents(ui::ControlEventValueChanged);
  EXPECT_FLOAT_EQ(delegate->volumes.back(), 0.35f);
  EXPECT_EQ(clip->flVolume, 0.0);
  panel->btnCancelPressed();  // cancel does not undo the pending value
  panel->applyCurrentVolume();
  // Applying writes the pending 0.35 and also reports done, which is why the list below ends with
  // it.
  EXPECT_FLOAT_EQ(clip->flVolume, 0.35f);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"cancel", "done"}));

  panel->btnVolumeHigh->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_EQ(delegate->volumes.back(), 1.0);
  panel->btnVolumeLow->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_EQ(delegate->volumes.back(), 0.0);
}

TEST_F(VolumePanelTest, TheMarkerFollowsTheThumbAndDisablesTheButtonItCovers) {
  struct Case {
    // At 0.0 the marker covers the low button, at 1.0 the high one, and at 0.5 neither.
    double value;
    bool lowTakesTaps, highTakesTaps;
  } cases[] = {{0.0, false, true}, {0.5, true, true}, {1.0, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    clip->flVolume = c.value;
    panel->reInitialize();
    EXPECT_EQ(panel->btnVolumeLow->isUserInteractionEnabled(), c.lowTakesTaps);
    EXPECT_EQ(panel->btnVolumeHigh->isUserInteractionEnabled(), c.highTakesTaps);
  }
  clip->flVolume = 0.5;
  panel->reInitialize();
  // At half volume the thumb sits mid-slider, so the two centres may differ by one point at most.
  double markerMid = panel->viewSlProgress->frame().center().x;
  EXPECT_NEAR(markerMid, panel->slVolume->frame().center().x, 1.0);
}

TEST_F(VolumePanelTest, AClipThatIsNoVideoKeepsThePreviewVolume) {
  clip->mediaPropertyType = reelforge::kMediaPropertyTypeImgVideo;
  clip->flVolume = 0.8;
  panel->reInitialize();
  EXPECT_TRUE(delegate->volumes.empty());
  EXPECT_FLOAT_EQ(panel->slVolume->value(), 0.8f);
}

}  // namespace
}  // namespace sonvelle
