#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/audio_editing.h"
#include "app/editor/clip_editor_contract.h"
#include "app/editor/edit_tool_container.h"
#include "app/editor/export_contract.h"
#include "app/editor/music_placement.h"
#include "app/editor/music_screen_contract.h"
#include "app/editor/shell_contract.h"
#include "app/services/media.h"
#include "app/services/player_view.h"
#include "app/services/theme_supported_view_controller.h"
#include "app/services/view_controller_protocol.h"
#include "platform/core/error.h"
#include "platform/core/time.h"
#include "platform/core/timer.h"
#include "platform/media/player.h"
#include "platform/media/player_item.h"
#include "platform/media/audio_recorder.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace reelforge {
class DataController;
class VideoCompositionProperty;
class VideoProperty;
}  // namespace reelforge

namespace sonvelle {

class MRWMusicWaveManager;

// The editor's door to analytics: plain events, the feature events and the saved event.
// The app's event tracker answers it; tests record.
class EditorEvents {
public:
  virtual ~EditorEvents() = default;
  virtual void tagEvent(const std::string& name, const std::map<std::string, std::string>& attributes) = 0;
  virtual void fireEventForScreenName(const std::string& screen, const std::string& feature) {
    tagEvent("Feature used", {{"screen name", screen}, {"feature name", feature}});
  }
  virtual void fireSavedEvent() { tagEvent("Saved", {}); }
};
class RecordingEditorEvents : public EditorEvents {
public:
  struct Entry {
    std::string name;
    std::map<std::string, std::string> attributes;
  };
  void tagEvent(const std::string& name, const std::map<std::string, std::string>& attributes) override {
    entries.push_back({name, attributes});
  }
  std::vector<Entry> entries;
};

// The project's status as the home screen sets it before starting the editor.
enum ProjectStatus : int64_t { kProjectNew = 0, kProjectResume = 1, kProjectRunning = 2, kProjectNewFromPromotion = 3 };

// The main editor screen: player, reel, audio rows and the tools of one project. One instance
// lives for the whole process; every project resets it through setProjectStatus.
class ViewController : public ThemeSupportedViewController,
                       public ui::ScrollViewDelegate,
                       public ui::AlertViewDelegate,
                       public VEditToolContainerDelegate,
                       public VideoEditViewControllerDelegate,
                       public MRWVideoExporterDelegate,
                       public PSShareViewControllerDelegate,
                       public ShareViewControllerDelegate,
                       public PlayerViewClearProtocol,
                       public ProjectThumbnailTransitioningProtocol,
                       public TutorialDelegate,
                       public MusicViewControllerDelegate,
                       public AudioEditing,
                       public ui::GestureRecognizerDelegate,
                       public media::AudioRecorderDelegate {
public:
  static constexpr const char* kStoryboard = "AppStoryboard";
  static constexpr const char* kIdentifier = "ViewController";
  // Registers the scene (the storyboard is code); idempotent.
  static void registerScene();
  static void registerTutorialReference();

  ViewController();
  ~ViewController() override;

  // ---- Called by the home screen ----
  void setProjectStatus(int64_t status, std::shared_ptr<Media> media);
  void startCurrentProject();
  void setNeedShowFirstOnBoard(bool v) { needShowFirstOnBoard = v; }
  void adjustRequiredViewFrame();

  // ---- Life cycle ----
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void viewDidLayoutSubviews() override;
  ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

  // ---- Project flow ----
  void saveCurrentProgress();
  void updateProjectsValueForResume();
  void btnNewVideoPressed(const void* sender);
  void makePlayerPause();
  void resetRequiredThings();

  // ---- Player ----
  void createVideoComposition();
  void createPlayerWithUpdateVideoComposition();
  void makeCompositions();
  void createVideoPlayer();
  void removeCurrentPlayer();
  void playerPausePlay();
  void btnPlayVideoPressed(const void* sender);
  void playerReachEnd();
  void hiddenViews(bool hidden);
  void hideVideoPlayerView(bool hidden);
  void btnFullScreenPressed(const void* sender);
  bool boolPlayerFullScreen = false;
  void enableVideoPlayButton(bool enable);
  void showTempViewWithProgress(bool withSpinner);
  void hideTempViewAndProgressAndPlayPlayer(bool play);
  std::shared_ptr<ui::Image> getCurrentVideoPlayerScreenShot();
  void showVideoPlayerThumb();
  void dismissVideoPlayerThumb();

  // ---- Reel ----
  void initThumneilLength();
  void adjustFrameLength();
  void createVideoThumbneil();
  double getCompositionDuration() const;
  double getVideoThumbnailLeftInset() const;
  double getSeekTime(double offsetX) const;
  void updateSeekTime();
  void updateTimeLabels();
  void scrollViewWillBeginDragging(ui::ScrollView& s) override;
  void scrollViewDidScroll(ui::ScrollView& s) override;
  void scrollViewWillBeginDecelerating(ui::ScrollView& s) override;
  void scrollViewDidEndDragging(ui::ScrollView& s, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& s) override;

  // ---- Music intake and placement ----
  void btnAddMusicPressed(const void* sender);
  void loadMusicStore();
  void selectedMusicOfCategoryAtPath(const std::string& name, const std::string& category,
                                     const core::URL& path) override;
  void selectedLibraryMusicUrl(const core::URL& url) override;
  void recordPressedOnMusicViewController(const std::shared_ptr<MusicViewController>& screen) override;
  void selectedMusic(int64_t index);  // a built-in track
  void setMusicProperty(const core::URL& url, int32_t type, const std::optional<std::string>& name);
  std::string getMusicName(const reelforge::MusicProperty& music, int32_t type);
  void fireEventMusicImprotedOfCategory(const std::string& category, const std::string& type);
  void updateMusicProperty();
  void checkMusicProperty();
  void adjustMusicPanel();
  double flLastContentofset = 0;

  // ---- Audio rows ----
  void createMusicViewOfMusicProperty(const std::shared_ptr<reelforge::MusicProperty>& music);
  void changeMusicViews();
  void resetAudioEditingViews();
  void scrollViewDownAnimation();
  std::shared_ptr<ui::View> getMusicEditingViewForMusicNo(int64_t row);
  std::shared_ptr<ui::View> getMusicViewForIndex(int64_t tag);
  double getPositionXForMusicName() const;
  void calculateLengthOfView(ui::View& view, double start, double end, double x, double y);
  void updateTimeLabel();
  void colorSubViews(ui::View& view, double opacity);
  std::shared_ptr<ui::View> viewFalse;
  std::shared_ptr<MRWMusicWaveManager> waveCreator;
  std::shared_ptr<ui::Image> loopImage;
  bool boolPreventAudioScrollDown = false;

  // ---- Row gestures and the trim hand-off ----
  void setGestures();
  void addGesturesOnView(const std::shared_ptr<ui::View>& view);
  void setTapGesture(const std::shared_ptr<ui::View>& view);
  void setPanGesture(const std::shared_ptr<ui::View>& view);
  void setLongPressGesture(const std::shared_ptr<ui::View>& view);
  bool gestureRecognizerShouldBegin(ui::GestureRecognizer& g) override;
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&,
                                                                           ui::GestureRecognizer&) override {
    return true;
  }
  void detectTap(ui::GestureRecognizer& g);
  void handleLongPress(ui::GestureRecognizer& g);
  void detectPanGesture(ui::GestureRecognizer& g);
  void taskGestureStart(ui::View& row);
  void taskGestureEnd(ui::View& row);
  void updateLoopBackgroundPositionFor();
  void btnAudioEditingPressed(const ui::Button& button);
  void showAudioEditingViewControllerForAudio(const ui::View& row);
  void setTrimmedAudioProperty(const std::shared_ptr<reelforge::MusicProperty>& music, bool deleted) override;
  void audioTrimmingBacked() override;
  void audioTrimmingCanceled() override;
  std::shared_ptr<ui::TapGestureRecognizer> tapGesture;
  int64_t intTargetView = 0;
  music_rows::RowDrag rowDrag;  // flPositionX, flDuration and the two snapping latches
  double flTargetViewLength = 0;
  std::weak_ptr<ui::ViewController> audiEditingController;
  bool boolTrimAudioControllerAppear = false;
  std::shared_ptr<ui::View> viewPadBlurAudio, viewPadBlurRest;  // pad only; absent on phones

