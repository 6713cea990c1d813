#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/clip_editor_contract.h"
#include "app/editor/edit_tool_container.h"
#include "app/editor/export_contract.h"
#include "app/editor/shell_contract.h"
#include "app/services/media.h"
#include "app/services/player_view.h"
#include "app/services/view_controller_protocol.h"
#include "platform/core/time.h"
#include "platform/core/timer.h"
#include "platform/media/player.h"
#include "platform/media/player_item.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"

namespace reelforge {
class DataController;
class VideoCompositionProperty;
}  // namespace reelforge

namespace sonvelle {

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
class ViewController : public ui::ViewController,
                       public ui::ScrollViewDelegate,
                       public ui::AlertViewDelegate,
                       public VEditToolContainerDelegate,
                       public VideoEditViewControllerDelegate,
                       public MRWVideoExporterDelegate,
                       public PSShareViewControllerDelegate,
                       public ShareViewControllerDelegate,
                       public PlayerViewClearProtocol,
                       public ProjectThumbnailTransitioningProtocol,
                       public TutorialDelegate {
public:
  static constexpr const char* kStoryboard = "AppStoryboard";
  static constexpr const char* kIdentifier = "ViewController";
  // Registers the scene (the storyboard is code); idempotent.
  static void registerScene();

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

  // ---- Music rows (built by the music-rows work; nothing yet) ----
  virtual void changeMusicViews() {}
  virtual void updateMusicProperty() {}
  virtual void checkMusicProperty() {}
  virtual void setGestures() {}
  virtual void resetAudioEditingViews() {}
  virtual bool isRecording() const { return false; }
  virtual void stopRecording() {}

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

  // ---- Alerts and utilities ----
  static constexpr int kAlbumPermissionAlertTag = 1234;
  static constexpr int kMicrophoneAlertTag = 12321;
  void showAlbumPermissionAlert();
  void clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override;
  // Deletes every item of Documents/SNVL. Nothing calls it: it would take every project's
  // recordings with it.
  static void cleanDocumentDirectory();

  // ---- Answers to other screens ----
  void cleanVideoPlayer() override { removeCurrentPlayer(); }
  std::shared_ptr<TransitioningProperty> getToTransitionView() override { return nullptr; }
  std::shared_ptr<TransitioningProperty> getFromTransitionView() override { return nullptr; }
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

private:
  void startNewProjectWithMedia();
  void actionAfterPickingVideoAsset();
  void resumeProject();
  void adjustViewsForVideoAdd();
  void sendProjectStarted(bool isNew);
  std::map<std::string, std::string> mediaAttributes() const;
  void observeApplication();
  void addThumbnailLayers();
  void pinEdges(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::View>& to);
  void placeFullScreenButton(double bottomInset);
  std::vector<std::shared_ptr<void>> observers_;
  std::vector<std::shared_ptr<ui::Layer>> thumbLayers_;
};

}  // namespace sonvelle
