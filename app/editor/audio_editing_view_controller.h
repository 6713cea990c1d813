#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/audio_edit_tool_view.h"
#include "app/editor/audio_editing.h"
#include "platform/core/time.h"
#include "platform/core/timer.h"
#include "platform/media/asset.h"
#include "platform/media/player.h"
#include "platform/media/player_item.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "platform/ui/view_controller.h"
#include "reelforge/model/music_property.h"

namespace sonvelle {

class MRWMusicWaveManager;

// The audio trim screen: the whole waveform of one track with two handles choosing the kept
// piece, a preview of the piece, volume, loop and fades, Done, Back and Delete. It edits a
// copy of the choices and writes them into the record only at Done (or before a delete).
class AudioEditingViewController : public ui::ViewController, public ui::AlertViewDelegate {
public:
  static constexpr const char* kIdentifier = "AudioEditingViewController";
  static constexpr int kDeleteAlertTag = 123;
  // Registers the scene in the editor's storyboard.
  static void registerScene(const std::string& storyboard);

  AudioEditingViewController();
  ~AudioEditingViewController() override;

  std::shared_ptr<AudioEditing> delegate;
  int64_t intSelectedMusicNo = 0;
  std::shared_ptr<reelforge::MusicProperty> mProperty;
  std::shared_ptr<media::Asset> avMusicAsset;
  std::string strMusicName;
  core::Time timeStart, timeEnd;
  double flVolume = 0;
  double flStartX = 0, flEndX = 0;
  bool boolWasTrimmed = false;
  bool boolMusicDeleted = false;
  std::shared_ptr<MRWMusicWaveManager> waveCreator;

  // Working state.
  double flTotalBound = 0, flTrimBalance = 0, flMaxBound = 0, flTotalDuration = 0, flMinGap = 0;
  double flLeftPosition = 0, flRightPosition = 0;
  double flStartTimeValue = 0, flEndTimeValue = 0, flLastStartTimeValue = 0, flLastEndTimeValue = 0;
  bool boolPlayerPaused = false;  // YES while the preview plays
  bool boolTrimming = false;
  bool boolNeedplayerPlayPause = false;
  long intMinute = 0, intSecond = 0;
  std::shared_ptr<media::Player> avPlayer;
  std::shared_ptr<media::PlayerItem> avPlayerItem;
  std::shared_ptr<core::Timer> timerProgress;
  std::shared_ptr<reelforge::MusicProperty> mpCurrent;

  // Outlets (built in code as the interface file would).
  std::shared_ptr<ui::View> viewTrimmer, viewLeftBar, viewRightBar, viewLeftErase, viewRightErase, viewSeekProgress,
      waveContainer, viewSlProgress, viewProgressBG, viewNameContainer;
  std::shared_ptr<ui::ImageView> imgViewLeftBar, imgViewRightBar;
  std::shared_ptr<ui::Label> lblStartTime, lblEndTime, lblMusicName;
  std::shared_ptr<ui::Slider> slVolume;
  std::shared_ptr<ui::Button> btnVolumeLow, btnVolumeHigh, btnPlayMusic, btnDone, btnBack, btnDelete;
  std::shared_ptr<AudioEditToolView> viewToolLoop, viewToolFadeIn, viewToolFadeOut;

  void getMusicProperties();
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void btnPlayMusicPressed(const void* sender);
  void btnDonePressed(const void* sender);
  void btnBackPressed(const void* sender);
  void btnDeletePressed(const void* sender);
  void btnVolumeHighLowPressed(const ui::Button& button);
  void slVolumeChangeValue(const void* sender);
  void swtMusicLoopChangeValue(const void* sender);
  void swtFadeInChangeValue(const void* sender);
  void swtFadeOutChangeValue(const void* sender);
  void clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override;

  void setGesture(const std::shared_ptr<ui::View>& handle);
  void detectleftPan(ui::GestureRecognizer& g);
  void detectrightPan(ui::GestureRecognizer& g);
  void trimmerDidChange();
  void setTrimEraseView();
  void updateSeekProgressFor(double x);
  double getTrimmedTime(double points) const;
  void setTime(long seconds);

  void createVideoPlayer();
  void playerPlayPause();
  void syncProgress();
  void playerReachEnd();
  void makePlayerPause();

  void updateMusicProperties();
  void fireEvent();
  void updateSliderViewProgress();
  void updateSliderBackground();
  void loadMusicWave();
  void releaseInternalMemory();

  // Analytics door (the editor's, set by the editor; absent: nothing is sent).
  std::function<void(const std::string&, const std::map<std::string, std::string>&)> tagEvent;

private:
  void buildViews();
  void setUp();
  void closeCommonSteps(const std::string& button);
  void deleteMusic();
  void seekTo(core::Time t, bool exact, std::function<void(bool)> done = nullptr);
  void showTimeLabels();
  void feature(const std::string& name);
  std::vector<std::shared_ptr<void>> observers_;
};

}  // namespace sonvelle