  // ---- Voice recording ----
  void btnRecordingCountDownPressed(const void* sender);
  void loadRecording();
  void startRecordingCountDown();
  void btnRecordingPressed(const void* sender);
  void recordStartStop();
  void recordSettings();
  void checkRecording();
  bool isRecording() const { return avRecorder && avRecorder->isRecording(); }
  void stopRecording();
  void audioRecorderDidFinishRecording(media::AudioRecorder& recorder, bool successfully) override;
  void deactiveTopButtons();
  void activeTopButtons();
  void configureAVAudioSession();
  std::shared_ptr<media::AudioRecorder> avRecorder;
  core::Time timeRecordStart = core::Time::zero();
  double flRecordStartPosition = 0;
  double recordViewLastX = 0;
  std::shared_ptr<ui::View> viewAudioRecording;
  std::shared_ptr<ui::Label> lblRecordingTime;
  bool boolRecordingShouldStop = false;
  std::shared_ptr<ui::View> viewCountDown;
  std::shared_ptr<ui::ImageView> imgCountDown;
  std::shared_ptr<ui::Button> btnRecordPause;

  // ---- Save hand-off ----
  void btnShareVideoPressed(const void* sender);
  void sharePressed();
  void showShareView();
  void presentShareOptions();
  void presentShareVC();
  void initSavingProgress() override;
  void finishSavingWithStatus(int status) override;
  void shouldResetVideoPlayer() override;
  void actionBackPressed() override;
  void actionHomePressed() override;
  void shareBackPressed() override;
  std::shared_ptr<SNVLVideoExportManager> videoExportManager;

