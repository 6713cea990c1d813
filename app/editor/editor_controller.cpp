// Life cycle and project flow of the editor screen.
#include <cmath>
#include <cstdio>

#include "app/editor/reel_geometry.h"
#include "app/editor/view_controller.h"
#include "app/services/device_detector.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/queue.h"
#include "platform/core/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/visual_effect_view.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {

namespace {
// Runs the editor screen from loading to leaving, and starts, resumes and saves its project.
// setProjectStatus records what to open and clears the old reel; viewWillAppear then calls
// startCurrentProject, which starts or resumes once and marks the project running. Both paths
// create the composition first and queue the thumbnail and music work on the main queue. Going to
// the background, termination and the new-video button all save through saveCurrentProgress, and
// the reel's length and duration go to user defaults for the next resume.
std::string orientationOf(core::Size s) {
  if (s.width < s.height) return "portrait";
  if (s.height < s.width) return "landscape";
  return "square";
}
}  // namespace

ViewController::ViewController() { setTitle("Main Screen"); }

// The observers were registered with this object as their owner, so one call removes them all. The
// timers are invalidated so that none fires after the controller is gone.
ViewController::~ViewController() {
  core::NotificationCenter::defaultCenter().removeObserversFor(this);
  if (timerProgress) timerProgress->invalidate();
  if (timeVideoThumb) timeVideoThumb->invalidate();
}

void ViewController::viewDidLoad() {
  // The scene stands in for the interface file, whose outlets are connected before loading
  // ends: the base's first theme pass paints them.
  buildScene();
  ThemeSupportedViewController::viewDidLoad();
  dataCntl = reelforge::DataController::sharedInstance();
  observeApplication();
  checkThirdOnboardAtLoad();
  // initialization
  timeLastSeek = core::Time::zero();
  setGestures();
  // The controls stay hidden until actionAfterPickingVideoAsset or resumeProject shows them for a
  // loaded project.
  hiddenViews(true);
  // shared_from_this needs a controller already owned by a shared_ptr, so this wiring belongs here
  // and cannot move to the constructor.
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  viewScrollAudioEditing->delegate = std::shared_ptr<ui::ScrollViewDelegate>(self, self.get());
  viewScrollThumbneil->delegate = std::shared_ptr<ui::ScrollViewDelegate>(self, self.get());
  if (!core::UserDefaults::standard().hasKey("hasAIEffectPanelOpened")) {
    aiEffectIndicator->setCornerRadius(4);
    aiEffectIndicator->setHidden(false);
  }
  buildPadBlurViews();
  // The edit-tool button sits on the reel, left of the playhead.
  viewVEditToolContainer->setVEditDelegate(std::shared_ptr<VEditToolContainerDelegate>(self, self.get()));
  // Half of the playhead's left edge centres the button in the space before it: a playhead at x
  // 200 puts the button at x 100.
  const core::Point c{viewVideoThumbneilProgress->frame().origin.x * 0.5, viewScrollThumbneil->center().y};
  viewVEditToolContainer->setCenter(c);
  imgViewVideoEdit->setCenter(c);
  viewVEditToolContainer->resetAnimation();
  squarePlayerAreaOnNotchPhone();
}

