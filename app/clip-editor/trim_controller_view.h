#pragma once

#include <memory>

#include "app/clip-editor/single_video_player_view.h"
#include "app/clip-editor/trim_math.h"
#include "platform/core/time.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {

class TrimVideoDelegate {
public:
  virtual ~TrimVideoDelegate() = default;
  virtual void trimDonePressed() = 0;
  virtual void trimCancelPressed() = 0;
};

// What the trimmer needs of the clip editor that holds it.
class TrimEditorHost {
public:
  virtual ~TrimEditorHost() = default;
  virtual std::shared_ptr<SingleVideoPlayerView> videoplayer() = 0;
  virtual void setIsVideoTrimmed(bool trimmed) = 0;
  virtual bool isAIEffectToolSelected() = 0;
};

// The trim panel (nib "TrimControllerView"): the clip as a strip of frames between two handles
// kept more than 3 s apart. Moving a handle pauses and seeks the preview; playing stops at the
// trim end and restarts from the trim start; the commit writes the trim into the clip record.
// Slow-motion clips are trimmed on their slowed timeline.
class TrimControllerView : public ui::View, public SingleVideoPlayerViewDelegate {
public:
  static constexpr const char* kNib = "TrimControllerView";
  static void registerNib();
  // The nib's first view; initialize() run.
  static std::shared_ptr<TrimControllerView> make(const core::Rect& frame);

  std::weak_ptr<TrimVideoDelegate> delegateTrimVideo;
  std::weak_ptr<TrimEditorHost> viewController;
  bool boolDisableVideoReelUpdate = false;

  // Outlets.
  std::shared_ptr<ui::View> viewTrimContainer, viewTrimmer, viewTrimmerBackground, viewLeftBar, viewRightBar,
      viewLeftErase, viewRightErase, viewProgress, viewPortableTime;
  std::shared_ptr<ui::ImageView> imgTrimLeft, imgTrimRight;
  std::shared_ptr<ui::Label> lblPortableTime, lblClipsTime;
  std::shared_ptr<SingleVideoPlayerView> viewAVPlayer;

  bool checkClipValidationWithMessage(bool showAlert);
  void reInitialize();
  void updateVideoReel();
  void doneActionWithTimeAdjusted(bool adjusted);
  void checkVolume();
  void btnOKPressed();
  void btnCancelPressed();

  // Player listener.
  void playPressed() override;
  void syncPlayerProgress(double seconds, bool manual) override;
  void playerReachEnd() override;

  // Handles (the recognisers call these; tests may too).
  void detectleftPan(ui::PanGestureRecognizer& pan);
  void detectrightPan(ui::PanGestureRecognizer& pan);
  // One step of a handle drag: Began and Changed move by dx, Ended commits the place.
  void panHandle(bool left, ui::GestureRecognizerState state, double dx);
  void seekLeft();
  void seekRight();
  void playVideo();
  void restartPlaying();

  const TrimGeometry& geometry() const { return geometry_; }
  core::Time timeStart() const { return timeStart_; }
  core::Time timeEnd() const { return timeEnd_; }
  bool boolPause() const { return boolPause_; }
  bool boolShouldPlayFromStart() const { return boolShouldPlayFromStart_; }
  bool leftBarSelected() const { return leftBarSelected_; }

  void initialize();

private:
  void prepareForPlayer();
  void setGesture(const std::shared_ptr<ui::View>& bar);
  void updateViewFrames();
  void getTrimEraseView();
  void trimmerdidchangeFromLeft(bool fromLeft);
  void updateRealTimeStart(core::Time start);
  void toogleBarImage(bool left);
  void resetPortableTimePosition();
  void setPortableTimeCenter(core::Point center);
  void showPortableTime();
  void hidePortableTime();
  void showPortableTimeWithCMTime(core::Time time);
  void updateClipsTime();
  void adjustTimeToSlowMo(bool toSlowMo);
  void seekPlayer(core::Time time);
  void pausePlayer();
  void markTrimmed(bool trimmed);
  core::Time timeOf(double seconds) const { return core::Time::makeWithSeconds(seconds, actualTimeScale_); }

  std::shared_ptr<reelforge::DataController> dataCtrl_;
  reelforge::VideoPropertyPtr videoProperty_;
  TrimGeometry geometry_;
  int32_t actualTimeScale_ = 600;
  core::Time actualTimeStart_ = core::Time::zero();
  core::Time actualTimeEnd_ = core::Time::zero();
  core::Time timeStart_ = core::Time::zero();
  core::Time timeEnd_ = core::Time::zero();
  double flStartTime_ = 0, flEndTime_ = 0, flLastStartTime_ = 0, flLastEndTime_ = 0;
  bool boolPause_ = false;
  bool boolShouldPlayFromStart_ = false;
  bool leftBarSelected_ = true;
  bool boolTrimmed_ = false;
};

}  // namespace sonvelle