  // ---- Clip editor ----
  void presentVideoEditVCWithInitialPanel(const std::string& panel);
  void btnEditVideoPressed(const void*);
  void buttonFiltersPressed(const void*);
  void buttonAIEffectsPressed(const void*);
  void hideAIEffectIndicator();
  void videoEditToolPressed() override { presentVideoEditVCWithInitialPanel("Trim"); }
  void didFinshApplyingFilter(bool) override {}
  void filterCanceled() override;
  void updateVideoComposition() override;
  void hideAIEffectIndicatorView() override { hideAIEffectIndicator(); }

  // ---- Tutorial and onboarding hints ----
  // The user-defaults flags of the three hints, first to third: set once a hint is scheduled.
  static constexpr const char* kOnBoardShownKeys[3] = {"isFirstOnBoardShowed", "isSecondOnBoardShowed",
                                                       "isThirdOnBoardShowed"};
  void btnShowTutorialPressed(const void* sender);
  // The tutorial screen is the shell's; the editor finds it by identifier in its storyboard.
  void showTutorialViewController(int64_t source);
  void checkForFirstOnboard();
  void showOnMusicBoardings();
  // At load: the third hint for a project that already has music once the second was seen.
  void checkThirdOnboardAtLoad();
  void showOnBoardInstruction(int n);
  void adjustOnBoardViewFor(int n);
  bool isOnBoardShowing() const;
  void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;

  // ---- Appearance, bottom panel and the trimmed-clip hand-back ----
  // The base's theme step, then the music button's and strip's gradients, the loop tile and
  // the rows, which carry the theme's colours.
  void updateCurrentTheme() override;
  void paintAddMusicGradient();
  // The rows' content height, then the panel's layout.
  void downBottomPanel();
  // The tools strip stands on the window's bottom inset; the rows fill the space above it.
  void adjustActionPanel();
  // A screen that trims the clip in place hands the record back here. An empty or inverted
  // trim is refused and leaves the project as it was.
  std::expected<void, core::Error> setTrimmedVideoProperty(const std::shared_ptr<reelforge::VideoProperty>& clip);
  void videoTrimmingCanceled();
  std::shared_ptr<ui::View> viewPadBlurPanel, viewPadBlurAbove;  // pad only; absent on phones
  core::Size sizeTopBar;                                         // recorded when the screen has appeared

  // ---- Alerts and utilities ----
  core::Size getTopBarSize() const;
  static void resizeLayer(ui::Layer& layer, core::Size size);
  static void moveLayer(ui::Layer& layer, core::Point point);
  // Pops the view in: from nothing past full size and back.
  static void addSubviewWithBounce(const std::shared_ptr<ui::View>& view);
  void waitToDismiss();
  static constexpr int kAlbumPermissionAlertTag = 1234;
  static constexpr int kMicrophoneAlertTag = 12321;
  void showAlbumPermissionAlert();
  void clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override;
  // Deletes every item of Documents/SNVL. Nothing calls it: it would take every project's
  // recordings with it.
  static void cleanDocumentDirectory();

  // ---- Answers to other screens ----
  void cleanVideoPlayer() override { removeCurrentPlayer(); }
  // The home screen's open and close animators: the thumbnail flies to and from the player, which
  // is hidden until the thumbnail cover hands over to it after the open.
  std::shared_ptr<TransitioningProperty> getToTransitionView() override;
  std::shared_ptr<TransitioningProperty> getFromTransitionView() override { return getToTransitionView(); }
  void actionBeforeTransition() override;
  void actionAfterTransition() override;
  core::Size getTargetSizeFor(const ui::Image& image) const;
  void dismissTutorialViewController() override {}