// Builds four dark overlays, all hidden at first, and only on a pad; on other devices the pointers
// stay unset, so code using them must check.
void ViewController::buildPadBlurViews() {
  if (ui::Device::current().userInterfaceIdiom() != ui::UserInterfaceIdiom::Pad) return;
  auto root = view();
  const core::Size size = root->bounds().size;
  const double panelTop = viewActionPanel->frame().origin.y;
  const double audioHeight = viewScrollAudioEditing->bounds().size.height;
  auto dark = [](const core::Rect& frame) {
    auto blur = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, frame);
    blur->setHidden(true);
    return blur;
  };
  // Over the whole screen from inside the panel; the reel and its time stay in front of it.
  viewPadBlurPanel = dark(core::Rect::make(0, -panelTop, size.width, size.height));
  viewPadBlurPanel->setUserInteractionEnabled(false);
  // The overlay reaches outside the panel's bounds, so clipping would cut off the part above it.
  viewActionPanel->setClipsToBounds(false);
  viewActionPanel->addSubview(viewPadBlurPanel);
  viewActionPanel->bringSubviewToFront(viewThumbneilContainer.get());
  viewActionPanel->bringSubviewToFront(viewSeekTime.get());
  viewThumbneilContainer->bringSubviewToFront(viewVideoThumbneilProgress.get());

  // Over the audio rows; kept out of the rows' own view, whose children are rebuilt.
  viewPadBlurAudio = dark(viewScrollAudioEditing->bounds());
  viewPadBlurAudio->setCenter(viewScrollAudioEditing->center());
  viewPadBlurAudio->setAutoresizingMask(ui::FlexibleHeight);
  viewActionPanel->insertSubviewAbove(viewPadBlurAudio, viewScrollAudioEditing.get());

  viewPadBlurRest = dark(core::Rect::make(0, 0, size.width, size.height - audioHeight));
  viewPadBlurAbove = dark(core::Rect::make(0, 0, size.width, panelTop));
  root->addSubview(viewPadBlurRest);
  root->addSubview(viewPadBlurAbove);
}

// Replaces the fixed player height with height = 1.0 × width + 0, on notch phones only. The old
// constraint is switched off first, because two required heights would conflict.
void ViewController::squarePlayerAreaOnNotchPhone() {
  if (!DeviceDetector::isNotchIPhone()) return;
  constantPlayerHeight->setActive(false);
  ui::LayoutConstraint::constraintWithItem(viewMainVPlayerArea, ui::LayoutAttribute::Height, viewMainVPlayerArea,
                                           ui::LayoutAttribute::Width, 1.0, 0)
      ->setActive(true);
  view()->layoutIfNeeded();
}

void ViewController::observeApplication() {
  auto& nc = core::NotificationCenter::defaultCenter();
  // The notification blocks hold the controller weakly. A strong pointer would keep it alive
  // through its own observers, and the destructor that removes them would never run.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  auto save = [weak](const core::Notification&) {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->updateProjectsValueForResume();
  };
  nc.addObserver(ui::ApplicationDidEnterBackgroundNotification, nullptr, save, this);
  nc.addObserver(ui::ApplicationWillTerminateNotification, nullptr, save, this);
  nc.addObserver(
      ui::ApplicationWillResignActiveNotification, nullptr,
      [weak](const core::Notification&) {
        if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->makePlayerPause();
      },
      this);
}

// Clears backPressed, which btnNewVideoPressed sets on leaving, and runs the waiting project. The
// first onboarding is shown at most once per request, as its flag is cleared before the check.
void ViewController::viewWillAppear(bool animated) {
  backPressed = false;
  ui::ViewController::viewWillAppear(animated);
  startCurrentProject();
  downBottomPanel();
  if (needShowFirstOnBoard) {
    needShowFirstOnBoard = false;
    checkForFirstOnboard();
  }
}

void ViewController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  events->tagEvent("Screen", {{"NAME", "editing"}});
  downBottomPanel();
  sizeTopBar = viewTopBar->frame().size;
  // Zero tolerance on both sides asks for the exact time, not the nearest convenient frame.
  if (avPlayer) avPlayer->seekToTime(timeLastSeek, core::Time::zero(), core::Time::zero(), nullptr);
}

void ViewController::viewWillLayoutSubviews() {
  ui::ViewController::viewWillLayoutSubviews();
  // Layout can run before buildScene has made the scroll view.
  if (!viewScrollThumbneil) return;
  // The extra screen width lets the reel scroll along its full length: a 375-point view and a
  // 600-point reel give a content width of 975, so the offset of a full-width scroll view ends at
  // 600.
  viewScrollThumbneil->setContentSize(
      {view()->bounds().size.width + flVideoThumbLength, viewScrollThumbneil->contentSize().height});
}

