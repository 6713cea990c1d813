/*
 * Declares one object that sits between the parts of the clip editor: the filter strips, the
 * preview player, the timeline, the mask generator and the tool container each report to it
 * through a delegate or host interface. Data comes in from the opener through the set-up calls, is
 * held in public fields, and goes out again as the panels, player and times that those parts ask
 * for. The inline setters only store a value, so their order matters with respect to whichever
 * code reads the field later. Times cross these interfaces in two forms, plain seconds as double
 * and core::Time.
 */
#pragma once

#include <memory>
#include <string>

#include "app/clip-editor/ai_effect_panel.h"
#include "app/clip-editor/category_collection_view.h"
#include "app/clip-editor/filter_collection_view.h"
#include "app/clip-editor/filter_selection.h"
#include "app/clip-editor/filter_thumbnails.h"
#include "app/clip-editor/human_mask_generator.h"
#include "app/clip-editor/single_video_player_view.h"
#include "app/clip-editor/video_edit_tool_container.h"
#include "app/editor/clip_editor_contract.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace sonvelle {

// The one-clip editor: the clip in a preview, a tool bar with Trim, Filters, Volume and the AI
// tool, and the chosen tool's panel. It edits the active clip record in place; Done keeps the
// changes, Cancel puts the record and the effect ranges back. Registered as the storyboard
// "VideoEditViewController" (registerScreen), which the main editor opens.
class VideoEditScreen : public VideoEditViewController,
                        public FilterCollectionViewDelegate,
                        public CategoryCollectionViewDelegate,
                        public SingleVideoPlayerViewDelegate,
                        public VideoEditToolHost,
                        public EffectCVDelegate,
                        public TimelineViewDelegate,
                        public HumanMaskGeneratorDelegate {
public:
  // Must run before the storyboard is asked for the screen, because the lookup by identifier
  // relies on the registration.
  static void registerScreen();
  ~VideoEditScreen() override;

  // Set-up by the opener.
  void reinitRequiredThingsWithVideoPlayer(std::shared_ptr<void> player) override;
  // Stores the name and opens nothing itself, so it has to be called before the code that reads
  // initialPanel runs.
  void setInitialPannel(const std::string& panel) override { initialPanel = panel; }
  void resetRequriedThings() override;
  void setPrevFilterImage(std::shared_ptr<ui::Image> image) override { prevFilterImage = std::move(image); }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void btnDonePressed();
  void btnHomePressed();
  void activeVEToolBarFor(const std::string& title);
  void makePlayerActive();
  void makePlayerDeactive();

  // Filters.
  void loadFilterData();
  void loadFilterDataCount();
  // Takes a category, while the filter calls around it take a row. Both are int64_t, so the
  // compiler will not notice one being passed for the other.
  void categorySelected(int64_t category) override;
  std::string getFilterNameForIndex(int64_t row) override;
  reelforge::Image getThumbnailForFilterIndex(int64_t row, const reelforge::Image& image) override;
  void filterImage(const reelforge::Image& image) override;
  void filterSelected(int64_t row) override;
  void btnApplyFilterToAllPressed();
  void resetApplyToAllButton();
  void applySelectedFilter();

  // Player.
  void createPlayerForSlomo();
  void updatePlayer();
  void updateVideoPlayerAudioMix() override;
  // The body is empty: the screen takes no action of its own when play is pressed.
  void playPressed() override {}
  void syncPlayerProgress(double seconds, bool manual) override;
  void playerReachEnd() override;

  // AI effects: the person mask, and ranges recorded from the picker's holds.
  void prepareForAIEffect() override;
  void resetAIEffectTimelineView() override;
  // The URL is optional, so a completion can arrive without one; check it before use.
  void maskGenerationCompletedWithUrl(const std::optional<core::URL>& url) override;
  void setViewsAfterMaskGeneration();
  void appWillResignActive();
  // Start and end come as two separate calls with a row each, so anything needed to join them into
  // one range has to be kept in the object between the calls.
  void startFilterSelectionWithIntIndex(int64_t row) override;
  void endFilterSelectionWithIntIndex(int64_t row) override;
  void updatePlayerThumb() override;
  core::Time getCMTimeWithSeconds(double seconds) const;
  // The player time noted when a mask export starts, one for the process.
  static core::Time& maskResumeTime();

  // Timeline questions.
  void pausePlayer() override;
  // The answer is handed to the callback, not returned. Callers should put whatever depends on it
  // inside the completion and not assume that it has run by the time this call returns.
  void isVideoTrimmedWithCompletion(const std::function<void(bool)>& completion) override;
  void getPlayerCurrentTimeWithCompletion(const std::function<void(core::Time)>& completion) override;
  // Takes a core::Time, whereas the scroll position below is kept as seconds; convert when moving
  // a value from one to the other.
  void setPlayerSeekTimeToTime(core::Time time) override;
  void updateLastflPlayerTimeofScrollWithFlPlayerTime(double seconds) override { lastflPlayerTimeOfScroll = seconds; }

  // Tool bar host.
  std::shared_ptr<SingleVideoPlayerView> videoplayer() override { return videoplayer_; }
  void setIsVideoTrimmed(bool trimmed) override { isVideoTrimmed = trimmed; }
  bool isAIEffectToolSelected() override;
  // The frame of an open panel equals the bounds of this view, so its size decides how much room a
  // tool gets.
  std::shared_ptr<ui::View> viewEditPanelContainer() override { return viewEditPanelContainer_; }
  std::shared_ptr<ui::View> panelForTool(const std::string& title) override;
  void panelWillShow(const std::string& title) override;
  void hideAIEffectIndicatorViews() override;

  // Outlets.
  std::shared_ptr<ui::View> viewTopBar, playerContainer, filterView, viewTrimPanel, viewVolumePanel, viewAIEffect,
      aiEffectIndicator, viewFilterColOverlay;
  // Like the other outlets, these pointers are null until something assigns them, so code that may
  // run before the views exist has to allow for that.
  std::shared_ptr<ui::Button> btnCancel, btnDone, applyToAllButton;
  std::shared_ptr<ui::ImageView> imgViewVideoThumbnail;
  std::shared_ptr<VideoEditToolContainer> vEditToolContainer;
  std::shared_ptr<CategoryCollectionView> categoryCollectionView;
  std::shared_ptr<FilterCollectionView> filterCollectionView;
  std::shared_ptr<AiEffectPanel> aiEffectPanel;

  std::string initialPanel;
  std::shared_ptr<ui::Image> prevFilterImage;
  reelforge::VideoPropertyPtr curVideoProperty;
  bool boolEnableAnimation = true;
  bool boolShareViewPresented = false;
  bool boolEnableLayoutSubviewsAdjustments = false;
  bool isVideoTrimmed = false;
  // Starts invalid, not zero, which keeps "no time noted yet" distinct from a real time at the
  // very beginning of the clip.
  core::Time selectionStartTime = core::Time::invalid();
  double lastflPlayerTimeOfScroll = 0;
  std::shared_ptr<HumanMaskGenerator> humanGenerator;
  // The selection and the thumbnails are held by value and share the screen's lifetime. A callback
  // that may outlive the screen must not keep a reference to either.
  FilterSelection selection;
  FilterThumbnails thumbnails;

private:
  void initializeViews();
  void adjustViewFrames();
  void reInitFilterCategoryView();
  void setInitialFilterSelection();
  void switchFilterStrip(int64_t category);
  void fireEvents();
  void closeAfterDelay();
  void doCleanupAndDismissViewController();
  void applyFilter();
  void connectAIEffectPanel();
  core::Time playerTime() const;
  std::shared_ptr<media::MutableAudioMix> getAudioMixFor(const media::Asset& composition);
  // Only declared here: each use needs the template's definition visible in the same source file,
  // or an explicit instantiation elsewhere, otherwise linking fails.
  template <class T>
  std::shared_ptr<T> self();

  // Declared ahead of the player and the composition, so this reference is released after theirs:
  // C++ destroys members in reverse order of declaration.
  std::shared_ptr<reelforge::DataController> dataCtrl;
  // The trailing underscore is needed because the accessor is called videoplayer(), and a class
  // cannot have a field and a method of the same name. The panel container below follows the same
  // pattern.
  std::shared_ptr<SingleVideoPlayerView> videoplayer_;
  std::shared_ptr<ui::View> viewEditPanelContainer_;
  std::shared_ptr<reelforge::VideoCompositionProperty> lastComposition_;
  // A plain number, not an owning handle. Destroying it unregisters nothing, so whatever registers
  // an observer must also remove it explicitly.
  uint64_t networkObserver_ = 0;
  std::vector<uint64_t> appObservers_;
};

// The lookup image a ui picture holds, as the model's pixels; null for none.
reelforge::Image pixelsFromUIImage(const std::shared_ptr<ui::Image>& image);

}  // namespace sonvelle