  // ---- Outlets (built by the scene) ----
  std::shared_ptr<ui::View> viewTopBar, viewMainVPlayerArea, viewFullScreenVPlayerArea, viewVPlayerContents;
  std::shared_ptr<PlayerView> videoPlayer;
  std::shared_ptr<ui::Button> btnFullScreen, btnPlayVideo, btnNewVideo, btnSave, btnTutorial;
  std::shared_ptr<ui::LayoutConstraint> constantPlayerHeight;
  std::shared_ptr<ui::View> viewActionPanel, viewThumbneilContainer, viewVideoThumbneil, viewVideoThumbneilProgress,
      viewProgressBar, viewSeekTime, viewProgress, viewEditMusicContainer, viewAddMusicGradient;
  std::shared_ptr<ui::Label> lblSeekTime;
  std::shared_ptr<ui::ScrollView> viewScrollThumbneil, viewScrollAudioEditing;
  std::shared_ptr<ui::Button> btnAddMusic, btnAddMusicLarge, btnEditVideo, btnFilters, btnAIEffects;
  std::shared_ptr<ui::View> aiEffectIndicator;
  std::shared_ptr<VEditToolContainer> viewVEditToolContainer;
  std::shared_ptr<ui::ImageView> imgViewVideoEdit;
  std::shared_ptr<ui::View> viewOnBoardContainer, viewOnBoard1, viewOnBoard2, viewOnBoard3;
  std::shared_ptr<ui::ImageView> imgViewOnBoard;

  // ---- State ----
  int64_t projectStatus = kProjectRunning;
  std::shared_ptr<Media> mediaSelected;
  std::shared_ptr<reelforge::DataController> dataCntl;
  bool backPressed = false;
  bool needShowFirstOnBoard = false;

  std::shared_ptr<reelforge::VideoCompositionProperty> vcp;
  std::shared_ptr<media::PlayerItem> avItem;
  std::shared_ptr<media::Player> avPlayer;
  std::shared_ptr<core::Timer> timerProgress;
  std::shared_ptr<ui::ImageView> imgViewVideoPlayerThumb;
  std::shared_ptr<ui::ImageView> tempImageView;
  std::shared_ptr<ui::ActivityIndicatorView> indicator;
  std::shared_ptr<core::Timer> timeVideoThumb;
  bool boolPlayerPlaying = false;
  bool boolComposeNewComposition = false;
  bool boolScrollManual = false;
  bool boolScrollingViewIsScrolling = false;
  bool boolEnableScrollEvent = false;
  bool boolVideoReelIsScrolling = false;
  core::Time timeLastSeek = core::Time::zero();
  core::Time timeLastPossibleSeek = core::Time::invalid();
  double flSeekTime = 0, flLastSeek = 0;
  double flTotalDuration = 0;
  double flVideoThumbLength = 25;
  int64_t intImageCount = 1;
  double flPicsWidth = 25;
  double flMinDistance = 0;
  core::Point initialContentOffset;
  int64_t musicCount() const;

  // Neighbours, replaceable in tests.
  std::shared_ptr<EditorEvents> events = std::make_shared<RecordingEditorEvents>();
  std::shared_ptr<MRWPickerPresenter> pickerPresenter;
  std::function<std::shared_ptr<SNVLVideoExportManager>()> makeExportManager;

  // Scene construction (the storyboard's part).
  void buildScene();
  void connectButtons();

private:
  void startNewProjectWithMedia();
  void actionAfterPickingVideoAsset();
  void resumeProject();
  void adjustViewsForVideoAdd();
  void sendProjectStarted(bool isNew);
  std::map<std::string, std::string> mediaAttributes() const;
  void observeApplication();
  // Pad only: the dark covers a trim screen dims the editor with, hidden until it is shown.
  void buildPadBlurViews();
  // A notch phone has the height for a square preview.
  void squarePlayerAreaOnNotchPhone();
  void addThumbnailLayers();
  void pinEdges(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::View>& to);
  void placeFullScreenButton(double bottomInset);
  void buildOnBoardHints();
  void placeOnBoardHint(int n);
  std::shared_ptr<ui::View> firstTrackBar() const;
  void scheduleOnBoardInstruction(int n);
  std::vector<std::shared_ptr<ui::View>> onBoardBubbles_;  // per hint: its text bubble
  std::vector<std::shared_ptr<ui::View>> onBoardRings_;    // per hint: the ring round its control
  std::vector<std::shared_ptr<void>> observers_;
  std::vector<std::shared_ptr<ui::Layer>> thumbLayers_;
};

}  // namespace sonvelle