void ViewController::adjustRequiredViewFrame() {
  auto c = viewProgressBar->center();
  c.x = ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad ? 193 : 103;
  viewProgressBar->setCenter(c);
}

// ---- Status protocol ----

void ViewController::setProjectStatus(int64_t status, std::shared_ptr<Media> media) {
  projectStatus = status;
  // Set before the switch, because mediaAttributes reads the selected media for the event.
  mediaSelected = std::move(media);
  // The previous project's reel state must not reach this one: a stale end-of-reel seek makes
  // the first play rewind, a scroll that never settled makes it refuse to play.
  timeLastPossibleSeek = core::Time::invalid();
  boolScrollManual = false;
  boolScrollingViewIsScrolling = false;
  resetRequiredThings();
  switch (status) {
    case kProjectNew:
    case kProjectNewFromPromotion:
      events->tagEvent("Media selected", mediaAttributes());
      if (status == kProjectNewFromPromotion)
        hideVideoPlayerView(false);
      else
        showVideoPlayerThumb();
      break;
    case kProjectResume:
      SNVLDataController::sharedInstance()->updateCurrentProjectPosition();
      core::NotificationCenter::defaultCenter().post("kCurrentProjectPositionChanged");
      break;
    default:
      break;
  }
}

// Moving to kProjectRunning makes this a one-time step: when the screen appears again, the default
// case leaves the open project alone.
void ViewController::startCurrentProject() {
  switch (projectStatus) {
    case kProjectNew:
    case kProjectNewFromPromotion:
      startNewProjectWithMedia();
      sendProjectStarted(true);
      projectStatus = kProjectRunning;
      break;
    case kProjectResume:
      resumeProject();
      sendProjectStarted(false);
      projectStatus = kProjectRunning;
      break;
    default:
      break;
  }
}

// Without an asset the duration starts as NAN, and any duration that isn't finite, such as an
// indefinite one, is reported as an empty string.
std::map<std::string, std::string> ViewController::mediaAttributes() const {
  std::shared_ptr<media::Asset> asset = mediaSelected ? mediaSelected->getMediaVideoAsset() : nullptr;
  const core::Size size = SNVLDataController::getVideoActualSizeFromAsset(asset);
  char resolution[48];
  std::snprintf(resolution, sizeof resolution, "%dx%d", static_cast<int>(size.width), static_cast<int>(size.height));
  const double seconds = asset ? asset->duration().seconds() : NAN;
  return {{"media type", "video"},
          {"orientation", orientationOf(size)},
          {"duration", std::isfinite(seconds) ? reel::timeFormatted(seconds) : ""},
          {"resolution", resolution}};
}

void ViewController::sendProjectStarted(bool isNew) {
  auto a = mediaAttributes();
  events->tagEvent("Project started",
                   {{"new", isNew ? "yes" : "no"}, {"orientation", a["orientation"]}, {"duration", a["duration"]}});
}

void ViewController::startNewProjectWithMedia() {
  // The project must exist before the queued step runs, since that step asks the facade for the
  // active clip and asset.
  if (mediaSelected) SNVLDataController::sharedInstance()->createNewProjectWith(*mediaSelected);
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().async([weak] {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->actionAfterPickingVideoAsset();
  });
  viewScrollAudioEditing->setContentOffset({1.0, viewScrollAudioEditing->contentOffset().y}, true);
}

// Sets up the reel for the newly created project. The two queued blocks run after this method
// returns, in order, so the composition made by adjustViewsForVideoAdd is requested before the
// music rows and thumbnails are rebuilt.
void ViewController::actionAfterPickingVideoAsset() {
  timeLastSeek = core::Time::zero();
  auto facade = SNVLDataController::sharedInstance();
  facade->setVideoProperty(facade->getActiveVideoProperty());
  auto asset = facade->getActiveAVAsset();
  flTotalDuration = asset ? asset->duration().seconds() : 0;
  // An indefinite or invalid duration counts as 0, which keeps NAN out of later arithmetic.
  if (!std::isfinite(flTotalDuration)) flTotalDuration = 0;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().async([weak] {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->changeMusicViews();
  });
  hiddenViews(false);
  adjustViewsForVideoAdd();
  core::Queue::main().async([weak] {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->createVideoThumbneil();
  });
}

void ViewController::adjustViewsForVideoAdd() {
  flLastSeek = 0;
  timeLastSeek = core::Time::zero();
  viewScrollThumbneil->setContentOffset({0, viewScrollThumbneil->contentOffset().y});
  lblSeekTime->setText("00:00");
  createVideoComposition();
}

// Counterpart of updateProjectsValueForResume: the music and stored properties are loaded first,
// then the reel's duration and length are read back under the same two keys, ahead of the
// composition and the queued thumbnails.
void ViewController::resumeProject() {
  auto facade = SNVLDataController::sharedInstance();
  facade->getStoreMusic();
  facade->setResumableProperties();
  auto asset = facade->getActiveAVAsset();
  flTotalDuration = asset ? asset->duration().seconds() : 0;
  auto& d = core::UserDefaults::standard();
  flTotalDuration = d.floatForKey("flTotalDuration");
  flVideoThumbLength = d.floatForKey("flVideoThumbLength");
  hiddenViews(false);
  flLastSeek = 0;
  timeLastSeek = core::Time::zero();
  createVideoComposition();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().async([weak] {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) {
      s->createVideoThumbneil();
      s->changeMusicViews();
    }
  });
}

// The music property is updated before the save so that the stored project includes it.
void ViewController::saveCurrentProgress() {
  updateMusicProperty();
  SNVLDataController::sharedInstance()->saveCurrentProject();
}

void ViewController::updateProjectsValueForResume() {
  saveCurrentProgress();
  auto& d = core::UserDefaults::standard();
  d.setFloat("flTotalDuration", static_cast<float>(flTotalDuration));
  d.setFloat("flVideoThumbLength", static_cast<float>(flVideoThumbLength));
}

// Runs when the application is about to become inactive; playback and recording are each stopped
// only if under way.
void ViewController::makePlayerPause() {
  if (boolPlayerPlaying) playerPausePlay();
  if (isRecording()) stopRecording();
  boolRecordingShouldStop = true;  // a count-down running now starts no recording
}

// A null sender means a call from code: the visit count and the click event are skipped, but
// saving and leaving go on. During a recording the method stops early, after the count has already
// gone up.
void ViewController::btnNewVideoPressed(const void* sender) {
  auto& d = core::UserDefaults::standard();
  if (sender) d.setInteger("USER_VIEWS_HOME_SCREEN", d.integerForKey("USER_VIEWS_HOME_SCREEN") + 1);
  if (isRecording()) return;
  if (sender) events->tagEvent("Clicked", {{"screen name", "editing"}, {"button name", "new"}});
  if (boolPlayerPlaying) playerPausePlay();
  backPressed = true;
  saveCurrentProgress();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // The delay lets the pop begin before the player goes away; the weak pointer covers a controller
  // released within that half second.
  core::Queue::main().asyncAfter(0.5, [weak] {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->removeCurrentPlayer();
  });
  if (auto nav = navigationController()) nav->popToRootViewController(true);
  videoExportManager = nullptr;
}

void ViewController::resetRequiredThings() {
  // Layers are detached before the list is cleared, because the parent layer would otherwise keep
  // them on screen with nothing here left to remove them.
  for (auto& l : thumbLayers_) l->removeFromSuperlayer();
  thumbLayers_.clear();
  viewVideoThumbneil->setHidden(true);
  videoPlayer->setHidden(true);
  resetAudioEditingViews();
}

void ViewController::hiddenViews(bool hidden) {
  viewSeekTime->setHidden(hidden);
  viewTopBar->setHidden(hidden);
  btnFullScreen->setHidden(hidden);
  viewProgress->setHidden(hidden);
}

// Gives 0 until viewDidLoad has set dataCntl.
int64_t ViewController::musicCount() const { return dataCntl ? dataCntl->getMusicPropertyCount() : 0; }

}  // namespace sonvelle
